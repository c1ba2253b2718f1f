#include "player/presenter/sound/AV_AudioClip.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Text.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/media/AV_MediaCreator.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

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

namespace {

/// A sound that becomes active this soon after its startTime, at the first frame that comes to it, plays
/// from that time.
constexpr double kFrameAfterStart = 0.1;
/// How long after the media time of its stop a sound is stopped however far its device has come: a channel
/// queues less.
constexpr double kLongestPlayOut = 1;

/// A file of sound alone, which the media layer reads as a file of one stream and cannot, by its name.
struct SoundFile {
    std::string_view extension;
    std::string_view what;
    std::string_view conversion; ///< the options that make an MP4 file of it
};

constexpr std::array<SoundFile, 10> kSoundFiles = {{
    {".aac", "a file of AAC alone", "-c:a copy"},
    {".adts", "a file of AAC alone", "-c:a copy"},
    {".m4a", "an MP4 file named .m4a, and the player tells a file's kind by its name", "-c copy"},
    {".mp3", "MP3, which the player does not decode", "-c:a aac"},
    {".wav", "a WAV file", "-c:a aac"},
    {".ogg", "an Ogg file", "-c:a aac"},
    {".opus", "an Opus file", "-c:a aac"},
    {".flac", "a FLAC file", "-c:a aac"},
    {".aif", "an AIFF file", "-c:a aac"},
    {".aiff", "an AIFF file", "-c:a aac"},
}};

/// Why a url that names a file of sound alone cannot be opened, as a user would look for it: what the player
/// plays instead, and how to make that of the file. Empty for any other url.
std::string explainSoundFile(const std::string& url)
{
    for (const SoundFile& file : kSoundFiles) {
        if (OS_endsWithIgnoreCase(url, file.extension)) {
            return UT_format("is %s: an AudioClip plays AAC from a stream of the presentation or of a movie "
                             "description (.mtx), and an Inline plays the sound of an MP4 file, which ffmpeg "
                             "-i INPUT %s -skip_iods 0 OUTPUT.mp4 makes",
                             std::string(file.what).c_str(), std::string(file.conversion).c_str());
        }
    }
    return {};
}

} // namespace

void AV_AudioClip::update(SG_Field* field)
{
    if (field != m_url) {
        AV_SoundSource::update(field);
        if (isStopTime(field) && isActive())
            placeStop();
        return;
    }
    releaseMedia();
    if (m_url->getCount() > 0)
        openUrlFrom(0);
    setActive(false);
}

OS_Status AV_AudioClip::start(double time)
{
    if (!isActive())
        m_cameIn = getScene().getTimeOfChange();
    if (std::exchange(m_pausedMedia, false) && m_context)
        m_context->start();
    if (getChannel())
        std::ignore = getChannel()->start(time);
    return kOk;
}

/// Media of their own, on their own clock, pause with the whole scene, and go on from where they stopped when
/// it plays on; the presentation's own streams stop with it.
OS_Status AV_AudioClip::stop()
{
    if (m_context && isActive() && !getScene().isStarted() && m_context->getStatus() == kOk
        && m_context->getMediaObject().hasOwnSession() && m_context->getMediaObject().isStarted()) {
        m_context->stop();
        m_pausedMedia = true;
    }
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
        const std::string* url = m_url->getString(m_urlIndex);
        const std::string soundFile = url && status == kIoError ? explainSoundFile(*url) : std::string();
        if (url && status == kOk)
            reportOtherStream(*url, m_context->getStreamType(), "a sound stream");
        else if (!soundFile.empty())
            reportUnusableMedia(*url, kOk, soundFile.c_str());
        else if (url)
            reportUnusableMedia(*url, status);
        openUrlFrom(m_urlIndex + 1);
        if (isActive())
            setActive(false);
    }
}

/// "isActive" is sent last, since its routes may take the media away. At its stopTime the sound is heard up
/// to the media time that the stop places, which the device may not have played yet: the media and the
/// channel stop once it has.
void AV_AudioClip::followTimeRange(double time)
{
    if (!isActive() && getRange().isActiveAt(time)) {
        // Since its start, or since it came into the scene, whichever was later: had the scene played up to
        // here instead of being built here, a sound of its own would be that far in.
        const double since = time - std::max(getRange().start, m_cameIn);
        const std::optional<double> late = since < kFrameAfterStart ? std::nullopt : placeLate(since);
        if (late && *late < 0)
            return; // It would have ended.
        finishStop();
        m_context->start();
        // A loop, or a start after a pause, goes on from where the media then stand.
        if (late)
            m_context->playToEnd();
        m_mediaOrigin = late.value_or(m_context->getMediaTime());
        m_sceneOrigin = late || since >= kFrameAfterStart ? time : getRange().start;
        placeStop();
        std::ignore = start(time);
        setActive(true);
    } else if (isActive() && getRange().isPastStop(time)) {
        m_stopping = true;
        setActive(false);
    }
    if (m_stopping && m_context && hasHeardItsStop())
        finishStop();
}

/// Where in media of its own, on their own clock, a sound that became active `since` seconds ago plays now,
/// once they are placed there; negative when it has ended. Nothing for the presentation's own streams, which
/// stand at the scene's time, and for media without an end, which have no earlier time.
std::optional<double> AV_AudioClip::placeLate(double since)
{
    ML_MediaObject& media = m_context->getMediaObject();
    const double duration = media.getDuration();
    if (!media.hasOwnSession() || !(duration > 0))
        return std::nullopt;
    if (since >= duration && !isLooping())
        return -1.0;
    const double at = std::fmod(since, duration);
    m_context->playToEnd(at);
    return at;
}

/// Tells the adapter where the sound ends, by the media time at which the stopTime falls.
void AV_AudioClip::placeStop()
{
    const AV_TimeRange& range = getRange();
    setMediaStop(range.stop > range.start ? std::optional(m_mediaOrigin + range.stop - m_sceneOrigin)
                                          : std::nullopt);
}

bool AV_AudioClip::hasHeardItsStop()
{
    const double stop = m_mediaOrigin + getRange().stop - m_sceneOrigin;
    return !getChannel() || getChannel()->hasPlayedItsEnd() || m_context->getPlayStatus() != kOk
           || m_context->getMediaTime() > stop + kLongestPlayOut;
}

void AV_AudioClip::finishStop()
{
    if (!std::exchange(m_stopping, false))
        return;
    m_context->stop();
    std::ignore = stop();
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
    m_stopping = m_pausedMedia = false;
    if (!m_context)
        return;
    disconnect();
    m_context.reset();
}
