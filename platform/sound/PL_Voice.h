#pragma once

#include "platform/resampler/PL_Resampler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/// Interleaved PCM: unsigned with 8 bits, signed and little-endian with 16.
struct PL_SoundFormat {
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;

    [[nodiscard]] size_t frameBytes() const
    {
        return static_cast<size_t>(channels) * static_cast<size_t>(bitsPerSample / 8);
    }
    [[nodiscard]] uint8_t silence() const { return bitsPerSample == 8 ? 0x80 : 0; }
    bool operator==(const PL_SoundFormat&) const = default;
};

/// Factors on the amplitude.
struct PL_Gains {
    float left = 1;
    float right = 1;
};

/// Carries one stream of samples into the mixer's sum, piece by piece and without a seam. At the mixer's
/// own rate the samples pass unchanged.
class PL_Voice {
public:
    /// Null for a format that cannot be played.
    [[nodiscard]] static std::unique_ptr<PL_Voice> create(const PL_SoundFormat& format);

    /// Adds samples to the stereo sum until either runs out, and leaves what remains of both.
    /// Allocates nothing.
    void mix(std::span<const uint8_t>& samples, std::span<float>& sum, PL_Gains gains);

    [[nodiscard]] const PL_SoundFormat& getFormat() const { return m_format; }

private:
    PL_SoundFormat m_format;
    std::unique_ptr<PL_Resampler> m_resampler;
};
