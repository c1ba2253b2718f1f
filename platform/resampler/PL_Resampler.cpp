#include "platform/resampler/PL_Resampler.h"

#include <speex/speex_resampler.h>

void PL_Resampler::Deleter::operator()(SpeexResamplerState* state) const
{
    speex_resampler_destroy(state);
}

std::unique_ptr<PL_Resampler> PL_Resampler::create(size_t channels, int inputRate, int outputRate)
{
    const auto inRange = [](int rate) { return rate >= kLowestRate && rate <= kHighestRate; };
    if (channels == 0 || !inRange(inputRate) || !inRange(outputRate))
        return nullptr;

    auto resampler = std::make_unique<PL_Resampler>();
    resampler->m_channels = channels;
    resampler->m_inputRate = static_cast<size_t>(inputRate);
    resampler->m_outputRate = static_cast<size_t>(outputRate);
    resampler->m_state.reset(speex_resampler_init(
        static_cast<spx_uint32_t>(channels), static_cast<spx_uint32_t>(inputRate),
        static_cast<spx_uint32_t>(outputRate), SPEEX_RESAMPLER_QUALITY_DESKTOP, nullptr));
    if (!resampler->m_state)
        return nullptr;
    speex_resampler_skip_zeros(resampler->m_state.get());
    return resampler;
}

PL_Resampler::Progress PL_Resampler::process(std::span<const int16_t> input, std::span<int16_t> output)
{
    auto read = static_cast<spx_uint32_t>(input.size() / m_channels);
    auto written = static_cast<spx_uint32_t>(output.size() / m_channels);
    if (speex_resampler_process_interleaved_int(m_state.get(), input.data(), &read, output.data(), &written)
        != RESAMPLER_ERR_SUCCESS)
        return {};
    return {read, written};
}

size_t PL_Resampler::maxOutputFrames(size_t inputFrames) const
{
    // One frame for the fraction carried over, and one so that the output is never the first to run out.
    return inputFrames * m_outputRate / m_inputRate + 2;
}
