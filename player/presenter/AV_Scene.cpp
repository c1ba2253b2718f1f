#include "player/presenter/AV_Scene.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/scenegraph/text/SG_PrintVisitor.h"
#include "player/media/ML_MediaSession.h"
#include "player/presenter/ScriptNode/ES_Engine.h"
#include "player/presenter/bindable/AV_Background2D.h"
#include "player/presenter/panel/AV_GUIPanel.h"
#include "player/presenter/scene/AV_SceneAccess.h"

namespace {

RE_Rectangle wholeFrame(const RE_GraphicRenderer& graphics)
{
    return {0, 0, graphics.getWidth() - 1, graphics.getHeight() - 1};
}

/// Without pixel metrics, x runs from -1 to 1 across the frame.
void loadSceneMatrix(RE_GraphicRenderer& graphics, bool pixelMetric)
{
    graphics.resetMatrixStack();
    graphics.loadIdentity();
    if (!pixelMetric) {
        const float halfWidth = static_cast<float>(graphics.getWidth()) / 2;
        graphics.scale(halfWidth, halfWidth, 1);
    }
}

} // namespace

AV_Scene::AV_Scene(RE_Renderer& renderer, ML_MediaHandle media, CL_Shell* shell)
    : AV_MediaCreator(*this, "scenedump.output"),
      m_renderer(renderer),
      m_media(std::move(media)),
      m_shell(shell),
      m_panel(std::make_unique<AV_GUIPanel>(shell)),
      m_pureAudioVideo(OS_equalsIgnoreCase(OS_getConfig("presenter.pureAudioVideo", "true"), "true"))
{
    if (const char* path = OS_getConfig("wrldump.output"))
        m_textDump = std::make_unique<SG_PrintVisitor>(std::string(path));
    invalidate();
    UT_AlertSink::setInstance(m_panel.get());
}

AV_Scene::~AV_Scene()
{
    std::ignore = destroy();
    OS_ASSERT_TEXT(m_preActivables.size() == 0, "m_preActivables->size() == 0");
    UT_AlertSink::removeInstance(*m_panel);
}

double AV_Scene::getFrameRate() const
{
    if (m_frameNumber < 2)
        return 0;
    const uint64_t frames = std::min<uint64_t>(m_frameNumber, kRateFrames);
    const double newest = m_frameTimes[(m_frameNumber - 1) % kRateFrames];
    const double oldest = m_frameTimes[(m_frameNumber - frames) % kRateFrames];
    return newest > oldest ? static_cast<double>(frames - 1) / (newest - oldest) : 0;
}

std::string AV_Scene::getURL() const
{
    const ML_MediaSession* session = m_media ? m_media->getSession() : nullptr;
    return session ? session->getURL() : std::string();
}

bool AV_Scene::isFirstReport(const std::string& message)
{
    constexpr size_t kMostReports = 1000;
    return m_reports.size() < kMostReports && m_reports.insert(message).second;
}

void AV_Scene::afterInitialising(std::function<void()> work)
{
    if (m_initialising > 0)
        m_afterInitialising.push_back(std::move(work));
    else
        work();
}

OS_Status AV_Scene::init()
{
    if (!m_media || m_media->getStatus() != kOk)
        return kInternalError;
    if (const OD_StreamType type = m_media->getStreamType(); type != OD_StreamType::kSceneDescription) {
        // Such as a lone JPEG, or a movie description whose only track is a picture: its session describes
        // the stream and makes no scene around it. The host reports the status; this says why, at the level
        // that a host shows.
        OS_LOG_ERROR("scene",
                     "the presentation has no scene: its stream of type %u plays only in a scene's "
                     "ImageTexture, MovieTexture or AudioClip",
                     static_cast<unsigned>(type));
        return kInternalError;
    }
    incrementMediaCount();
    openSceneGraph();
    setPixelMetric(m_media->get<kPropertyPixelMetric>().value_or(false));
    readSceneSize();
    return kOk;
}

void AV_Scene::readSceneSize()
{
    if (m_media->get<kPropertyHasSize>().value_or(false)) {
        readStatedSize();
        return;
    }
    const ML_VideoSize video = m_media->get<kPropertyVideoSize>().value_or(ML_VideoSize());
    if (video.width > 0 && video.height > 0)
        setSceneSize(static_cast<int>(video.width), static_cast<int>(video.height));
    else if (m_media->get<kPropertyNeedsAllChannels>().value_or(false))
        setSceneSize(1, 1);
}

OS_Status AV_Scene::destroy()
{
    const AV_SceneAccess access(getSceneGraph());
    m_hostThread.runPosted();
    if (getSceneGraph())
        decrementMediaCount();
    {
        const AV_BindableManager::TearDown tearDown(m_bindables);
        closeSceneGraph();
    }
    m_media.reset();
    return kOk;
}

OS_Status AV_Scene::start(double time)
{
    const AV_SceneAccess access(getSceneGraph());
    m_pointer = {};
    m_statistics.restart(time);
    invalidate();
    return AV_MediaCreator::start(time);
}

OS_Status AV_Scene::stop()
{
    const AV_SceneAccess access(getSceneGraph());
    return AV_MediaCreator::stop();
}

void AV_Scene::update(SG_Field* field)
{
    {
        // Null comes before the root changes: the root that goes takes its bindable nodes along, and none of
        // them is bound in turn or told.
        std::optional<AV_BindableManager::TearDown> tearDown;
        if (!field)
            tearDown.emplace(m_bindables);
        AV_MediaCreator::update(field);
    }
    noteDirectBlit("replace scene");
}

void AV_Scene::updateBindable(AV_BindableType type)
{
    if (type != AV_BindableType::kBackground2D)
        return;
    // A background covers the whole frame, and with none bound nothing else says where it was.
    m_background = AV_Background2D::getActive(m_bindables);
    invalidate();
}

void AV_Scene::setShowStatistics(bool on)
{
    invalidate();
    m_showStatistics = on;
    if (!on)
        m_panel->hide();
}

bool AV_Scene::isPostFilterOn(PostFilter filter) const
{
    return filter == PostFilter::kDeblocking ? m_deblocking : filter == PostFilter::kDeringing && m_deringing;
}

void AV_Scene::noteDirectBlit(const char* occasion)
{
    m_directBlitPossible = getRoot() && getRoot()->canBlitDirectly() && m_pureAudioVideo;
    if (getRoot())
        OS_LOG_TRACE("update", "%s: ISMA scene: %s", occasion, m_directBlitPossible ? "YES" : "NO");
}

bool AV_Scene::checkDirectBlit(int videoWidth, int videoHeight)
{
    if (videoWidth == getSceneWidth() && videoHeight == getSceneHeight())
        return true;
    giveUpDirectBlit();
    OS_LOG_TRACE("update", "The video is drawn in the scene: its size differs from the scene's");
    return false;
}

OS_Status AV_Scene::render(RE_Renderer& renderer, double time)
{
    if (!isStarted())
        return kOk;
    RE_GraphicRenderer* graphics = renderer.getGraphicRenderer();
    m_time = time;
    m_frameTimes[m_frameNumber % kRateFrames] = time;
    ++m_frameNumber;
    m_commandBudget.beginFrame();
    ES_Engine::beginFrame();
    if (graphics && getSceneWidth() == kUnknownSize)
        setSceneSize(graphics->getWidth(), graphics->getHeight());

    RE_Rectangle area;
    {
        const AV_SceneAccess access(getSceneGraph());
        OS_TRY(applyUpdates(time));
        if (!graphics)
            return kInternalError;
        if (std::exchange(m_lastFrame, wholeFrame(*graphics)) != wholeFrame(*graphics))
            invalidate();
        if (!getRoot()) {
            renderNothing(*graphics);
            return kOk;
        }
        startPendingRoot(time);
        // The screen surface has the frame's size, and video that goes there is neither scaled nor centred.
        // While the panel shows a text, the video is composed with it, so that the text can be read.
        const bool fillsFrame =
            getSceneWidth() == graphics->getWidth() && getSceneHeight() == graphics->getHeight();
        const bool panelInView = m_panel->isInViewAt(m_time);
        m_screenFormat = m_directBlitPossible && fillsFrame && !panelInView
                             ? graphics->hasDirectScreenAccess()
                             : std::nullopt;
        if (isDirectBlitActive()) {
            renderDirectly(renderer);
            // A video that has turned the screen down in this pass shows its picture as a texture at once.
            if (isDirectBlitActive())
                return kOk;
        }
        tickObjects();
        area = composeFrame(renderer);
    }
    finishFrame(*graphics, area);
    return kOk;
}

OS_Status AV_Scene::applyUpdates(double time)
{
    SG_Scene* sceneGraph = getSceneGraph();
    if (!sceneGraph)
        return kOk;
    sceneGraph->nextCascade();
    m_hostThread.runPosted();
    OS_Status status = kOk;
    while ((status = applyNextUpdate(time)) == kOk) {
        if (m_textDump)
            sceneGraph->accept(*m_textDump);
        noteDirectBlit("bifs update");
    }
    return status == kInternalError ? status : kOk;
}

void AV_Scene::renderNothing(RE_GraphicRenderer& graphics)
{
    if (takeChanged()) {
        graphics.setClip(wholeFrame(graphics));
        graphics.clear();
    }
}

/// The passes run only so that the video writes its picture and the sound plays.
void AV_Scene::renderDirectly(RE_Renderer& renderer)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    loadSceneMatrix(graphics, true);
    graphics.resetChangedArea();
    graphics.resetRectangleLists();
    m_preparingInFull = true;
    if (getRoot())
        getRoot()->prepare(renderer, false);
    graphics.buildClipList();
    if (getRoot())
        renderPart(*getRoot(), renderer, m_time);
    invalidate(); // The frame is stale, should it be needed again.
}

void AV_Scene::tickObjects()
{
    m_isTicking = true;
    m_ticking.assign(m_preActivables.begin(), m_preActivables.end());
    for (AV_Object* object : m_ticking) {
        if (!object->isRemoved())
            object->tick(m_time);
    }
    finishCascade();
    m_isTicking = false;
}

/// A Script's eventsProcessed comes once the events of a cascade have all reached it, wherever the Script
/// and their senders are in the scene (ISO/IEC 14772-1, 4.10.3). What it sends may reach Scripts that have
/// had their turn, or not: those that have not take theirs in another round. A Script takes one turn in a
/// cascade, as a route delivers once in it, so that Scripts that feed each other end the rounds too.
void AV_Scene::finishCascade()
{
    do {
        m_cascadeAwaited = false;
        m_ticking.assign(m_preActivables.begin(), m_preActivables.end());
        for (AV_Object* object : m_ticking) {
            if (!object->isRemoved())
                object->endCascade(m_time);
        }
    } while (m_cascadeAwaited);
}

/// Runs both passes, and returns the part of the frame in which the scene has changed.
bool AV_Scene::isStill()
{
    const bool panelInView = m_panel->isInViewAt(m_time);
    const bool panelWasInView = std::exchange(m_panelWasInView, panelInView);
    return m_fastMode && m_unaskedChangers == 0 && !isChanged() && !panelInView && !panelWasInView
           && AV_Object::countChanges() == m_changesBeforeLastPass;
}

RE_Rectangle AV_Scene::skipFrame(RE_GraphicRenderer& graphics)
{
    graphics.resetChangedArea();
    const RE_Rectangle nothing = graphics.getChangedArea();
    m_exactClip.begin(graphics, nothing);
    graphics.popClipRect();
    return nothing;
}

RE_Rectangle AV_Scene::composeFrame(RE_Renderer& renderer)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    if (isStill())
        return skipFrame(graphics);
    m_changesBeforeLastPass = AV_Object::countChanges();
    ++m_passes;
    AV_Background2D* background = m_background;
    const AV_Vector2 frameSize =
        AV_Background2D::areaSize(isPixelMetric(), graphics.getWidth(), graphics.getHeight());

    bool inFull = takeChanged() || !m_fastMode;
    loadSceneMatrix(graphics, isPixelMetric());
    graphics.resetChangedArea();
    graphics.resetRectangleLists();
    graphics.setClip(wholeFrame(graphics));
    if (background)
        background->prepareArea(renderer, frameSize);
    m_preparingInFull = inFull;
    if (getRoot())
        getRoot()->prepare(renderer, false);
    if (takeChanged()) {
        // The pass has removed objects, perhaps after they were recorded as occluders.
        graphics.resetRectangleLists();
        background = m_background;
        inFull = true;
    }
    graphics.buildClipList();

    const RE_Rectangle changed = inFull ? wholeFrame(graphics) : graphics.getChangedArea();
    m_exactClip.begin(graphics, m_panel->extendArea(changed));
    if (!graphics.isClipListFull()) {
        m_statistics.noteCleared();
        graphics.clear();
    }
    graphics.popClipRect();

    graphics.setTextureFiltering(m_textureFiltering);
    loadSceneMatrix(graphics, isPixelMetric());
    if (background)
        background->draw(renderer, frameSize);
    if (getRoot())
        renderPart(*getRoot(), renderer, m_time);
    return changed;
}

void AV_Scene::finishFrame(RE_GraphicRenderer& graphics, const RE_Rectangle& changed)
{
    if (m_showStatistics) {
        const bool drawn = changed.left() < changed.right() || changed.top() < changed.bottom();
        const AV_FrameStatistics::Status status{m_mediaCount, m_textureFiltering, m_fastMode};
        if (const auto line = m_statistics.countFrame(m_time, drawn, graphics, *m_media, status))
            m_panel->show(*line, 0);
    }
    m_panel->render(graphics, m_time);
    m_exactClip.end(graphics);

    // A display back-end looks after its window only when it has something to show.
    if (graphics.getClip().isInverted()) {
        const RE_Rectangle frame = wholeFrame(graphics);
        graphics.setClip({frame.right() - 2, frame.bottom() - 2, frame.right(), frame.bottom()});
    }
}
