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
    OS_Status status = readBlock(block, timeStamp);
    // A stop before the end ends the sound there, and no loop begins.
    if (status == kEndOfStream && m_loop && (!m_stop || *m_stop >= getEnd()) && beginLoop(now))
        status = readBlock(block, timeStamp);
    timeStamp += m_loopOffset;
    return status;
}

/// The next block of the media, stamped with its media time.
OS_Status AV_AudioStreamAdapter::readBlock(std::span<uint8_t> block, double& timeStamp)
{
    OS_Status status = m_context.decodeAudio(m_context.getMediaTime() + m_lead, timeStamp, block);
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
    return status;
}

/// Once all of a loop has been read, at the media time `now`, the next begins: at once where the media can
/// begin it before the last has ended, and true, so that it is read on from the end of the last; else once
/// the media time has reached the end of the last block, since a channel reads ahead of what is heard, and
/// takes a step back of the media time for a seek, dropping what it holds.
bool AV_AudioStreamAdapter::beginLoop(double now)
{
    const double loopLength = getEnd() - std::max(m_context.getMediaObject().getPlayStart(), 0.0);
    const bool ahead = m_context.restartAhead();
    if (!ahead && now < m_decodedUntil)
        return false;
    if (!ahead)
        m_context.restart();
    // The stop lies that much nearer in the loop that begins.
    const double stepBack = ahead ? now - m_context.getMediaTime() : loopLength;
    if (m_stop)
        *m_stop -= stepBack;
    if (ahead)
        m_loopOffset += stepBack;
    m_decodedUntil = 0;
    return ahead;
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
