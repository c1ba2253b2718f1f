// The scene root's handling of the pointer, the keys and the volume.

#include "general/os/OS_Config.h"
#include "general/util/UT_Text.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/panel/AV_GUIPanel.h"
#include "player/presenter/scene/AV_SceneAccess.h"

namespace {

using Type = AV_Event::Type;

constexpr int kNoticeAlert = 0;
constexpr int kOptionAlert = 1;
constexpr float kOptionSeconds = 1;
constexpr float kAboutSeconds = 3;
constexpr const char* kAboutText = "<color=1 1 1><b>Lumisto</b><color=0 0 0> MPEG-4 Systems player";

} // namespace

// Input goes to the panel, the scene root or the key commands by type, inside one cascade opened
// and closed here. An event without a root is dropped with kOk; a key-down reaches no handler.
OS_Status AV_Scene::processEvent(AV_Event& event)
{
    RE_GraphicRenderer* graphics = m_renderer.getGraphicRenderer();
    if (!graphics)
        return kInternalError;
    // Taken before the root is read and held until return, so that delivery and the closing
    // cascade run under the same access.
    const AV_SceneAccess access(getSceneGraph());
    if (!getRoot())
        return kOk;

    // Each input event sets off a cascade of its own, in which every route may deliver again: a release
    // that comes in the frame of its press still ends the press (ISO/IEC 14772-1, 4.10.3).
    if (SG_Scene* sceneGraph = getSceneGraph())
        sceneGraph->nextCascade();
    // Input falls between frames, so it carries the time of the last frame rendered, the one
    // getTime() also gives to scripts.
    event.setTime(m_time);
    if (event.getType() == Type::kEnter)
        graphics->refreshCursor();
    else if (event.isPointerEvent())
        handlePointer(*graphics, event);
    else if (event.getType() == Type::kKeyUp)
        handleKey(*graphics, event.getKey());
    else if (event.getType() == Type::kVolume)
        std::ignore = getRoot()->processEvent(event);
    // Gives Scripts that took events from this input their eventsProcessed now, rather than in the
    // next frame's tick.
    finishCascade();
    return kOk;
}

void AV_Scene::releaseObject(const AV_Object& object)
{
    RE_GraphicRenderer* graphics = m_renderer.getGraphicRenderer();
    // forget() stands first so that the pointer drops the object even without a graphic renderer
    // to reset the cursor on.
    if (m_pointer.forget(object) && graphics)
        graphics->setCursor(false);
}

void AV_Scene::handlePointer(RE_GraphicRenderer& graphics, AV_Event& event)
{
    const RE_Point position = graphics.windowToFrame(event.getPosition().x, event.getPosition().y);
    event.setPosition(position);
    // The panel has first claim: what it takes never reaches the scene.
    if (m_panel->processPointer(position, event.getType() == Type::kPress || event.getType() == Type::kDrag))
        return;

    // Moves the origin to the frame's centre with y upwards, still in pixels: in a 640 by 480
    // frame, (480, 120) becomes (160, 120).
    const AV_Vector2 scenePosition{static_cast<float>(position.x - graphics.getWidth() * 0.5),
                                   static_cast<float>(graphics.getHeight() * 0.5 - position.y)};
    event.setFrameSize(graphics.getWidth(), graphics.getHeight());
    event.setScenePosition(scenePosition);
    event.setLocalPosition(scenePosition);
    // From here on a leave counts as a move, for the root and the pointer router alike.
    if (event.getType() == Type::kLeave)
        event.setType(Type::kMove);

    std::ignore = getRoot()->processEvent(event);
    m_pointer.deliver(event, graphics);
}

void AV_Scene::handleKey(RE_GraphicRenderer& graphics, uint32_t key)
{
    if (!OS_getConfigFlag("magic", false))
        return;
    switch (m_overlaySequence.feed(key)) {
    // Only a key that fits no sequence runs as a command. Keys held back by a partial match are
    // not replayed if the sequence then breaks off.
    case AV_KeySequence::Match::kNone: runKeyCommand(graphics, key); break;
    case AV_KeySequence::Match::kPartial: break;
    case AV_KeySequence::Match::kComplete:
        std::ignore = m_media->set<kPropertyStatisticsOverlay>(
            !m_media->get<kPropertyStatisticsOverlay>().value_or(false));
        break;
    }
}

void AV_Scene::runKeyCommand(RE_GraphicRenderer& graphics, uint32_t key)
{
    switch (key) {
    case '=': setShowStatistics(!m_showStatistics); break;
    case 'a':
        invalidate();
        graphics.setAntiAliasing(toggle(m_antiAliasing, "AntiAliasing mode"));
        break;
    // Needs no invalidate(): with fast mode off, isStill() is false and composeFrame() draws in
    // full.
    case 'c': toggle(m_fastMode, m_fastMode ? "fast  mode" : "fast mode"); break;
    case 'd': toggle(m_deblocking, "deblocking filter mode"); break;
    case 'f':
        // Without this, a still scene would skip its frames and keep the old filtering on show.
        invalidate();
        toggle(m_textureFiltering, "filter mode");
        break;
    case 'i': m_panel->showAlert(kNoticeAlert, kAboutText, kAboutSeconds); break;
    case 'n': toggle(m_deringing, "deringing filter mode"); break;
    case 'r': m_panel->hideAlert(); break;
    case 'w':
        invalidate();
        graphics.setHighQuality(toggle(m_highQuality, "Hight Quality"));
        break;
    default: break;
    }
}

/// Flips an option, says so on the panel and returns the new state.
bool AV_Scene::toggle(bool& option, const char* label)
{
    // Flipped before the text is built, so the alert names the new state: 'f' with filtering on
    // shows OFF.
    option = !option;
    const char* state = option ? "<color=0 0.8 0>ON" : "<color=0.8 0 0>OFF";
    m_panel->showAlert(kOptionAlert, UT_format("%s: %s", label, state), kOptionSeconds);
    return option;
}
