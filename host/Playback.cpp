#include "host/Playback.h"

#include "host/Advice.h"
#include "host/Failure.h"
#include "host/Link.h"
#include "host/PlayerLibrary.h"
#include "host/Settings.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <tuple>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr auto kFramePeriod = 16667us;
constexpr auto kPollPeriod = 20ms;
constexpr double kSeekSeconds = 5.0;
constexpr int kVolumeStep = 25;
constexpr uint32_t kFallbackWidth = 352;
constexpr uint32_t kFallbackHeight = 288;

/// A multiple of the step that misses the end only by rounding is not before it.
constexpr double kTimeTolerance = 1e-9;

/// How long a step waits at least for the player to show its time. A live source never does, since its
/// streams keep their own time.
constexpr auto kShortestStepWait = 100ms;

/// A signal may arrive on any thread of the process, the library's among them, so the flag is an atomic
/// that is free of locks, which a signal handler may set.
std::atomic<int> g_interrupted = 0;
static_assert(std::atomic<int>::is_always_lock_free);

/// The first signal ends the loop; a second one ends the process, should a server keep the player waiting.
void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = [](int signal) { g_interrupted = signal; };
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

/// As in ffplay, Q ends too; the scene never sees either key.
bool isQuitKey(SDLKey key)
{
    return key == SDLK_ESCAPE || key == SDLK_q;
}

Playback& playbackOf(CL_HostBlock* block)
{
    return *static_cast<Playback*>(block->hostData);
}

/// Keeps network streams and inlined scenes on the stepped time too.
ML_HostClock clockThatReads(double& time)
{
    return {.self = &time,
            .release = [](ML_HostClock*) {},
            .start = [](ML_HostClock*, double) { return kOk; },
            .stop = [](ML_HostClock*) { return kOk; },
            .getTime = [](ML_HostClock* clock) { return *static_cast<double*>(clock->self); }};
}

std::string describePastTheEnd(double start, double duration)
{
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), "--start %g is past the end at %.3g s; nothing to play", start,
                  duration);
    return text.data();
}

} // namespace

Playback::Playback(Options& options) : m_options(options), m_window(options.headless), m_time(options.start)
{
    catchInterrupts();
    loadPlayerLibrary(options);
    m_player = makePlayer();
}

Playback::PlayerBlock::~PlayerBlock()
{
    if (client)
        std::ignore = destroy(this);
}

Playback::Player Playback::makePlayer()
{
    auto player = std::make_unique<PlayerBlock>();
    player->hostData = this;
    player->mode = m_options.mode;
    // A presentation that is opening or closing has no say.
    player->setTitle = [](CL_HostBlock* block, const char* text) {
        if (text && *text && block == playbackOf(block).m_player.get())
            playbackOf(block).m_window.setTitle(text);
    };
    player->openURL = [](CL_HostBlock* block, const char* url, const char* target) {
        if (block == playbackOf(block).m_player.get())
            playbackOf(block).takeLink(url ? url : "", target);
    };
    setUpPlayer(*player);
    check(player->create(player.get()));
    return player;
}

int Playback::getInterruption()
{
    return g_interrupted;
}

Playback::~Playback()
{
    m_player.reset(); // before the window that it draws in
}

void Playback::run()
{
    open();
    startAt(m_options.start);
    for (handleEvents(); !m_ended; handleEvents()) {
        if (m_paused)
            std::this_thread::sleep_for(kPollPeriod);
        else if (m_options.step)
            drawNextStep();
        else
            drawInRealTime();
        showPosition();
        if (m_link && !m_ended)
            followLink();
    }
    sayUndecodableStreams(true);
    refuseAFullScene(true);
}

void Playback::open()
{
    // A file whose first bytes say another kind than its name would be refused by a reader of that kind,
    // with words about its contents that do not say what is wrong.
    if (const auto file = localFile(m_options.source)) {
        if (std::string misnamed = explainMisnamedFile(*file); !misnamed.empty())
            throw Failure(misnamed);
        // The player would refuse a picture of a format that it does not show with a line of its own first.
        if (std::string picture = explainPicture(*file); !picture.empty())
            throw Failure(picture);
    }
    check(openPresentation(*m_player, m_options.source));
    if (m_duration > 0.0 && m_options.start >= m_duration)
        throw Failure(describePastTheEnd(m_options.start, m_duration));
    show();

    if (m_options.framesFile) {
        m_frames.reset(std::fopen(m_options.framesFile->c_str(), "wbe"));
        if (!m_frames)
            throw Failure("cannot write " + *m_options.framesFile + ": " + std::strerror(errno));
    }
}

OS_Status Playback::openPresentation(CL_HostBlock& player, const std::string& source)
{
    for (const auto& [key, value] : m_options.properties)
        if (Settings::isProperty(key))
            check(player.setProperty(&player, key.c_str(), value.c_str()));
    if (m_options.step) {
        m_stepClock = clockThatReads(m_time);
        player.setClock(&player, &m_stepClock);
    }
    if (const OS_Status status = player.open(&player, source.c_str()); status != kOk)
        return status;

    m_duration = player.getDuration(&player);
    m_end = m_options.until.value_or(m_duration > 0.0 ? m_duration : std::numeric_limits<double>::infinity());
    return kOk;
}

/// Opens the window at the presentation's size, and the presentation's scene in it.
void Playback::show()
{
    uint32_t width = 0;
    uint32_t height = 0;
    m_player->getNaturalSize(m_player.get(), &width, &height);
    if (width == 0 || height == 0) {
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    m_window.open(width, height);
    const std::string shown = shownSource(m_options.source);
    m_window.setTitle(shown.substr(shown.rfind('/') + 1));
    check(m_player->setWindowSize(m_player.get(), width, height));
    check(m_player->init(m_player.get(), 0, 0, m_window.getHandle()));
}

/// A link that lumisto-play can follow waits for the call that made it to return; any other is said once.
/// Of several links in one call, the first that it can follow is taken.
void Playback::takeLink(const char* url, const char* target)
{
    if (m_link)
        return;
    if (auto source = resolveLink(url, target, m_options.source))
        m_link = Link{url, std::move(*source)};
    else
        m_terminal.printLineOnce(std::string("The scene links to ") + url);
}

/// The linked presentation replaces the one playing as a fresh start would: it begins at 0, in a window of
/// its own size, with the sound and the keys to itself. One that cannot be opened leaves the one playing as
/// it was, with the line that any other link gets.
void Playback::followLink()
{
    const Link link = *std::exchange(m_link, std::nullopt);
    // A scene that loads itself again starts afresh, but the run goes on: --until counts what it has shown.
    const bool reloads = link.source == m_options.source;
    // At least a frame, so that a scene that loads itself in its first frame cannot hold the run at 0.
    const double frame = m_options.step.value_or(std::chrono::duration<double>(kFramePeriod).count());
    const double shown =
        std::max(m_options.step ? static_cast<double>(m_stepCount) * frame : m_time - m_origin, frame);
    Player next = makePlayer();
    const double time = std::exchange(m_time, 0.0);
    const double duration = m_duration;
    const double end = m_end;
    sayUndecodableStreams(true);
    namePresentation(link.source);
    if (openPresentation(*next, link.source) != kOk) {
        std::ignore = takeUndecodableStreams(true);
        namePresentation(m_options.source);
        std::tie(m_time, m_duration, m_end) = std::tuple(time, duration, end);
        if (!g_interrupted)
            m_terminal.printLineOnce("The scene links to " + link.text);
        return;
    }

    m_player = std::move(next); // ends the presentation that linked
    if (reloads) {
        m_terminal.printLineOnce("The scene loads itself again");
        m_end = end - shown;
    }
    m_options.source = link.source;
    m_isFirstFrame = true;
    m_heldKeys.clear();
    m_heldEvents.clear();
    show();
    startAt(0.0);
}

void Playback::startAt(double time)
{
    m_time = m_origin = time;
    m_stepCount = 0;
    m_paused = false;
    m_volumeIsDue = m_volume != CL_FULL_VOLUME;

    // play would wait for the buffers itself, but deaf to the user.
    check(m_player->playFrom(m_player.get(), time, true));
    waitUntilReady();
    if (!m_ended)
        check(m_player->play(m_player.get(), time));
}

void Playback::waitUntilReady()
{
    OS_Status status = kOk;
    for (bool first = true; !m_player->isReady(m_player.get(), &status); first = false) {
        if (!first) {
            m_terminal.showStatus("buffering");
            std::this_thread::sleep_for(kPollPeriod);
        }
        m_window.repaint();
        m_lastIdle = Clock::now();
        check(m_player->idle(m_player.get(), CL_OWN_CLOCK, nullptr));

        // Whatever else the user does meanwhile, such as seeking on, waits until the player is ready.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            m_ended |=
                event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && isQuitKey(event.key.keysym.sym));
            m_heldEvents.push_back(event);
        }
        m_ended |= g_interrupted != 0;
        if (m_ended)
            return;
    }
    checkPlaying(status);
}

/// The end of a presentation that has no duration of its own, such as a live one, comes as a status.
void Playback::checkPlaying(OS_Status status)
{
    if (status == kEndOfStream)
        m_ended = true;
    else
        check(status);
}

void Playback::drawInRealTime()
{
    std::this_thread::sleep_until(m_lastIdle + kFramePeriod);
    m_lastIdle = Clock::now();
    check(m_player->idle(m_player.get(), CL_OWN_CLOCK, &m_time));
    finishFrame();

    if (OS_Status status = kOk; m_player->isReady(m_player.get(), &status))
        checkPlaying(status);
    m_ended |= m_time >= m_end;
}

void Playback::drawNextStep()
{
    const double time = m_origin + static_cast<double>(m_stepCount++) * *m_options.step;
    m_ended |= time >= m_end - kTimeTolerance;
    if (!m_ended)
        waitUntilReady();
    if (m_ended)
        return;

    // The player takes the time at once. One that has not shown it yet is asked again in a new millisecond,
    // which it reads as a step begins, so a step that took longer waits for nothing.
    m_time = time;
    const auto stepLength = std::chrono::duration<double>(*m_options.step);
    const auto giveUp = Clock::now()
                        + std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(stepLength),
                                                    kShortestStepWait);
    double drawn = -1.0;
    for (bool again = false; drawn != time && !g_interrupted && m_lastIdle < giveUp; again = true) {
        if (again)
            std::this_thread::sleep_until(std::chrono::floor<std::chrono::milliseconds>(m_lastIdle) + 1ms);
        m_lastIdle = Clock::now();
        check(m_player->idle(m_player.get(), time, &drawn));
        OS_Status status = kOk;
        if (m_player->isReady(m_player.get(), &status))
            checkPlaying(status);
        else
            waitUntilReady(); // A server that sends in real time holds up each step until its data has come.
        if (m_ended)
            return;
    }
    finishFrame();
}

void Playback::finishFrame()
{
    const bool isFirstFrame = std::exchange(m_isFirstFrame, false);
    if (isFirstFrame)
        refuseAnEmptyScene();
    refuseAFullScene(isFirstFrame);
    sayUndecodableStreams(false);

    if (m_frames && !m_window.writePixels(m_frames.get()))
        throw Failure("cannot write " + *m_options.framesFile + ": " + std::strerror(errno));

    // Only sounds that are playing take a volume, and they start with a frame.
    if (std::exchange(m_volumeIsDue, false))
        check(m_player->setVolume(m_player.get(), static_cast<int16_t>(m_volume)));
}

/// A stream that the scene opens as it plays and that cannot be decoded leaves the rest playing, as
/// ffplay does, with one line for it.
void Playback::sayUndecodableStreams(bool flush)
{
    for (const UndecodableStream& stream : takeUndecodableStreams(flush)) {
        m_terminal.showStatus("");
        std::fprintf(stderr, "lumisto-play: %s: stream %u is left out: %s\n",
                     shownSource(m_options.source).c_str(), stream.esId, explainUndecodable(stream).c_str());
    }
}

void Playback::showPosition()
{
    std::string text = Terminal::formatTime(m_time);
    if (m_duration > 0.0)
        text += " / " + Terminal::formatTime(m_duration);
    if (m_paused)
        text += "  paused";
    else if (!m_player->isReady(m_player.get(), nullptr) || m_player->isFrozen(m_player.get()))
        text += "  buffering";
    m_terminal.showStatus(text);
}

void Playback::handleEvents()
{
    m_ended |= g_interrupted != 0;
    for (const SDL_Event& event : std::exchange(m_heldEvents, {})) {
        if (!m_ended)
            handleEvent(event);
    }
    SDL_Event event;
    while (!m_ended && m_heldEvents.empty() && SDL_PollEvent(&event))
        handleEvent(event);
}

void Playback::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: m_ended = true; break;
    case SDL_VIDEOEXPOSE: m_window.repaint(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(event.key); break;
    case SDL_MOUSEMOTION:
        sendMouse(event.motion.state != 0 ? kMouseDrag : kMouseMove, event.motion.x, event.motion.y, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button > SDL_BUTTON_RIGHT) // the wheel
            break;
        sendMouse(event.type == SDL_MOUSEBUTTONDOWN ? kMousePress : kMouseRelease, event.button.x,
                  event.button.y, event.button.button - SDL_BUTTON_LEFT);
        // A route passes one value a frame, so a quick click needs a frame between its halves.
        if (!m_paused && !m_options.step)
            drawInRealTime();
        break;
    default: break;
    }
}

void Playback::sendMouse(CL_MouseEvent type, int x, int y, uint32_t button)
{
    // Input that the scene cannot take is no reason to stop playing.
    std::ignore = m_player->sendMouseEvent(m_player.get(), type, x, y, button, 0, 0);
}

void Playback::handleKey(const SDL_KeyboardEvent& event)
{
    const bool pressed = event.type == SDL_KEYDOWN;
    if (pressed) {
        switch (event.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_q: m_ended = true; return;
        case SDLK_SPACE: return togglePause();
        case SDLK_LEFT: return seekBy(-kSeekSeconds);
        case SDLK_RIGHT: return seekBy(kSeekSeconds);
        case SDLK_UP: return changeVolume(kVolumeStep);
        case SDLK_DOWN: return changeVolume(-kVolumeStep);
        default: m_heldKeys[event.keysym.sym] = event.keysym.unicode;
        }
    }
    if (const uint32_t character = m_heldKeys[event.keysym.sym]; character != 0)
        std::ignore = m_player->sendKeyEvent(m_player.get(), pressed, character, 0, 0);
}

void Playback::togglePause()
{
    if (m_paused)
        return startAt(m_time);
    check(m_player->pause(m_player.get(), m_time));
    m_paused = true;
}

void Playback::seekBy(double seconds)
{
    const double target = std::max(m_time + seconds, 0.0);
    m_ended |= target >= m_end;
    if (m_ended)
        return;

    // Paused where it stands, the player takes a start elsewhere for a seek, so that the scene is built at
    // the target even when that is shortly before.
    const bool wasPaused = m_paused;
    check(m_player->pause(m_player.get(), m_time));
    startAt(target);
    if (wasPaused && !m_ended) {
        check(m_player->idle(m_player.get(), CL_OWN_CLOCK, nullptr)); // show where it has landed
        togglePause();
    }
}

void Playback::changeVolume(int change)
{
    m_volume = std::clamp(m_volume + change, 0, CL_FULL_VOLUME);
    m_volumeIsDue = true;
}
