#include "player/presenter/sound/AV_AudioClip.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/media/AV_MediaCreator.h"

OS_Status AV_AudioClip::readFields()
{
    OS_TRY(AV_SoundSource::readFields());
    follow(m_url, "url");
    return kOk;
}

OS_Status AV_AudioClip::destroy()
{
    releaseMedia();
    return kOk;
}

void AV_AudioClip::update(SG_Field* field)
{
    if (field != m_url) {
        AV_SoundSource::update(field);
        return;
    }
    releaseMedia();
    if (m_url->getCount() > 0)
        openUrlFrom(0);
    setActive(false);
}

OS_Status AV_AudioClip::start(double time)
{
    if (getChannel())
        std::ignore = getChannel()->start(time);
    return kOk;
}

OS_Status AV_AudioClip::stop()
{
    if (getChannel())
        std::ignore = getChannel()->stop();
    return kOk;
}

void AV_AudioClip::tick(double time)
{
    const OS_Status status = m_context ? m_context->getStatus() : kNotReady;
    if (status == kOk && m_context->getStreamType() == OD_StreamType::kAudio) {
        followTimeRange(time);
    } else if (status != kNotReady) {
        // Said as a texture or an Inline says it, so that a sound that is missing is not missed silently.
        if (const std::string* url = m_url->getString(m_urlIndex))
            reportUnusableMedia(*url, status, status == kOk ? "is not a sound stream" : "cannot be opened");
        openUrlFrom(m_urlIndex + 1);
        if (isActive())
            setActive(false);
    }
}

/// "isActive" is sent last, since its routes may take the media away.
void AV_AudioClip::followTimeRange(double time)
{
    if (!isActive() && getRange().isActiveAt(time)) {
        m_context->start();
        std::ignore = start(time);
        setActive(true);
    } else if (isActive() && getRange().isPastStop(time)) {
        m_context->stop();
        std::ignore = stop();
        setActive(false);
    }
}

/// The adapter is made even without a channel, so that a back-end that has none to give is asked only once.
void AV_AudioClip::openChannel(RE_SoundRenderer& sound, double time)
{
    connect(RE_SoundChannelHandle(sound.createChannel(false)));
    if (!getChannel())
        return;
    applyPanAndVolume();
    std::ignore = getChannel()->start(time);
}

void AV_AudioClip::openUrlFrom(int index)
{
    for (m_urlIndex = index; openNextUrl();)
        ++m_urlIndex;
}

/// True asks for the next entry of the list.
bool AV_AudioClip::openNextUrl()
{
    releaseMedia();
    if (m_urlIndex >= m_url->getCount()) {
        OS_LOG_WARNING("sound", "%s plays nothing: none of its urls could be opened (%d tried)",
                       describe().c_str(), m_urlIndex);
        return false;
    }
    // A url refused at once, as that of a stream which the media layer left out and named, says nothing more.
    if (getMediaOwner().createMediaObject(*m_url, m_urlIndex, m_context) == AV_MediaResult::kTryAgain)
        OS_LOG_WARNING("sound", "%s goes on to its next url: its object descriptor has not come yet",
                       describe().c_str());
    return !m_context;
}

void AV_AudioClip::releaseMedia()
{
    if (!m_context)
        return;
    disconnect();
    m_context.reset();
}
