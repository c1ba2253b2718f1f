/*
 * Converts decoded frames to 16-bit samples in one queue and cuts that into blocks of equal size.
 * append() resamples onto the end of m_samples and takeBlock() removes from its front; m_time is
 * moved along with what is taken or dropped there. A caller must see hasBlock() return true before
 * takeBlock(), and calls finish() at the end to get the remainder.
 */
#include "decoders/audio/ML_BlockQueue.h"

#include <algorithm>
#include <cmath>
#include <tuple>

OS_Status ML_BlockQueue::append(const AVFrame& frame, std::optional<double> start)
{
    OS_TRY(prepareResampler(frame));
    // Counts back from the new frame over what is queued or still inside the resampler, so it has
    // to run before resample(). With a start of 2.0 and 480 frames waiting at 48000 Hz, m_time
    // becomes 1.99.
    if (start) {
        const auto queued = static_cast<int64_t>(m_samples.size()) / m_format.channels;
        const int64_t framesBefore = queued + swr_get_delay(m_resampler.get(), m_format.sampleRate);
        m_time = *start - static_cast<double>(framesBefore) / m_format.sampleRate;
    }
    OS_TRY(resample(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples));
    dropEarlySamples();
    return kOk;
}

/// Sound from before the presentation starts is decoded only for what follows: an edit of the file hides
/// the encoder's priming so.
void ML_BlockQueue::dropEarlySamples()
{
    if (m_time >= 0.0)
        return;
    const auto channels = static_cast<size_t>(m_format.channels);
    // When less is queued than must go, m_time stays negative and the next append() drops more.
    const size_t early = std::min(static_cast<size_t>(std::llround(-m_time * m_format.sampleRate)),
                                  m_samples.size() / channels);
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(early * channels));
    m_time += static_cast<double>(early) / m_format.sampleRate;
}

void ML_BlockQueue::finish()
{
    if (m_resampler)
        std::ignore = resample(nullptr, 0); // At worst the filter's last few samples stay silent.
    m_resampler.reset();
    // Rounds up to whole blocks: 3000 samples with a block size of 2048 give 2 blocks, so 4096
    // samples. An empty queue stays empty.
    const size_t blocks = (m_samples.size() + m_block.size() - 1) / m_block.size();
    m_samples.resize(blocks * m_block.size());
}

void ML_BlockQueue::clear()
{
    m_resampler.reset();
    m_samples.clear();
}

UT_DecodedUnit ML_BlockQueue::takeBlock()
{
    const auto end = m_samples.begin() + std::ssize(m_block);
    // Copied out because the erase moves the samples, while the returned unit points into m_block.
    std::copy(m_samples.begin(), end, m_block.begin());
    m_samples.erase(m_samples.begin(), end);

    const UT_DecodedUnit block{m_time, m_block.data(),
                               static_cast<uint32_t>(m_block.size() * sizeof(int16_t))};
    m_time += static_cast<double>(m_format.framesPerBlock) / m_format.sampleRate;
    return block;
}

OS_Status ML_BlockQueue::prepareResampler(const AVFrame& frame)
{
    const AVChannelLayout& layout = frame.ch_layout;
    const Input input{frame.sample_rate, frame.format, layout.nb_channels,
                      layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0};
    if (m_resampler && input == m_input)
        return kOk;

    AVChannelLayout from{};
    AVChannelLayout to{};
    // A mask of 0 is refused here, which leads to the default layout for that number of channels.
    if (av_channel_layout_from_mask(&from, input.channelMask) < 0)
        av_channel_layout_default(&from, input.channels);
    av_channel_layout_default(&to, m_format.channels);

    SwrContext* resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &to, AV_SAMPLE_FMT_S16, m_format.sampleRate, &from,
                                         static_cast<AVSampleFormat>(input.sampleFormat), input.sampleRate,
                                         ML_Codec::kSilentLogOffset, nullptr);
    m_resampler.reset(resampler);
    m_input = input;
    if (made >= 0 && swr_init(resampler) >= 0)
        return kOk;
    // With no resampler left behind, the next frame tries again even if its format is the same.
    m_resampler.reset();
    return kDecoderError;
}

OS_Status ML_BlockQueue::resample(const uint8_t** planes, int frames)
{
    // This is an upper bound, so the queue is enlarged first and then cut to what was really made.
    // After a failed conversion it is back at its old length.
    const int room = swr_get_out_samples(m_resampler.get(), frames);
    if (room < 0)
        return kDecoderError;
    const size_t used = m_samples.size();
    const auto channels = static_cast<size_t>(m_format.channels);
    m_samples.resize(used + static_cast<size_t>(room) * channels);

    auto* out = reinterpret_cast<uint8_t*>(m_samples.data() + used);
    const int made = swr_convert(m_resampler.get(), &out, room, planes, frames);
    m_samples.resize(used + static_cast<size_t>(std::max(made, 0)) * channels);
    return made < 0 ? kDecoderError : kOk;
}
