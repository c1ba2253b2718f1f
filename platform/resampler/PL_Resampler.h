#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct SpeexResamplerState_;

/// Converts one stream of interleaved 16-bit samples to another rate, piece by piece and without a seam.
/// The output starts in step with the input, and a few input frames are always held back. One thread at a
/// time may use it; nothing is allocated after create().
class PL_Resampler {
public:
    /// The filter and the output grow with the ratio of the rates, and rates come from media files.
    static constexpr int kLowestRate = 1000;
    static constexpr int kHighestRate = 768000;

    struct Progress {
        size_t framesRead = 0;
        size_t framesWritten = 0;
    };

    /// Null for a rate out of range.
    [[nodiscard]] static std::unique_ptr<PL_Resampler> create(size_t channels, int inputRate, int outputRate);

    /// Works until the input is used up or the output is full. What was not read is to be given again.
    Progress process(std::span<const int16_t> input, std::span<int16_t> output);

    /// The room with which process() reads all of so many frames.
    [[nodiscard]] size_t maxOutputFrames(size_t inputFrames) const;

private:
    struct Deleter {
        void operator()(SpeexResamplerState_* state) const;
    };

    std::unique_ptr<SpeexResamplerState_, Deleter> m_state;
    size_t m_channels = 0;
    size_t m_inputRate = 0;
    size_t m_outputRate = 0;
};
