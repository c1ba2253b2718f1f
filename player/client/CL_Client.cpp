/*
 * Drives one presentation from opening to closing. An open yields the root media object and drops
 * any earlier scene, so init has to follow it to build the renderer and the scene. play starts the
 * media before the scene, and idle steps the media, renders at their time and presents the frame.
 * m_initialised guards what needs a complete scene, while m_paused and m_pausedAt carry a pause
 * over to later seeks. Window size, matrix, clock and sound handle are stored, so the host may set
 * them before there is anything to apply them to.
 */
#include "player/client/CL_Client.h"

#include "codec/Common/bifs/BI_Decoders.h"
#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "general/os/OS_Library.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Version.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_URL.h"
#include "player/media/MPEGJDecoder/ML_MPEGJDecoder.h"
#include "player/media/decoding/ML_MediaDecoder.h"
#include "player/presenter/AV_Event.h"
#include "player/presenter/AV_Scene.h"
#include "player/renderer/RE_BackEnds.h"
#include "player/renderer/RE_Renderer.h"
#include "player/renderer/RE_SoundRenderer.h"

#include <algorithm>
#include <mutex>
#include <tuple>

namespace {

/// How often a blocking call steps the presentation while it waits. A network stream's clock starts when its
/// buffer is full, not when the wait sees it, so a longer step would cost the first pictures.
constexpr uint32_t kPollMilliseconds = 5;
constexpr size_t kMaxURLLength = 1023;
constexpr int16_t kDefaultFrameRate = 25;
constexpr uint32_t kLastMouseButton = 2;
constexpr double kOpenEnd = -1.0;

void registerBuiltInModules()
{
    static std::once_flag once;
    // Every client's constructor comes through here, but the registrations are made once per
    // process.
    std::call_once(once, [] {
        // The registry has room for these several times over.
        std::ignore =
            OS_registerInternalLibrary(ML_kTextSceneLibrary, "ML_WRLDecoder_Setup", ML_WRLDecoder_Setup);
        std::ignore =
            OS_registerInternalLibrary(ML_kBinarySceneLibrary, "ML_BIFSDecoder_Setup", ML_BIFSDecoder_Setup);
        std::ignore =
            OS_registerInternalLibrary(ML_kMPEGJLibrary, "ML_MPEGJDecoder_Setup", ML_MPEGJDecoder_Setup);
        RE_registerBackEnds();
    });
}

const char* quickDrawOption(bool fast)
{
    return fast ? "fast" : "secure";
}

} // namespace

CL_Client::CL_Client(CL_HostBlock& block) : m_block(block), m_configuration(block.mode)
{
    registerBuiltInModules();
}

CL_Client::~CL_Client()
{
    close();
}

void CL_Client::readConfiguration()
{
    m_configuration.read();
    m_configuration.writeProperties(m_properties);
}

// The clock is kept as well as passed on, because a root opened later receives it in
// finishOpening.
void CL_Client::setClock(ML_HostClock* clock)
{
    m_hostClock = clock;
    if (m_mediaObj)
        m_mediaObj->setClock(clock);
}

OS_Status CL_Client::open(std::string_view urlOrPath, const DL_HostData* data)
{
    const std::string url = OS_pathToURL(urlOrPath);
    // The limit applies to the URL made from the path, not to the path itself: 1023 characters
    // pass, 1024 do not. A refusal here comes before prepareToOpen, so the current presentation
    // stays as it is.
    if (url.size() > kMaxURLLength)
        return kInternalError;
    prepareToOpen(url);
    return finishOpening(data ? ML_MediaObject::openData(url, *data, &m_properties)
                              : ML_MediaObject::openURL(url, &m_properties));
}

OS_Status CL_Client::openPacketStream(std::string_view url, DL_PacketSource& source)
{
    prepareToOpen(url);
    return finishOpening(ML_MediaObject::openPacketStream(url, source, &m_properties));
}

void CL_Client::prepareToOpen(std::string_view url)
{
    OS_LOG_INFO(nullptr, "Version %s/%s [%s]", "Lumisto", OS_VERSION_TEXT, "Release");
    OS_LOG_INFO(nullptr, "Opening %s", UT_removeUserInfo(url).c_str());
    // On an initialised client this leaves m_paused set, and close does not clear it; the next
    // play does.
    std::ignore = pause(0.0);
    close();
}

OS_Status CL_Client::finishOpening(ML_MediaHandle root)
{
    m_mediaObj = std::move(root);
    if (m_hostClock)
        m_mediaObj->setClock(m_hostClock);

    // A user who ends the program while a server keeps it waiting has given up the open.
    const OS_InterruptWatch interrupts;
    const OS_Status status = waitFor(&ML_MediaObject::getStatus, &interrupts);
    // Any settled status goes to the host, an error too, and the root then stays in place.
    // kNotReady can only mean that a signal ended the wait, and then the root is dropped.
    if (status != kNotReady)
        return status;
    m_mediaObj.reset();
    return kOpenCancelled;
}

/// Steps the root until the status is no longer pending, or a signal ends the wait. A local source answers
/// without any sleep.
OS_Status CL_Client::waitFor(OS_Status (ML_MediaObject::*getStatus)() const,
                             const OS_InterruptWatch* interrupts)
{
    const auto status = [&] { return (*m_mediaObj.*getStatus)(); };
    while (status() == kNotReady && !(interrupts && interrupts->isInterrupted())) {
        m_mediaObj->step(ML_MediaObject::kOwnClock);
        // The status is asked again after the step, so that a step which settles it costs no
        // sleep.
        if (status() == kNotReady)
            OS_sleep(kPollMilliseconds);
    }
    return status();
}

OS_Status CL_Client::init(void* window)
{
    m_frameRate = kDefaultFrameRate;
    // A repeated init starts from nothing. The flag m_initialised stays false until the build has
    // succeeded, and a build that fails halfway is released again.
    releaseScene();
    const OS_Status status = OS_guarded([&] { return buildScene(window); });
    if (status != kOk)
        releaseScene();
    m_initialised = status == kOk;
    return status;
}

OS_Status CL_Client::buildScene(void* window)
{
    m_renderer = std::make_unique<RE_Renderer>();
    OS_TRY(loadDisplay(window));
    OS_TRY(loadSound(window));
    OS_TRY(m_renderer->init());
    // A size set before init was only stored, and reaches the renderer here. There is no scene yet
    // to invalidate.
    if (!resizeFrame())
        return kInternalError;

    m_scene = std::make_unique<AV_Scene>(*m_renderer, m_mediaObj, this);
    m_scene->setTextureFiltering(m_configuration.textureFiltering);
    m_scene->setShowStatistics(m_configuration.showStatistics);
    // Likewise for a matrix that setMatrix stored while there was no graphic renderer.
    applyDisplayMatrix();
    m_event = std::make_unique<AV_Event>();
    return m_scene->init();
}

// QuickDraw comes before SDL, and DirectDraw is taken when neither is configured. If the choice
// fails and directDrawOnly is off, QuickDraw is tried in the opposite mode: a failed "fast" is
// followed by "secure", and a failed SDLVideo, which has set m_fastMode to false, by "fast".
OS_Status CL_Client::loadDisplay(void* window)
{
    const char* name = "DirectDraw";
    const char* option = "none";
    if (m_configuration.quickDraw) {
        m_fastMode = m_configuration.fastQuickDraw;
        name = "QuickDraw";
        option = quickDrawOption(m_fastMode);
        // QuickDraw is loaded without the host's window, here and in both fallbacks.
        window = nullptr;
    } else if (m_configuration.sdl) {
        m_fastMode = false;
        name = "SDLVideo";
    }
    if (m_renderer->loadGraphicRenderer(name, option, window))
        return kOk;

    if (m_configuration.directDrawOnly) {
        OS_LOG_ERROR("CL_Client::init", "Unable to create a graphic renderer with directdraw");
        return kInternalError;
    }
    OS_LOG_WARNING("CL_Client::init",
                   "Unable to create a graphic renderer with option %s, trying with other mode", option);
    m_fastMode = !m_fastMode;
    return m_renderer->loadGraphicRenderer(name, quickDrawOption(m_fastMode), nullptr) ? kOk : kInternalError;
}

OS_Status CL_Client::loadSound(void* window)
{
    // A sound handle from the host outranks the configuration, and is then passed in place of the
    // window.
    const char* name = m_soundHandle                 ? "RealSound"
                       : m_configuration.directSound ? "DirectSound"
                       : m_configuration.sdl         ? "SDLAudio"
                                                     : "QTSound";
    return m_renderer->loadSoundRenderer(name, m_soundHandle ? m_soundHandle : window) ? kOk : kInternalError;
}

void CL_Client::releaseScene()
{
    m_initialised = false;
    // The scene was built on a reference to the renderer, so it goes first. m_event goes with it,
    // which is why a test of m_scene also covers m_event elsewhere.
    m_scene.reset();
    m_event.reset();
    if (m_renderer)
        m_renderer->release();
    m_renderer.reset();
}

void CL_Client::close()
{
    // The scene holds the root too, so it is released before the handle. Properties, window size,
    // matrix and sound handle survive for the next open.
    releaseScene();
    m_mediaObj.reset();
}

// Unlike close, this keeps the renderer, the scene and m_initialised. Afterwards play fails with
// kInternalError, while idle with a time returns kOk and draws nothing.
void CL_Client::dropMedia()
{
    OS_ASSERT_TEXT(m_mediaObj, "m_mediaObj != NULL");
    // The scene shares the root, and must let go of it too. Stopped and emptied, it draws nothing.
    if (m_scene) {
        std::ignore = m_scene->stop();
        std::ignore = m_scene->destroy();
    }
    m_mediaObj.reset();
}

OS_Status CL_Client::play(double time)
{
    if (!m_initialised || !m_mediaObj)
        return kInternalError;
    m_paused = false;
    // Nothing clears this again, so from the first play on resetClip has no effect.
    m_hasPlayed = true;

    // The host learns through isReady whether the media did start.
    std::ignore = startMedia(time, false);
    std::ignore = m_scene->start(time);
    return kOk;
}

// Starts the media alone. The scene stays stopped and m_paused stays set until play, which finds
// the media started and does not start them again. Paused at 10, a call with 9.9 forgets the stop,
// and one with 10 resumes from it.
OS_Status CL_Client::playFrom(double time, bool noWait)
{
    // A host that waits for the buffers itself seeks this way, and a target shortly before the pause would
    // otherwise go on with the scene as it stands there.
    if (m_paused && m_mediaObj && !m_mediaObj->isStarted() && time != m_pausedAt)
        m_mediaObj->forgetStop();
    return startMedia(time, noWait);
}

OS_Status CL_Client::startMedia(double time, bool noWait)
{
    if (!m_mediaObj)
        return kInternalError;
    // Media that already run are left alone, whatever the time asked for.
    if (m_mediaObj->isStarted())
        return kOk;
    m_mediaObj->play(time, kOpenEnd, 1.0f, false);
    m_mediaObj->start();
    // The host then steps with idle and asks isReady itself.
    if (noWait)
        return kOk;
    m_mediaObj->step(ML_MediaObject::kOwnClock);
    // No interrupt watch is passed, so this wait lasts until the play status settles.
    return waitFor(&ML_MediaObject::getPlayStatus);
}

// Paused at 10 after a play from 5, seek(10) returns at once, while seek(5) goes on to
// seekWhilePaused.
OS_Status CL_Client::seek(double time)
{
    // Paused, the media stand at the time shown, and the play start is where the last play began, to which a
    // seek back is a seek all the same.
    if (m_mediaObj && (m_paused ? m_mediaObj->getMediaTime() : m_mediaObj->getPlayStart()) == time)
        return kOk;
    return m_paused && m_initialised && m_mediaObj ? seekWhilePaused(time) : startMedia(time, false);
}

/// The media preroll at the new time, the scene draws that time's frame once, and both stop again there:
/// the window holds the frame and the media time stays at the target until play.
OS_Status CL_Client::seekWhilePaused(double time)
{
    // Usually this returns at once. It matters when playFrom has started the media during the
    // pause: startMedia would take them as running and not move them.
    std::ignore = pause(time);
    // A target shortly before the time of the pause is a seek all the same: the scene is built there.
    m_mediaObj->forgetStop();
    OS_Status status = startMedia(time, false);
    if (status == kOk) {
        std::ignore = m_scene->start(time);
        status = idle(time, nullptr);
        std::ignore = m_scene->stop();
        m_mediaObj->stop();
    }
    // This also runs after a failed start, so that the media stand at the target either way.
    m_mediaObj->play(time, kOpenEnd, 0.0f, false);
    return status;
}

OS_Status CL_Client::pause(double time)
{
    if (!m_initialised)
        return kInternalError;
    // A seek or playFrom during a pause has started the media again, and those must stop too.
    if (m_paused && !(m_mediaObj && m_mediaObj->isStarted()))
        return kOk;

    std::ignore = m_scene->stop();
    if (RE_SoundRenderer* sound = m_renderer ? m_renderer->getSoundRenderer() : nullptr)
        sound->stoppedSounds().pausedAt(time);
    if (m_mediaObj) {
        m_mediaObj->stop();
        m_mediaObj->play(time, kOpenEnd, 0.0f, false);
    }
    m_paused = true;
    // playFrom compares its target with this. A second pause while everything is stopped returns
    // earlier and leaves it unchanged.
    m_pausedAt = time;
    return kOk;
}

OS_Status CL_Client::idle(double time, double* mediaTime)
{
    // Having nothing to draw is no error here, so a host may go on calling between presentations.
    if (!m_initialised || !m_mediaObj)
        return kOk;

    // A negative time leaves the timing to the media's own clock.
    m_mediaObj->step(time < 0.0 ? ML_MediaObject::kOwnClock : time);
    const double now = m_mediaObj->getMediaTime();
    if (mediaTime)
        *mediaTime = now;

    // The scene is drawn at the time the media report after the step, which need not be the time
    // the host passed. If rendering fails, nothing is presented.
    OS_Status status = m_scene->render(*m_renderer, now);
    if (status == kOk)
        status = idle();
    if (status != kOk)
        OS_LOG_WARNING("Ostrel", "CL_Client::idle: ERROR");
    return status;
}

OS_Status CL_Client::idle()
{
    if (!m_initialised || !graphics())
        return kInternalError;

    // With direct blit active there is no frame to flush, only the overlay to refresh.
    if (m_scene->isDirectBlitActive()) {
        graphics()->refreshOverlay();
    } else if (!graphics()->flushFrame(false)) {
        // A failed flush still ends in kOk. Only QuickDraw in fast mode reacts to it, by changing
        // to secure mode.
        OS_LOG_WARNING("CL_Client::idle", "ERROR during flush! (fastMode=%d)", m_fastMode);
        if (m_fastMode && m_configuration.quickDraw)
            fallBackToSecureMode();
    }
    return kOk;
}

void CL_Client::fallBackToSecureMode()
{
    // Cleared before the load, so that a further flush error does not lead here again unless a new
    // init selects fast mode.
    m_fastMode = false;
    if (!m_renderer->loadGraphicRenderer("QuickDraw", "secure", nullptr) || !graphics()->init()
        || !resizeFrame())
        return;
    // The newly loaded graphic renderer knows nothing of the earlier settings, so size,
    // translation, scale and matrix are given to it again.
    applyDisplayMatrix();
    graphics()->setDisplayMatrix(m_displayMatrix);
}

OS_Status CL_Client::sendMouseEvent(uint32_t type, int32_t x, int32_t y, uint32_t button)
{
    // The type is checked before it is cast to the event's enumeration.
    if (!m_scene || !OS_ASSERT_TEXT(type <= kMousePress && button <= kLastMouseButton, "0"))
        return kInternalError;
    m_event->setMouse(static_cast<AV_Event::Type>(type), x, y, static_cast<int>(button), 0.0);
    return m_scene->processEvent(*m_event);
}

OS_Status CL_Client::sendKeyEvent(bool pressed, uint32_t key)
{
    // These four keys are answered before the scene is looked at: they return kOk even without
    // one, and are not passed to it.
    switch (key) {
    case '+':
    case '-':
    case '0': changeFrameRate(key); return kOk;
    case 'q': return kOk;
    default: break;
    }
    if (!m_scene)
        return kInternalError;
    m_event->setKey(pressed ? AV_Event::Type::kKeyDown : AV_Event::Type::kKeyUp, key, 0.0);
    return m_scene->processEvent(*m_event);
}

// '0' sets -1, and from there either other key returns to 25. Otherwise the keys count by one: 25
// becomes 26 with '+', and 1 becomes 0 with '-', after which the next '+' or '-' gives 25 again.
void CL_Client::changeFrameRate(uint32_t key)
{
    if (key == '0')
        m_frameRate = -1;
    else if (m_frameRate <= 0)
        m_frameRate = kDefaultFrameRate;
    else
        m_frameRate = static_cast<int16_t>(m_frameRate + (key == '+' ? 1 : -1));
    OS_LOG_WARNING(nullptr, "m_frameRate == %d", m_frameRate);
}

void CL_Client::setVolume(int16_t volume)
{
    if (!m_initialised)
        return;
    // The volume reaches the scene as an event, as a fraction of CL_FULL_VOLUME: half of that is
    // 0.5. Before init it is dropped, not stored.
    m_event->setVolume(AV_Event::Type::kVolume, static_cast<float>(volume) * (1.0f / CL_FULL_VOLUME));
    std::ignore = m_scene->processEvent(*m_event);
}

void CL_Client::setWindowSize(uint32_t width, uint32_t height)
{
    m_windowSize = {width, height};
    if (m_initialised)
        resizeFrame();
}

bool CL_Client::resizeFrame()
{
    if (m_scene)
        m_scene->invalidate();
    return graphics()
           && graphics()->resize(UT_saturate<int>(m_windowSize.width), UT_saturate<int>(m_windowSize.height));
}

bool CL_Client::setTranslationAndScale(int32_t x, int32_t y, float scaleX, float scaleY)
{
    if (graphics())
        return graphics()->setDisplayTransform(x, y, scaleX, scaleY);
    // These values are not stored, so the host has to repeat the call once there is a renderer.
    OS_LOG_WARNING(nullptr, "Set translation and scale called when renderer is not created");
    return false;
}

void CL_Client::setMatrix(std::span<const float, 9> matrix)
{
    std::ranges::copy(matrix, m_displayMatrix.begin());
    if (graphics())
        graphics()->setDisplayMatrix(matrix);
    else
        OS_LOG_WARNING(nullptr, "SetMatrix called when renderer is not created");
}

void CL_Client::applyDisplayMatrix()
{
    // Elements 6 and 7 hold the translation, 0 and 4 the scale. {2, 0, 0, 0, 3, 0, 10, 20, 1}
    // moves by (10, 20) and scales by 2 and 3.
    const std::array<float, 9>& matrix = m_displayMatrix;
    setTranslationAndScale(UT_saturate<int32_t>(matrix[6]), UT_saturate<int32_t>(matrix[7]), matrix[0],
                           matrix[4]);
}

void CL_Client::resetClip()
{
    if (!m_hasPlayed && graphics())
        graphics()->resetClip();
}

// A size that the scene declares wins, then the video's if neither side is zero. Failing both,
// media that need all channels give 0 x 0 and the rest 352 x 288.
CL_Client::Size CL_Client::getNaturalSize() const
{
    if (!m_mediaObj)
        return kDefaultSize;

    if (m_mediaObj->get<kPropertyHasSize>().value_or(false)) {
        const auto width = m_mediaObj->get<kPropertySceneWidth>();
        const auto height = m_mediaObj->get<kPropertySceneHeight>();
        if (width && height)
            return {*width, *height};
    }
    if (const auto video = m_mediaObj->get<kPropertyVideoSize>();
        video && video->width > 0 && video->height > 0)
        return {video->width, video->height};
    return m_mediaObj->get<kPropertyNeedsAllChannels>().value_or(false) ? Size{0, 0} : kDefaultSize;
}

const SG_Scene* CL_Client::getSceneGraph() const
{
    return m_scene ? m_scene->getSceneGraph() : nullptr;
}

// Ask for this anew at each use, because fallBackToSecureMode loads another graphic renderer.
RE_GraphicRenderer* CL_Client::graphics() const
{
    return m_renderer ? m_renderer->getGraphicRenderer() : nullptr;
}

// The host may leave any of these four callbacks null, and the call is then dropped.
void CL_Client::openURL(const char* url, const char* target)
{
    if (m_block.openURL)
        m_block.openURL(&m_block, url, target);
}

void CL_Client::reserved(void* first, void* second)
{
    if (m_block.reservedCallback)
        m_block.reservedCallback(&m_block, first, second);
}

void CL_Client::setDescription(const char* text)
{
    if (m_block.setDescription)
        m_block.setDescription(&m_block, text);
}

void CL_Client::setTitle(const char* text)
{
    if (m_block.setTitle)
        m_block.setTitle(&m_block, text);
}
