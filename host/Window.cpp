/*
 * Sets up SDL and joins its one video surface to the player's window type. The constructor settles
 * the drivers, open makes the surface, and lendPixels wraps its memory in a handle whose callbacks
 * bring drawing and cursor changes back to SDL. The handle, repaint and writePixels all rely on
 * that surface, so open has to succeed before they are used.
 */
#include "host/Window.h"

#include "host/Failure.h"
#include "platform/display/PL_QuickDraw.h"

#include <SDL.h>

#include <bit>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kBytesPerPixel = 4;

/// The sound libraries print a page of complaints while SDL tries them in turn.
class MutedErrors {
public:
    MutedErrors()
    {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }

    ~MutedErrors()
    {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }

private:
    // Member initializers run before the constructor's body, so this copies the real standard
    // error before it is redirected.
    int m_saved = dup(STDERR_FILENO);
};

bool hasSoundDevice()
{
    // Lives until the function returns, so the shutdown of the sound subsystem is muted too.
    const MutedErrors muted;
    SDL_AudioSpec format{.freq = 44100,
                         .format = AUDIO_S16SYS,
                         .channels = 2,
                         .samples = 512,
                         .callback = [](void*, Uint8*, int) {}};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    const bool opened = SDL_OpenAudio(&format, nullptr) == 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return opened;
}

} // namespace

Window::Window(bool headless)
{
    // Left to itself, SDL would draw text art over the terminal when it finds no display.
    setenv("SDL_VIDEODRIVER", headless ? "dummy" : "x11", 0);
    if (headless)
        setenv("SDL_AUDIODRIVER", "dummy", 0);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            throw Failure(std::string("cannot open the display ") + display
                          + " that DISPLAY names; use --headless to play without one");
        throw Failure("there is no display to open a window on; use --headless to play without one");
    }

    // Headless mode has set the variable by now, and a user may have; in both cases the probe is
    // skipped.
    if (!std::getenv("SDL_AUDIODRIVER") && !hasSoundDevice()) {
        std::fputs("lumisto-play: no sound device; playing silently\n", stderr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
}

Window::~Window()
{
    SDL_FreeCursor(m_cursor);
    SDL_Quit();
}

void Window::open(uint32_t width, uint32_t height)
{
    // The SDL back-end ends SDL's video as the player closes, and the cursor with it; the window comes back.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        m_cursor = nullptr;
    // At four bytes a pixel, 16383 pixels make 65532 bytes, which fits in 16 bits; 16384 would
    // make 65536, which does not.
    constexpr uint32_t kLargestSide = 16383; // SDL keeps the length of a row in 16 bits
    if (width <= kLargestSide && height <= kLargestSide)
        m_surface = SDL_SetVideoMode(static_cast<int>(width), static_cast<int>(height), kBytesPerPixel * 8,
                                     SDL_SWSURFACE);
    if (!m_surface)
        throw Failure("cannot open a window of " + std::to_string(width) + " x " + std::to_string(height)
                      + " pixels");
    SDL_EnableUNICODE(1); // which starting SDL's video again turns off
    lendPixels();
}

// Run after every mode change, because the surface's address, size and pitch may differ. The
// callbacks hold this object's address, which stays right because a Window cannot be copied.
void Window::lendPixels()
{
    m_handle.emplace(
        PL_Pixels{static_cast<uint8_t*>(m_surface->pixels), m_surface->w, m_surface->h, m_surface->pitch});
    m_handle->onPresent = [this](const PL_Rect& area) {
        SDL_UpdateRect(m_surface, area.left, area.top, static_cast<Uint32>(area.width()),
                       static_cast<Uint32>(area.height()));
    };
    m_handle->onCursor = [this](const PL_Cursor& cursor) { showCursor(cursor); };
    PL_setPort(getHandle());
}

void Window::showCursor(const PL_Cursor& cursor)
{
    // SDL reads cursor rows as bytes with the leftmost pixel in the highest bit. Swapping to
    // big-endian puts a word's top byte first: 0x80000000 becomes 80 00 00 00, the leftmost pixel.
    // The rows are a copy, so the caller's cursor is unchanged.
    const auto toBytes = [](PL_Cursor::Plane rows) {
        for (uint32_t& row : rows)
            row = SDL_SwapBE32(row);
        return std::bit_cast<std::array<Uint8, sizeof rows>>(rows);
    };
    SDL_Cursor* made =
        SDL_CreateCursor(toBytes(cursor.data).data(), toBytes(cursor.mask).data(), PL_Cursor::kSize,
                         PL_Cursor::kSize, cursor.hotSpot.x, cursor.hotSpot.y);
    SDL_SetCursor(made);
    // The old cursor is freed only after the new one is set, so SDL is not left showing a freed
    // one.
    SDL_FreeCursor(std::exchange(m_cursor, made));
}

void Window::setTitle(const std::string& title)
{
    SDL_WM_SetCaption(title.c_str(), title.c_str());
}

void Window::repaint()
{
    // Four zeros mean the whole surface to SDL.
    SDL_UpdateRect(m_surface, 0, 0, 0, 0);
}

bool Window::writePixels(std::FILE* file) const
{
    const auto* row = static_cast<const uint8_t*>(m_surface->pixels);
    // The pitch may exceed the width times four, so rows are written one by one without their
    // padding.
    for (int y = 0; y < m_surface->h; ++y, row += m_surface->pitch) {
        if (std::fwrite(row, static_cast<size_t>(m_surface->w) * kBytesPerPixel, 1, file) != 1)
            return false;
    }
    // Flushing brings out write errors that buffering would hide, such as a full disk.
    return std::fflush(file) == 0;
}
