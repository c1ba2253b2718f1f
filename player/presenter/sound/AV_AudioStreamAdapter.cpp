#include "player/presenter/sound/AV_AudioStreamAdapter.h"

namespace {

/// Three seconds of 16-bit stereo at 44100 Hz.
constexpr double kLeadBytes = 529200;

} // namespace

OS_Status AV_AudioStreamAdapter::read(std::span<uint8_t> block, double /*time*/, double& timeStamp)
{
    if (m_context.isMuted())
        return kInternalError;
    OS_TRY(m_context.getPlayStatus());
    const OS_Status status = m_context.decodeAudio(m_context.getMediaTime() + m_lead, timeStamp, block);
    if (status == kEndOfStream && m_loop)
        m_context.restart();
    return status;
}

OS_Status AV_AudioStreamAdapter::getFormat(RE_AudioFormat& format)
{
    const uint32_t rate = m_context.get<kPropertySampleRate>().value_or(0);
    const uint32_t channels = m_context.get<kPropertyChannels>().value_or(0);
    const uint32_t framesPerBlock = m_context.get<kPropertyFramesPerBlock>().value_or(0);
    uint32_t bytesPerSample = 0;
    const OS_Status status = m_context.read<kPropertyBytesPerSample>(bytesPerSample);

    format = {static_cast<int32_t>(rate), static_cast<int32_t>(channels),
              static_cast<int32_t>(framesPerBlock), static_cast<int32_t>(bytesPerSample)};
    const uint32_t bytesPerSecond = rate * channels * bytesPerSample;
    m_lead = bytesPerSecond != 0 ? kLeadBytes / bytesPerSecond : 0;
    return status;
}

/// A network presentation of sound alone has no picture to keep in step with.
bool AV_AudioStreamAdapter::isUnsynchronised()
{
    const ML_VideoSize video = m_context.get<kPropertyVideoSize>().value_or(ML_VideoSize());
    return video.width == 0 && video.height == 0
           && m_context.get<kPropertyNeedsAllChannels>().value_or(false);
}
