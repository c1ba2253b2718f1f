/*
 * Tries a node's URLs in turn until one gives a scene description, then applies its frames to the
 * owner's scene graph while the scene time lies in the node's time range. Both render() and
 * needRender() lead to step(), which waits for the media, starts or stops them, and then fetches
 * frames. The URL index, the context and the failed flag carry the search from one step to the
 * next.
 */
#include "player/presenter/media/AV_AnimationStream.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/commands/SG_Frame.h"
#include "player/presenter/AV_Scene.h"

OS_Status AV_AnimationStream::init()
{
    if (!observe(m_startTime, "startTime"))
        return missingField("startTime", "AnimationStream");
    if (!observe(m_stopTime, "stopTime"))
        return missingField("stopTimeField", "AnimationStream");
    if (!observe(m_loop, "loop"))
        return kInternalError;
    find(m_isActive, "isActive");
    follow(m_url, "url");
    if (getScene().getMainMediaObject())
        return kOk;
    OS_LOG_WARNING("update",
                   "An AnimationStream plays nothing: the scene has no presentation to open it from");
    // releaseMedia() clears this flag when the URL field changes, so it is set again after
    // follow().
    m_failed = true;
    return kInternalError;
}

OS_Status AV_AnimationStream::destroy()
{
    releaseMedia();
    return kOk;
}

void AV_AnimationStream::update(SG_Field* field)
{
    m_urlIndex = 0;
    if (field == m_url)
        releaseMedia();
}

OS_Status AV_AnimationStream::render(RE_Renderer& /*renderer*/, double /*time*/)
{
    if (isStarted())
        step(getScene().getTime());
    return kOk;
}

bool AV_AnimationStream::needRender(RE_Renderer& /*renderer*/)
{
    step(getScene().getTime());
    return false;
}

void AV_AnimationStream::step(double time)
{
    if (m_failed || isRemoved() || !checkMedia())
        return;
    followTimeRange(time);
    // Both passes may step at one time: at 2.0 the first call stores 2.0 and applies frames, and a
    // second call at 2.0 finds no difference and does nothing.
    if (m_mediaStarted && std::exchange(m_lastStep, time) != time)
        applyFrames();
}

bool AV_AnimationStream::checkMedia()
{
    const OS_Status status = m_context ? m_context->getStatus() : kMediaObjectNotOpen;
    if (status == kOk && m_context->getStreamType() == OD_StreamType::kSceneDescription)
        return true;
    if (status != kNotReady)
        openNextUrl();
    return false;
}

void AV_AnimationStream::openNextUrl()
{
    releaseMedia();
    if (m_urlIndex >= m_url->getCount()) {
        m_failed = true;
        return;
    }
    // An empty URL would name the scene's own presentation.
    const std::string* url = m_url->getString(m_urlIndex);
    // Only kTryAgain keeps the index, so the same URL is asked for again at the next step. An
    // opened URL moves it on too: if entry 0 turns out to be video, entry 1 follows.
    if (!url || url->empty()
        || getMediaOwner().createMediaObject(*url, m_context) != AV_MediaResult::kTryAgain)
        ++m_urlIndex;
}

void AV_AnimationStream::releaseMedia()
{
    m_context.reset();
    m_mediaStarted = m_failed = false;
}

void AV_AnimationStream::followTimeRange(double time)
{
    const AV_TimeRange range{m_startTime->getValue(), m_stopTime->getValue()};
    if (m_mediaStarted ? !range.isPastStop(time) : !range.isActiveAt(time))
        return;
    m_mediaStarted = !m_mediaStarted;
    if (m_mediaStarted)
        m_context->start();
    else
        m_context->stop();
    send(m_isActive, m_mediaStarted);
}

/// Any frame may change the URL or remove this object, and either lets the media go.
void AV_AnimationStream::applyFrames()
{
    OS_Status status = kOk;
    UT_DecodedUnit unit;
    while (m_context && (status = m_context->fetchFrame(unit)) == kOk) {
        const std::unique_ptr<SG_Frame> frame(static_cast<SG_Frame*>(unit.data));
        if (SG_Scene* sceneGraph = getMediaOwner().getSceneGraph())
            frame->apply(*sceneGraph);
        if (frame->getKind() == SG_Frame::Kind::kUpdate)
            getScene().invalidate();
    }
    // kEndOfStream can only come from a context that is still held. One that a frame released
    // leaves the status at kOk, so the null handle is not touched.
    if (status == kEndOfStream && m_loop->getValue())
        m_context->restart();
}
