#include "player/presenter/sound/AV_AudioStreamAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Three seconds of 16-bit stereo at 44100 Hz.
constexpr double kLeadBytes = 529200;

} // namespace

OS_Status AV_AudioStreamAdapter::read(std::span<uint8_t> block, double /*time*/, double& timeStamp)
{
    if (m_context.isMuted())
        return kInternalError;
    OS_TRY(m_context.getPlayStatus());
    const double now = m_context.getMediaTime();
    OS_Status status = m_context.decodeAudio(now + m_lead, timeStamp, block);
    // A track may be given a duration shorter than its samples: those past its end are not heard, and the
    // block that runs over it is silent from there. So for a stop.
    const double mediaEnd = getEnd();
    const double end = std::min(mediaEnd, m_stop.value_or(mediaEnd));
    if (status == kOk && timeStamp >= end)
        status = kEndOfStream;
    if (status == kOk) {
        const double length = m_bytesPerSecond > 0 ? static_cast<double>(block.size()) / m_bytesPerSecond : 0;
        m_decodedUntil = std::min(timeStamp + length, end);
        if (timeStamp + length > end && m_frameBytes > 0) {
            const auto frames = static_cast<size_t>(
                std::lround((end - timeStamp) * m_bytesPerSecond / static_cast<double>(m_frameBytes)));
            std::ranges::fill(block.subspan(std::min(block.size(), frames * m_frameBytes)), 0);
        }
    }
    // A channel reads ahead of what is heard, and takes a step back of the media time for a seek, dropping
    // what it holds: the next loop begins once the media time has reached the end of the last block.
    if (status == kEndOfStream && m_loop && now >= m_decodedUntil && end == mediaEnd) {
        // The stop lies that much nearer in the loop that begins.
        if (m_stop)
            *m_stop -= mediaEnd - std::max(m_context.getMediaObject().getPlayStart(), 0.0);
        m_context.restart();
        m_decodedUntil = 0;
    }
    return status;
}

/// Where the media end, or infinity where that is not known.
double AV_AudioStreamAdapter::getEnd() const
{
    const ML_MediaObject& media = m_context.getMediaObject();
    const double end = media.getPlayEnd() >= 0 ? media.getPlayEnd() : media.getDuration();
    return end > 0 ? end : std::numeric_limits<double>::infinity();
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
    m_frameBytes = format.frameBytes();
    m_bytesPerSecond = static_cast<double>(rate) * static_cast<double>(m_frameBytes);
    m_lead = m_bytesPerSecond != 0 ? kLeadBytes / m_bytesPerSecond : 0;
    return status;
}

/// A network presentation of sound alone has no picture to keep in step with.
bool AV_AudioStreamAdapter::isUnsynchronised()
{
    const ML_VideoSize video = m_context.get<kPropertyVideoSize>().value_or(ML_VideoSize());
    return video.width == 0 && video.height == 0
           && m_context.get<kPropertyNeedsAllChannels>().value_or(false);
}
