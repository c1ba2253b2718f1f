/*
 * Shows the player's frame in an SDL window. The frame is drawn in a software surface in memory,
 * and flush() copies it to the screen surface, which is asked of SDL anew on each call. The
 * identity of the screen that last received the frame decides whether a flush may copy just the
 * changed area. Decoded video can bypass the frame by locking the screen's pixels, which makes the
 * next flush copy everything again.
 */
#include "player/renderer/sdl/RE_SDLGraphicRenderer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_ConvertPixels.h"
#include "general/util/UT_MoveBytes.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/RE_CursorImage.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// Red, green, blue and alpha. The zero alpha mask means the frame has no per-pixel alpha, so SDL
// copies it without blending.
constexpr Uint32 kFrameMasks[] = {0xFF0000, 0x00FF00, 0x0000FF, 0};

bool start(Uint32 subsystem)
{
    const bool started = RE_startSDL(subsystem);
    if (!started)
        OS_LOG_ERROR("SDL", "Couldn't initialize SDL: %s", SDL_GetError());
    return started;
}

// SDL wants a cursor's rows as bytes with the leftmost pixel in the highest bit, so each 16-bit
// row is stored high byte first: 0x8001 becomes 80 01, the two outermost pixels.
SDL_Cursor* createCursor(const RE_CursorImage& image)
{
    const auto toBytes = [](const RE_CursorImage::Plane& rows) {
        std::array<uint8_t, sizeof rows> bytes{};
        for (size_t i = 0; i < rows.size(); ++i)
            UT_storeBigEndian(std::span(bytes).subspan(2 * i), rows[i]);
        return bytes;
    };
    // The temporary arrays live until the call returns, which is enough because SDL copies them.
    return SDL_CreateCursor(toBytes(image.data).data(), toBytes(image.mask).data(), RE_CursorImage::kSize,
                            RE_CursorImage::kSize, image.hotSpot.x, image.hotSpot.y);
}

SDL_Surface* createFrameSurface(int width, int height)
{
    // SDL keeps a row's bytes in 16 bits and works out the whole size in an int.
    const int64_t pitch = int64_t{4} * width;
    // The widest frame is 16383 pixels, with a pitch of 65532; 16384 would need 65536. A negative
    // width fails the same test, as its pitch is negative.
    if (height < 0 || !std::in_range<uint16_t>(pitch) || !std::in_range<int>(pitch * height))
        return nullptr;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, kFrameMasks[0], kFrameMasks[1],
                                kFrameMasks[2], kFrameMasks[3]);
}

/// Whether the surface lays its pixels out as the frame does: 32-bit words 0x..RRGGBB.
bool hasFrameLayout(const SDL_Surface& surface)
{
    const SDL_PixelFormat& format = *surface.format;
    return format.BitsPerPixel == 32 && format.Rmask == kFrameMasks[0] && format.Gmask == kFrameMasks[1]
           && format.Bmask == kFrameMasks[2];
}

// A plain copy bypasses SDL, so it must need no lock and no conversion, and the clip rectangle,
// which it would ignore, must cover the whole screen.
bool takesPixelsAsTheyAre(const SDL_Surface& screen)
{
    const SDL_Rect& clip = screen.clip_rect;
    return !SDL_MUSTLOCK((&screen)) && hasFrameLayout(screen) && screen.format->Amask == 0 && clip.x == 0
           && clip.y == 0 && clip.w == screen.w && clip.h == screen.h;
}

/// Copies `area`, which lies inside both surfaces. Where there is nothing to convert or clip, a plain copy
/// takes half the time of SDL's own copying loop.
bool blit(SDL_Surface& frame, SDL_Surface& screen, const RE_Rectangle& area)
{
    const int width = area.right() - area.left();
    if (!takesPixelsAsTheyAre(screen)) {
        SDL_Rect from{static_cast<Sint16>(area.left()), static_cast<Sint16>(area.top()),
                      static_cast<Uint16>(width), static_cast<Uint16>(area.bottom() - area.top())};
        // A separate copy, since SDL writes the clipped rectangle back into the destination one.
        SDL_Rect to = from;
        return SDL_BlitSurface(&frame, &from, &screen, &to) >= 0;
    }

    // Each surface steps by its own pitch, because the screen's rows may be longer than their
    // visible pixels.
    const auto at = [&area](const SDL_Surface& surface, int y) {
        return static_cast<uint8_t*>(surface.pixels) + ptrdiff_t{y} * surface.pitch
               + ptrdiff_t{area.left()} * ptrdiff_t{sizeof(uint32_t)};
    };
    for (int y = area.top(); y < area.bottom(); ++y)
        UT_moveBytes(at(screen, y), at(frame, y), static_cast<size_t>(width) * sizeof(uint32_t));
    return true;
}

} // namespace

void RE_SDLGraphicRenderer::Deleter::operator()(SDL_Surface* surface) const
{
    SDL_FreeSurface(surface);
}

void RE_SDLGraphicRenderer::Deleter::operator()(SDL_Cursor* cursor) const
{
    SDL_FreeCursor(cursor);
}

// Sound is optional: a failed audio start is logged and the renderer carries on, while video and
// both cursors are required. Both subsystems are tried before the video result is acted on.
bool RE_SDLGraphicRenderer::init()
{
    const bool hasVideo = start(SDL_INIT_VIDEO);
    start(SDL_INIT_AUDIO);
    if (!hasVideo)
        return false;
    m_handCursor.reset(createCursor(kHandCursor));
    m_arrowCursor.reset(createCursor(kArrowCursor));
    return m_handCursor && m_arrowCursor;
}

// The order matters. The screen is unlocked while SDL still has it, the frame buffer is let go
// before the surface that owns its pixels, and the cursors are freed before video is shut down.
void RE_SDLGraphicRenderer::close()
{
    unlockScreenPixels();
    m_screenPicture = 0;
    m_shownOn = {};
    setFrameBuffer({});
    m_surface.reset();
    m_handCursor.reset();
    m_arrowCursor.reset();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool RE_SDLGraphicRenderer::resize(int width, int height)
{
    // The new surface is made first, so a refused size leaves the old frame in use.
    std::unique_ptr<SDL_Surface, Deleter> surface(createFrameSurface(width, height));
    if (!surface) {
        OS_LOG_WARNING("SDL_VIDEO", "can not create SDL_SWSURFACE surface");
        return false;
    }
    // After the swap the local pointer owns the old surface, whose pixels therefore stay valid
    // until changeFrame() has returned.
    m_surface.swap(surface);
    m_shownOn = {};
    m_screenPicture = 0;
    const size_t words = static_cast<size_t>(width) * static_cast<size_t>(height);
    return changeFrame({static_cast<uint32_t*>(m_surface->pixels), words}, width, height);
}

bool RE_SDLGraphicRenderer::flush(const RE_Rectangle& area)
{
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen)
        return false;
    // An empty area, or one that starts outside the frame, counts as done and copies nothing.
    if (area.left() < 0 || area.top() < 0 || area.right() <= area.left() || area.bottom() <= area.top())
        return true;

    const RE_Rectangle shared = sharedArea(*screen);
    // An empty identity means that no screen is known to hold the frame. It has to be ruled out
    // first, since identityOf() also gives an empty one for double-buffered screens and the two
    // would compare equal.
    const bool shown = m_shownOn.surface && m_shownOn == identityOf(*screen);
    // Some areas count their right and bottom edges in, so one more column and row go with them.
    const RE_Rectangle grown(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
    // In a shared area of 640 by 480, a right edge of 20 becomes 21, and one of 640 becomes 641
    // and is cut back to 640. If the screen does not hold the frame yet, the given area is ignored
    // and everything shared is copied.
    const RE_Rectangle copied = shown ? shared.intersection(grown) : shared;
    if (shown && (copied.right() <= copied.left() || copied.bottom() <= copied.top()))
        return true;

    // Forgotten before the copy, so that after a failure the next flush starts over with the whole
    // frame. The picture number goes too, as the frame is about to overwrite that picture.
    m_shownOn = {};
    m_screenPicture = 0;
    if (!m_surface || !blit(*m_surface, *screen, copied)) {
        OS_LOG_WARNING("SDL_VIDEO", "error in blit surface: %s", SDL_GetError());
        return false;
    }
    // A part is updated by its rectangle; a full copy is shown with SDL_Flip, which also suits
    // double-buffered screens.
    if (copied != shared) {
        SDL_UpdateRect(screen, copied.left(), copied.top(),
                       static_cast<Uint32>(copied.right() - copied.left()),
                       static_cast<Uint32>(copied.bottom() - copied.top()));
    } else if (SDL_Flip(screen) < 0) {
        OS_LOG_WARNING("SDL_VIDEO", "error in swap buffer: %s", SDL_GetError());
        return false;
    }
    m_shownOn = identityOf(*screen);
    return true;
}

/// What both surfaces hold of the frame.
RE_Rectangle RE_SDLGraphicRenderer::sharedArea(const SDL_Surface& screen) const
{
    return {0, 0, std::min(getWidth(), screen.w), std::min(getHeight(), screen.h)};
}

/// Once the window shows the whole frame, a flush copies only the area it is given. A double-buffered
/// screen never qualifies, since its other buffer holds an older frame.
RE_SDLGraphicRenderer::ScreenIdentity RE_SDLGraphicRenderer::identityOf(const SDL_Surface& screen)
{
    if (screen.flags & SDL_DOUBLEBUF)
        return {};
    return {&screen, screen.pixels, screen.w, screen.h, screen.pitch};
}

/// The window's surface takes the decoded pictures straight when it has the frame's layout and room for it.
std::optional<RE_ScreenFormat> RE_SDLGraphicRenderer::hasDirectScreenAccess()
{
    // A screen that must be locked is acceptable here, unlike in takesPixelsAsTheyAre(), because
    // the pixels are reached through lockScreenPixels().
    const SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || !m_surface || !hasFrameLayout(*screen) || screen->w < getWidth() || screen->h < getHeight()
        || (screen->flags & SDL_DOUBLEBUF))
        return std::nullopt;
    return RE_ScreenFormat{static_cast<uint32_t>(UT_PixelFormat::kRGBA), 32};
}

// At most one lock is held: an earlier one is released first. An empty span means that there is no
// screen or that it could not be locked. Rows are getScreenPitch() bytes apart.
std::span<uint8_t> RE_SDLGraphicRenderer::lockScreenPixels()
{
    unlockScreenPixels();
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || !screen->pixels || SDL_LockSurface(screen) < 0)
        return {};
    m_locked = screen;
    // What the video writes is not the frame's: the next flush copies the whole frame again.
    m_shownOn = {};
    return {static_cast<uint8_t*>(screen->pixels),
            static_cast<size_t>(screen->pitch) * static_cast<size_t>(screen->h)};
}

void RE_SDLGraphicRenderer::unlockScreenPixels()
{
    // The member is cleared as it is read, so a second call does nothing.
    if (SDL_Surface* screen = std::exchange(m_locked, nullptr))
        SDL_UnlockSurface(screen);
}

int RE_SDLGraphicRenderer::getScreenPitch() const
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen ? screen->pitch : 0;
}

// The number noted last, as long as the screen is still the surface it was noted for; otherwise 0.
// A flush that copies resets it, and a double-buffered screen gives 0 because its identity is
// empty.
uint64_t RE_SDLGraphicRenderer::getScreenPicture() const
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && m_pictureOn.surface && identityOf(*screen) == m_pictureOn ? m_screenPicture : 0;
}

void RE_SDLGraphicRenderer::noteScreenPicture(uint64_t number)
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    m_screenPicture = screen ? number : 0;
    m_pictureOn = screen ? identityOf(*screen) : ScreenIdentity{};
}

void RE_SDLGraphicRenderer::refreshOverlay()
{
    if (SDL_Surface* screen = SDL_GetVideoSurface(); screen && SDL_Flip(screen) < 0)
        OS_LOG_WARNING("SDL_VIDEO", "error in swap buffer: %s", SDL_GetError());
}

void RE_SDLGraphicRenderer::setCursor(bool hand)
{
    SDL_Cursor* cursor = (hand ? m_handCursor : m_arrowCursor).get();
    // A cursor that is already set is left alone, which spares SDL a redraw on repeated calls.
    if (cursor && cursor != SDL_GetCursor())
        SDL_SetCursor(cursor);
}

void RE_SDLGraphicRenderer::refreshCursor()
{
    // Sets the current cursor again on purpose, without the comparison in setCursor(), to make SDL
    // draw it anew.
    SDL_SetCursor(SDL_GetCursor());
}
