/*
 * Plays the host of the client library through a single CL_HostBlock and lets a test decide when
 * time passes. Starting opens a source, sizes the SDL window, initialises and plays; after that
 * each step moves the clock, calls the idle entry and leaves the new frame in the window, where
 * pixel() and frame() read it. m_time is both the time of the last step and what the host clock
 * answers, so it is set before the library is called with a new time.
 */
#include "tests/support/player/Player.h"

#include "general/os/OS_Config.h"
#include "general/util/UT_Numbers.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace {

void check(OS_Status status, const char* entry)
{
    if (status != kOk)
        throw std::runtime_error(std::string(entry) + ": " + OS_getErrorString(status) + "\n" + readLog());
}

// The callbacks are plain function pointers and can capture nothing, so the block carries the
// Player in hostData.
Player& playerOf(CL_HostBlock* block)
{
    return *static_cast<Player*>(block->hostData);
}

// The surface belongs to SDL and a resize can replace it, so it is asked for at each use. There is
// none before the first resize().
const SDL_Surface& screen()
{
    const SDL_Surface* surface = SDL_GetVideoSurface();
    if (!surface)
        throw std::runtime_error("there is no window");
    return *surface;
}

} // namespace

Player::Player(Clock clock)
    : m_hostClock{.self = &m_time,
                  .release = [](ML_HostClock*) {},
                  .start = [](ML_HostClock*, double) { return kOk; },
                  .stop = [](ML_HostClock*) { return kOk; },
                  .getTime = [](ML_HostClock* self) { return *static_cast<double*>(self->self); }},
      m_block{.version = CL_INTERFACE_VERSION, .hostData = this, .mode = kModeSDL}
{
    if (clock == Clock::kManual)
        m_manualClock.emplace();
    // A value that is already set stays, so a test can choose the threaded decoder before it makes
    // the Player.
    if (!OS_getConfig("media.threadedDecoder"))
        m_unthreaded.emplace("media.threadedDecoder", "false");

    // A missing target is kept apart from an empty one: null becomes nullopt.
    m_block.openURL = [](CL_HostBlock* block, const char* url, const char* target) {
        playerOf(block).links.push_back({url, target ? std::optional<std::string>(target) : std::nullopt});
    };
    m_block.setTitle = [](CL_HostBlock* block, const char* text) { playerOf(block).title = text; };
    m_block.setDescription = [](CL_HostBlock* block, const char* text) {
        playerOf(block).description = text;
    };
    // Setup fills in the block's entries, so no call() can come before it.
    check(CL_Client_Setup(&m_block), "setup");
    check(call(&CL_HostBlock::create), "create");
    call(&CL_HostBlock::setClock, &m_hostClock);
}

Player::~Player()
{
    // A destructor must not throw, so the result is dropped. SDL goes last because the client
    // still has its window until then.
    std::ignore = call(&CL_HostBlock::destroy);
    SDL_Quit();
}

void Player::start(const std::string& urlOrPath, double time)
{
    check(call(&CL_HostBlock::open, urlOrPath.c_str()), "open");
    startOpened(time);
}

void Player::startOpened(double time)
{
    uint32_t width = 0;
    uint32_t height = 0;
    call(&CL_HostBlock::getNaturalSize, &width, &height);
    // A presentation without a size leaves 0 here, which SDL would take as the size of the current
    // video mode.
    resize(std::max(width, 1u), std::max(height, 1u));
    check(call(&CL_HostBlock::init, 0u, 0u, nullptr), "init");
    play(time);
}

void Player::showScene(std::string_view text)
{
    const bool hasConfiguration = text.find("BIFSConfig") != std::string_view::npos;
    std::string file = hasConfiguration
                           ? ""
                           : "BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 }\n";
    start(m_folder.write("scene.wrl", file.append(text)));
    step(0.0);
}

void Player::resize(uint32_t width, uint32_t height)
{
    // pixel() reads the surface as 32-bit words, so the depth is fixed here.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0
        || !SDL_SetVideoMode(static_cast<int>(width), static_cast<int>(height), 32, 0))
        throw std::runtime_error(SDL_GetError());
    check(call(&CL_HostBlock::setWindowSize, width, height), "setWindowSize");
}

void Player::play(double time)
{
    m_time = time;
    check(call(&CL_HostBlock::play, time), "play");
    OS_Status status = kOk;
    call(&CL_HostBlock::isReady, &status);
    check(status, "play status");
}

void Player::pause()
{
    check(call(&CL_HostBlock::pause, m_time), "pause");
}

// Media time is rounded to whole milliseconds for the manual clock: from 0 to 0.04 gives 40.5, cut
// to 40. Drawing the same time again still advances it by 1.
void Player::step(double time)
{
    // A session takes a new time only in a new millisecond.
    if (m_manualClock)
        m_manualClock->advance(std::max<uint64_t>(UT_saturate<uint32_t>((time - m_time) * 1000.0 + 0.5), 1));
    else
        OS_sleep(1);
    m_time = time;
    check(call(&CL_HostBlock::idle, time, nullptr), "idle");
}

double Player::stepOnItsClock()
{
    if (m_manualClock)
        m_manualClock->advance(static_cast<uint64_t>(kFrameDuration * 1000));
    else
        OS_sleep(static_cast<uint32_t>(kFrameDuration * 1000));
    check(call(&CL_HostBlock::idle, CL_OWN_CLOCK, &m_time), "idle");
    return m_time;
}

void Player::stepTo(double time)
{
    // The margin of a thousandth keeps rounding from adding a frame just short of the target. From
    // 0 to 0.1 the frames are 0.04, 0.08 and 0.1; a target that is not ahead gets a single frame.
    while (m_time + kFrameDuration * 1.001 < time)
        step();
    step(time);
}

void Player::mouse(CL_MouseEvent type, int x, int y)
{
    check(call(&CL_HostBlock::sendMouseEvent, type, x, y, 0u, 0u, 0u), "sendMouseEvent");
    step();
}

void Player::click(int x, int y)
{
    // Three inputs draw three frames, so a click moves the time on by 0.12 s.
    move(x, y);
    press(x, y);
    release(x, y);
}

void Player::type(char key)
{
    // Press and release go out before the one frame is drawn. The cast to uint8_t keeps a negative
    // char from becoming a huge key code.
    for (const uint32_t pressed : {1u, 0u})
        check(call(&CL_HostBlock::sendKeyEvent, pressed, static_cast<uint8_t>(key), 0u, 0u), "sendKeyEvent");
    step();
}

uint32_t Player::pixel(int x, int y) const
{
    const SDL_Surface& surface = screen();
    if (x < 0 || y < 0 || x >= surface.w || y >= surface.h)
        throw std::out_of_range("no such pixel");
    // The pitch counts bytes and may include padding, so a row is pitch / 4 words: with a pitch of
    // 1280, (160, 120) is word 38560. The mask drops the byte that holds no colour.
    return static_cast<const uint32_t*>(surface.pixels)[y * (surface.pitch / 4) + x] & 0xFFFFFF;
}

Picture Player::frame() const
{
    Picture picture(screen().w, screen().h);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<size_t>(y * picture.width + x)] = pixel(x, y);
    }
    return picture;
}
