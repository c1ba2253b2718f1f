#pragma once

#include "lumisto/status.h"
#include "player/renderer/RE_AudioStream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class PL_Resampler;
struct SDL_AudioCVT;

/// What the device is opened with; a block is what its callback asks for at a time.
inline constexpr RE_AudioFormat kSDLOutputFormat{44100, 2, 2048, 2};

/// Brings the blocks of a stream into kSDLOutputFormat. SDL converts samples and channels, and every other
/// rate goes through a resampler: SDL plays most out of tune, and doubles or halves the others by repeating
/// or dropping samples, which leaves loud mirror images of the sound.
class RE_SDLAudioConverter {
public:
    RE_SDLAudioConverter();
    ~RE_SDLAudioConverter();

    /// Logs a format that cannot be converted and answers kInternalError.
    OS_Status open(const RE_AudioFormat& format);

    /// Where the next block is to be put.
    [[nodiscard]] std::span<uint8_t> input();
    /// Converts that block. The result lives until the next one is put in; its length may vary by a frame.
    [[nodiscard]] std::span<const uint8_t> convert();
    [[nodiscard]] size_t maxOutputBytes() const;

private:
    std::unique_ptr<SDL_AudioCVT> m_converter;
    std::unique_ptr<PL_Resampler> m_resampler;
    std::vector<int16_t> m_block; ///< SDL converts in place.
    std::vector<int16_t> m_resampled;
};
