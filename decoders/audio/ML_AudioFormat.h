#pragma once

#include <cstdint>
#include <optional>
#include <span>

/// The shape of the sound blocks that the audio decoder hands out: interleaved signed 16-bit samples.
struct ML_AudioFormat {
    int sampleRate = 0;
    int channels = 0; ///< 1 or 2.
    int framesPerBlock = 0;

    [[nodiscard]] size_t samplesPerBlock() const
    {
        return static_cast<size_t>(channels) * static_cast<size_t>(framesPerBlock);
    }

    /// The format closest to what an AudioSpecificConfig (ISO/IEC 14496-3, 1.6.2.1) announces. Callers ask
    /// for it before the first unit, when libavcodec does not know it yet. Nothing for a broken one.
    static std::optional<ML_AudioFormat> fromConfiguration(std::span<const uint8_t> configuration);
};
