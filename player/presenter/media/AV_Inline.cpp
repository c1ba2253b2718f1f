#include "player/presenter/media/AV_Inline.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_URL.h"
#include "player/media/ML_MediaSession.h"
#include "player/presenter/AV_Scene.h"

namespace {

constexpr double kOpenEnd = -1.0;

} // namespace

AV_Inline::AV_Inline(AV_Object& parent, SG_Node* node, AV_Object* layer)
    : AV_MediaCreator(parent, node, layer, "inlinedump.output")
{}

OS_Status AV_Inline::init()
{
    follow(m_url, "url");
    if (getScene().getMainMediaObject())
        return kOk;
    OS_LOG_WARNING("inline", "An Inline shows nothing: the scene has no presentation to open it from");
    m_state = State::kFailed;
    return kInternalError;
}

OS_Status AV_Inline::destroy()
{
    close();
    return kOk;
}

void AV_Inline::update(SG_Field* field)
{
    if (field && field == m_url)
        close();
    else
        AV_MediaCreator::update(field);
}

OS_Status AV_Inline::start(double time)
{
    OS_TRY(AV_MediaCreator::start(time));
    // Built at a later time than the change that brought the Inline in, the scene starts it late; how long
    // the presentation then takes to open it keeps to itself, as it does in a scene that plays.
    if (m_state != State::kReady)
        m_lateStart = getScene().getTime() - getScene().getTimeOfChange();
    if (m_state == State::kReady) {
        m_media->start();
        m_media->finishPreroll();
    }
    return kOk;
}

OS_Status AV_Inline::stop()
{
    const OS_Status status = AV_MediaCreator::stop();
    // The whole scene pauses, and this one with it; anything else takes the Inline out of the scene.
    if (m_state == State::kReady && !getScene().isStarted())
        m_media->stop();
    else
        close();
    return status;
}

void AV_Inline::close()
{
    closeSceneGraph();
    m_media.reset();
    if (m_state == State::kPlaying || m_state == State::kReady)
        getScene().decrementMediaCount();
    m_state = State::kClosed;
    m_urlIndex = -1;
    markChanged();
}

void AV_Inline::readScene(const RE_GraphicRenderer& graphics)
{
    if (m_state == State::kClosed)
        openUrl();
    if (m_state == State::kOpening)
        awaitOpening();
    if (m_state == State::kStarting)
        awaitPlaying();
    if (m_state == State::kPlaying)
        setUpScene(graphics);
}

void AV_Inline::openUrl()
{
    ML_MediaObject* sceneMedia = getScene().getMainMediaObject();
    if (!sceneMedia || !m_url || ++m_urlIndex >= m_url->getCount()) {
        m_state = State::kFailed;
        return;
    }
    const std::string* url = m_url->getString(m_urlIndex);
    m_currentUrl = url ? *url : "";
    // An empty URL would name the top scene itself.
    if (m_currentUrl.empty())
        return skipUrl();
    // Scenes that hold each other would nest without end: that is said once, by the Inline that would close
    // the ring or go too deep.
    if (isOpenAbove()) {
        OS_LOG_ERROR("inline", "%s is not inlined again inside itself", m_currentUrl.c_str());
        return skipUrl();
    }
    const OS_Status status = sceneMedia->openChild(m_currentUrl, m_media);
    if (status == kMaxSessionDepth) {
        reportNoRoom(*sceneMedia);
        return skipUrl();
    }
    if (status == kOk)
        m_state = State::kOpening;
    else
        skipUrl(status);
}

/// Said once for each cause: a scene that inlines itself many times over meets it at every Inline.
void AV_Inline::reportNoRoom(const ML_MediaObject& sceneMedia)
{
    const bool tooMany = sceneMedia.isTreeFull();
    if (!getScene().isFirstRefusal(tooMany ? AV_Scene::Refusal::kPresentationCount
                                           : AV_Scene::Refusal::kPresentationDepth))
        return;
    if (tooMany)
        OS_LOG_ERROR("inline",
                     "%s and the Inlines after it are not inlined: a presentation opens at most %zu others",
                     m_currentUrl.c_str(), ML_MediaObject::kMaxTreeSize);
    else
        OS_LOG_ERROR("inline", "%s is not inlined: presentations nest only %d deep", m_currentUrl.c_str(),
                     ML_MediaObject::kMaxDepth);
}

void AV_Inline::skipUrl(OS_Status status)
{
    if (status != kOk) {
        OS_LOG_WARNING("inline", "open failed for url %s", m_currentUrl.c_str());
        reportUnusableMedia(m_currentUrl, status);
    }
    closeSceneGraph();
    m_media.reset();
    m_state = State::kClosed;
}

/// Whether an enclosing Inline shows the current URL, which would then nest without end.
bool AV_Inline::isOpenAbove() const
{
    const ML_MediaSession* session = getScene().getMainMediaObject()->getSession();
    const std::string base = session ? session->getURL() : std::string();
    const std::string url = UT_resolveURL(m_currentUrl, base);
    for (const AV_Object* object = getParent(); object; object = object->getParent()) {
        const auto* outer = dynamic_cast<const AV_Inline*>(object);
        if (outer && UT_resolveURL(outer->m_currentUrl, base) == url)
            return true;
    }
    return false;
}

void AV_Inline::awaitOpening()
{
    const OS_Status status = m_media->getStatus();
    if (status == kOk) {
        // Starting opens the streams that share the clock, and an animation among them needs its scene then.
        if (m_media->getStreamType() == OD_StreamType::kSceneDescription)
            openSceneGraph();
        // A live presentation has no earlier time to begin at.
        if (m_lateStart > 0 && m_media->getDuration() > 0)
            m_media->play(m_lateStart, kOpenEnd, 1.0f, false);
        m_media->start();
        m_state = State::kStarting;
    } else if (status != kNotReady) {
        skipUrl(status);
        return;
    }
    m_media->step(ML_MediaObject::kOwnClock);
}

void AV_Inline::awaitPlaying()
{
    const OS_Status status = m_media->getPlayStatus();
    if (status == kOk) {
        getScene().incrementMediaCount();
        m_state = State::kPlaying;
    } else if (status == kNotReady) {
        m_media->step(ML_MediaObject::kOwnClock);
    } else {
        skipUrl(status);
    }
}

void AV_Inline::setUpScene(const RE_GraphicRenderer& graphics)
{
    if (const OD_StreamType type = m_media->getStreamType(); type != OD_StreamType::kSceneDescription) {
        OS_LOG_TRACE("inline", "%s is not inlined: its stream of type %d is no scene", m_currentUrl.c_str(),
                     static_cast<int>(type));
        reportUnusableMedia(m_currentUrl, kOk, "holds no scene");
        getScene().decrementMediaCount();
        skipUrl();
        return;
    }
    bool pixelMetric = false;
    bool hasSize = false;
    if (const OS_Status status = m_media->read<kPropertyPixelMetric>(pixelMetric); status != kOk) {
        OS_LOG_WARNING("inline", "error while reading scene metric : %d", static_cast<int>(status));
        return;
    }
    if (const OS_Status status = m_media->read<kPropertyHasSize>(hasSize); status != kOk) {
        OS_LOG_WARNING("inline", "error while reading scene has size: %d", static_cast<int>(status));
        return;
    }
    setPixelMetric(pixelMetric);
    setSceneSize(kUnknownSize, kUnknownSize);
    if (hasSize)
        readStatedSize();

    m_scale = {1, 1};
    if (pixelMetric && !getScene().isPixelMetric())
        m_scale = {1 / static_cast<float>(graphics.getWidth()), 1 / static_cast<float>(graphics.getHeight())};
    m_state = State::kReady;
}

/// The commands may run routes that close this Inline, so the media object is looked up again afterwards.
void AV_Inline::applyUpdates()
{
    getSceneGraph()->nextCascade();
    OS_Status status = kOk;
    while ((status = applyNextUpdate(ML_MediaObject::kOwnClock)) == kOk)
        markChanged();
    if (status == kInternalError)
        OS_LOG_WARNING("inline", "unknown error during media read");
    else if (status == kNoData && m_media)
        m_media->step(ML_MediaObject::kOwnClock);
}

void AV_Inline::pushScale(RE_GraphicRenderer& graphics) const
{
    graphics.pushMatrix();
    graphics.scale(m_scale.x, m_scale.y, 1);
}

/// A stopped Inline is not drawn, so it neither opens its media nor declares occluders.
void AV_Inline::prepare(RE_Renderer& renderer, bool parentChanged)
{
    if (!isStarted())
        return;
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    if (m_state != State::kReady)
        readScene(graphics);
    // A presentation that has just become ready brings its scene in on this frame: a seek while paused
    // draws only one.
    if (m_state == State::kReady)
        applyUpdates();

    const bool changed = takeChanged();
    if (AV_Object* root = getRoot()) {
        pushScale(graphics);
        root->prepare(renderer, parentChanged || changed);
        graphics.popMatrix();
    }
}

OS_Status AV_Inline::render(RE_Renderer& renderer, double time)
{
    if (!isStarted())
        return kOk;
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    if (getSceneWidth() == kUnknownSize)
        setSceneSize(graphics.getWidth(), graphics.getHeight());
    startPendingRoot(time);
    if (AV_Object* root = getRoot()) {
        pushScale(graphics);
        renderPart(*root, renderer, time);
        graphics.popMatrix();
    }
    return kOk;
}

OS_Status AV_Inline::processEvent(AV_Event& event)
{
    if (AV_Object* root = getRoot())
        std::ignore = root->processEvent(event);
    return kOk;
}
