#include "player/renderer/sdl/RE_SDLGraphicRenderer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/RE_CursorImage.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace {

bool start(Uint32 subsystem)
{
    const bool started = RE_startSDL(subsystem);
    if (!started)
        OS_LOG_ERROR("SDL", "Couldn't initialize SDL: %s", SDL_GetError());
    return started;
}

SDL_Cursor* createCursor(const RE_CursorImage& image)
{
    const auto toBytes = [](const RE_CursorImage::Plane& rows) {
        std::array<uint8_t, sizeof rows> bytes{};
        for (size_t i = 0; i < rows.size(); ++i)
            UT_storeBigEndian(std::span(bytes).subspan(2 * i), rows[i]);
        return bytes;
    };
    return SDL_CreateCursor(toBytes(image.data).data(), toBytes(image.mask).data(), RE_CursorImage::kSize,
                            RE_CursorImage::kSize, image.hotSpot.x, image.hotSpot.y);
}

SDL_Surface* createFrameSurface(int width, int height)
{
    // SDL keeps a row's bytes in 16 bits and works out the whole size in an int.
    const int64_t pitch = int64_t{4} * width;
    if (height < 0 || !std::in_range<uint16_t>(pitch) || !std::in_range<int>(pitch * height))
        return nullptr;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}

bool takesPixelsAsTheyAre(const SDL_Surface& screen, const SDL_Surface& frame)
{
    const auto layoutOf = [](const SDL_PixelFormat& format) {
        return std::tuple(format.BitsPerPixel, format.Rmask, format.Gmask, format.Bmask, format.Amask);
    };
    const SDL_Rect& clip = screen.clip_rect;
    return !SDL_MUSTLOCK((&screen)) && layoutOf(*screen.format) == layoutOf(*frame.format) && clip.x == 0
           && clip.y == 0 && clip.w >= frame.w && clip.h >= frame.h;
}

/// Where there is nothing to convert or clip, memcpy takes half the time of SDL's own copying loop.
bool blit(SDL_Surface& frame, SDL_Surface& screen)
{
    if (!takesPixelsAsTheyAre(screen, frame))
        return SDL_BlitSurface(&frame, nullptr, &screen, nullptr) >= 0;

    const auto rowOf = [](const SDL_Surface& surface, int y) {
        return static_cast<uint8_t*>(surface.pixels) + ptrdiff_t{y} * surface.pitch;
    };
    for (int y = 0; y < frame.h && frame.w > 0; ++y)
        std::memcpy(rowOf(screen, y), rowOf(frame, y), static_cast<size_t>(frame.w) * sizeof(uint32_t));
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

void RE_SDLGraphicRenderer::close()
{
    setFrameBuffer({});
    m_surface.reset();
    m_handCursor.reset();
    m_arrowCursor.reset();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool RE_SDLGraphicRenderer::resize(int width, int height)
{
    std::unique_ptr<SDL_Surface, Deleter> surface(createFrameSurface(width, height));
    if (!surface) {
        OS_LOG_WARNING("SDL_VIDEO", "can not create SDL_SWSURFACE surface");
        return false;
    }
    m_surface.swap(surface);
    const size_t words = static_cast<size_t>(width) * static_cast<size_t>(height);
    return changeFrame({static_cast<uint32_t*>(m_surface->pixels), words}, width, height);
}

bool RE_SDLGraphicRenderer::flush(const RE_Rectangle& area)
{
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen)
        return false;
    if (area.left() < 0 || area.top() < 0 || area.right() <= area.left() || area.bottom() <= area.top())
        return true;

    if (!m_surface || !blit(*m_surface, *screen)) {
        OS_LOG_WARNING("SDL_VIDEO", "error in blit surface: %s", SDL_GetError());
        return false;
    }
    if (SDL_Flip(screen) < 0) {
        OS_LOG_WARNING("SDL_VIDEO", "error in swap buffer: %s", SDL_GetError());
        return false;
    }
    return true;
}

void RE_SDLGraphicRenderer::setCursor(bool hand)
{
    SDL_Cursor* cursor = (hand ? m_handCursor : m_arrowCursor).get();
    if (cursor && cursor != SDL_GetCursor())
        SDL_SetCursor(cursor);
}

void RE_SDLGraphicRenderer::refreshCursor()
{
    SDL_SetCursor(SDL_GetCursor());
}
