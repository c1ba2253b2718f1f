#pragma once

#include "decoders/audio/ML_AudioFormat.h"
#include "decoders/common/ML_Codec.h"
#include "general/util/UT_Decoder.h"

#include <optional>
#include <vector>

extern "C" {
#include <libswresample/swresample.h>
}

/// Turns whatever libavcodec delivers into time-stamped blocks of one fixed format, by resampling,
/// downmixing and cutting anew.
class ML_BlockQueue {
public:
    explicit ML_BlockQueue(const ML_AudioFormat& format) : m_format(format), m_block(format.samplesPerBlock())
    {}

    [[nodiscard]] const ML_AudioFormat& format() const { return m_format; }

    /// `start` is the time of the frame's first sample; without one it follows on from the last frame.
    /// Samples before time 0 are dropped.
    OS_Status append(const AVFrame& frame, std::optional<double> start);
    /// The stream has ended: fills up the last block with silence.
    void finish();
    void clear();

    [[nodiscard]] bool hasBlock() const { return m_samples.size() >= m_block.size(); }
    /// The samples last until the next call.
    UT_DecodedUnit takeBlock();

private:
    /// What the resampler was set up for.
    struct Input {
        int sampleRate = 0;
        int sampleFormat = 0;
        int channels = 0;
        uint64_t channelMask = 0; ///< 0 when the channels are in no standard order.

        bool operator==(const Input&) const = default;
    };

    OS_Status prepareResampler(const AVFrame& frame);
    OS_Status resample(const uint8_t** planes, int frames);
    void dropEarlySamples();

    ML_AudioFormat m_format;
    Input m_input;
    std::unique_ptr<SwrContext, ML_CodecDeleter<swr_free>> m_resampler;
    std::vector<int16_t> m_samples;
    double m_time = 0.0; ///< Of the first of m_samples.
    std::vector<int16_t> m_block;
};
