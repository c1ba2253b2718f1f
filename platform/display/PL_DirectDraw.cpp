/*
 * Keeps DirectDraw surfaces in ordinary memory and shows them through a PL_Window. PL_DirectDraw
 * makes surfaces and clippers, and setCooperativeLevel must succeed before createSurface can. A
 * clipper gives the primary surface its window; blt and updateOverlay then turn screen rectangles
 * into window ones and draw there. After a blit, a fitting source lodges in the window, so
 * m_pixels, m_lodging and the window's own record of the lodger must change together. Failures to
 * inject come from PL_takeFailure.
 */
#include "platform/display/PL_DirectDraw.h"

#include "general/util/UT_ConvertPixels.h"
#include "general/util/UT_Numbers.h"
#include "platform/PL_Failures.h"

#include <cstring>
#include <tuple>

using enum PL_DDResult;

namespace {

constexpr auto kI420 = static_cast<uint32_t>(UT_PixelFormat::kI420);
constexpr int kPitchAlignment = 8; // pixels
constexpr int kWordSize = 4;       // bytes of a 32-bit pixel
// The smallest picture that the packed conversion writes.
constexpr int kSmallestConvertedWidth = 4;
constexpr int kSmallestConvertedHeight = 2;

// A surface copies this number when it is made or restored, and counts as lost while the two
// differ. PL_loseSurfaces therefore needs no list of surfaces.
unsigned g_generation = 0;

PL_DDResult injected(const char* operation)
{
    return static_cast<PL_DDResult>(PL_takeFailure(operation));
}

size_t memorySize(const PL_DDSurfaceDesc& description)
{
    // Two chroma planes of half the pitch and half the rows take as much as half the rows at full
    // pitch: pitch 8 and height 4 give 8 * (4 + 2) = 48 bytes.
    const int chromaRows = description.format.fourCC == kI420 ? (description.height + 1) / 2 : 0;
    return static_cast<size_t>(description.pitch) * static_cast<size_t>(description.height + chromaRows);
}

uint32_t swapRedAndBlue(uint32_t color)
{
    // 0x00112233 becomes 0x00332211; the top byte is dropped.
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

/// A pixel of the given depth as 0x00RRGGBB.
uint32_t widen(uint32_t pixel, int bitsPerPixel)
{
    uint32_t color = 0;
    const PL_Pixels source{reinterpret_cast<uint8_t*>(&pixel), 1, 1, sizeof pixel, bitsPerPixel};
    const PL_Pixels target{reinterpret_cast<uint8_t*>(&color), 1, 1, sizeof color};
    PL_stretchCopy(source, source.bounds(), target, target.bounds());
    return color;
}

} // namespace

PL_DisplayProfile& PL_displayProfile()
{
    static PL_DisplayProfile profile;
    return profile;
}

void PL_loseSurfaces()
{
    ++g_generation;
}

PL_DDResult PL_DDClipper::setWindow(PL_Window* window)
{
    const PL_DDResult result = injected("SetHWnd");
    if (result == kOk)
        m_window = window;
    return result;
}

PL_DDSurface::PL_DDSurface(const PL_DDSurfaceDesc& description)
    : m_description(description),
      m_memory(memorySize(description)),
      m_pixels(m_memory),
      m_generation(g_generation)
{}

PL_DDSurface::~PL_DDSurface()
{
    // The window must forget this surface before it is gone, or it would keep a lodger that no
    // longer exists.
    if (m_lodging)
        m_lodging->leave(*this);
}

PL_DDSurface& PL_DDSurface::operator=(PL_DDSurface&& other) noexcept
{
    if (this != &other) {
        // The window knows a lodger by its address, and m_pixels may point into the window, so
        // both surfaces go home before anything moves. Both spans are then set anew, because the
        // vectors behind them have changed.
        moveHome();
        other.moveHome();
        m_description = other.m_description;
        m_memory = std::move(other.m_memory);
        m_pixels = m_memory;
        other.m_pixels = other.m_memory;
        m_locked = std::exchange(other.m_locked, false);
        m_converted = std::move(other.m_converted);
        m_window = other.m_window;
        m_generation = other.m_generation;
    }
    return *this;
}

void PL_DDSurface::moveOut(bool copy)
{
    // Without the copy, m_memory still holds what it held before the surface lodged, since drawing
    // into a lodged surface reaches only the window.
    if (copy)
        std::memcpy(m_memory.data(), m_pixels.data(), m_memory.size());
    m_pixels = m_memory;
    m_lodging = nullptr;
}

void PL_DDSurface::moveHome()
{
    if (m_lodging) {
        // The window is told while m_lodging still points to it; moveOut then clears that pointer.
        m_lodging->leave(*this);
        moveOut(true);
    }
}

bool PL_DDSurface::isLodgedAt(const PL_Window& window, const PL_Rect& from, const PL_Rect& to) const
{
    // The closing comparison of addresses tells whether the surface lies at this very row and not
    // elsewhere in the same window.
    return m_lodging == &window && from == PL_Rect{0, 0, m_description.width, m_description.height}
           && to.left == 0 && to.width() == from.width() && to.height() == from.height() && to.top >= 0
           && m_pixels.data() == window.getPixels().row(to.top);
}

bool PL_DDSurface::canLodgeAt(const PL_Window& window, const PL_Rect& from, const PL_Rect& to) const
{
    // Rows without padding, so that the band holds no pixel of the window outside the surface and ends where
    // the window's pixels end.
    const PL_Pixels& pixels = window.getPixels();
    const int width = m_description.width;
    const int height = m_description.height;
    // A locked surface stays where it is because the caller still holds the span from lock. Both
    // pitches must be exactly four bytes times the width: 640 pixels need 2560. A surface 641
    // pixels wide gets rows of at least 648 pixels from createSurface and so cannot lodge.
    return !m_locked && m_generation == g_generation && m_description.format.fourCC == 0
           && m_description.format.bitsPerPixel == 32
           && !(m_description.caps & PL_DDSurfaceDesc::kPrimarySurface) && pixels.bitsPerPixel == 32
           && width == pixels.width && m_description.pitch == pixels.pitch
           && pixels.pitch == kWordSize * width && from == PL_Rect{0, 0, width, height} && to.left == 0
           && to.width() == width && to.height() == height && to.top >= 0 && to.bottom <= pixels.height;
}

PL_DDResult PL_DDSurface::check(const char* operation) const
{
    const PL_DDResult result = injected(operation);
    // An injected failure takes precedence over the loss.
    return result == kOk && m_generation != g_generation ? kSurfaceLost : result;
}

PL_DDResult PL_DDSurface::getPixelFormat(PL_DDPixelFormat& format) const
{
    format = m_description.format;
    return injected("GetPixelFormat");
}

PL_DDResult PL_DDSurface::getSurfaceDesc(PL_DDSurfaceDesc& description) const
{
    description = m_description;
    return injected("GetSurfaceDesc");
}

PL_DDResult PL_DDSurface::setClipper(const PL_DDClipper& clipper)
{
    const PL_DDResult result = injected("SetClipper");
    // Only the window pointer is taken over, so a later setWindow on the clipper does not reach
    // this surface.
    if (result == kOk)
        m_window = clipper.getWindow();
    return result;
}

PL_DDResult PL_DDSurface::restore()
{
    const PL_DDResult result = injected("Restore");
    if (result == kOk && m_generation != g_generation) {
        // Lost memory leaves the screen as it was.
        moveHome();
        m_generation = g_generation;
        // The bytes run 89, 178, 11 and so on, modulo 256. A caller that does not redraw after
        // restoring thus shows noise instead of its old picture. A surface that was not lost keeps
        // its pixels.
        std::ranges::generate(m_memory, [noise = 0u]() mutable { return static_cast<uint8_t>(noise += 89); });
    }
    return result;
}

PL_DDResult PL_DDSurface::lock(std::span<uint8_t>& pixels)
{
    const PL_DDResult result = check("Lock");
    if (result == kOk) {
        // For a lodged surface this span is the window's own band, so what the caller writes is
        // already in place for the next blit.
        pixels = m_pixels;
        m_locked = true;
    }
    return result;
}

PL_DDResult PL_DDSurface::unlock()
{
    // The lock ends even when the call reports a failure or a loss; otherwise canLodgeAt would go
    // on refusing this surface.
    m_locked = false;
    return check("Unlock");
}

uint32_t PL_DDSurface::getPixel() const
{
    uint32_t pixel = 0;
    std::memcpy(&pixel, m_pixels.data(), sizeof pixel);
    return swapRedAndBlue(widen(pixel, m_description.format.bitsPerPixel));
}

void PL_DDSurface::setPixel(uint32_t color)
{
    uint32_t pixel = swapRedAndBlue(color);
    // Red arrives as 0x000000FF, is 0x00FF0000 after the swap and 0xF800 in 16 bits.
    if (m_description.format.bitsPerPixel == 16)
        pixel = (pixel >> 8 & 0xF800) | (pixel >> 5 & 0x7E0) | (pixel >> 3 & 0x1F);
    std::memcpy(m_pixels.data(), &pixel, sizeof pixel);
}

PL_DDResult PL_DDSurface::blt(const PL_Rect& to, PL_DDSurface& source, const PL_Rect& from)
{
    const PL_DDResult result = check("Blt");
    // Without a window, show still checks the rectangles but draws nothing.
    if (result != kOk || !m_window)
        return result == kOk ? show(source.asRGB(), from, to) : result;

    const PL_Rect client = m_window->screenToClient(to);
    // The pixels are already in the window, so it only has to present them.
    if (source.isLodgedAt(*m_window, from, client)) {
        m_window->presentLodger(client);
        return kOk;
    }
    // The source needs its pixels in its own memory before the window is drawn on. After the draw
    // the band holds the same picture, so m_pixels can be pointed there, and the next blit to this
    // place takes the short way above.
    source.moveHome();
    const PL_DDResult shown = show(source.asRGB(), from, to);
    if (shown == kOk && source.canLodgeAt(*m_window, from, client)) {
        source.m_pixels = m_window->lodge(source, client.top, client.height());
        source.m_lodging = m_window;
    }
    return shown;
}

PL_DDResult PL_DDSurface::colorFill(const PL_Rect& area, uint32_t color)
{
    const PL_DDResult result = check("Blt");
    // The colour has the surface's depth, so 0xF800 is red on a 16-bit screen, while the window
    // takes 0x00RRGGBB.
    if (result == kOk && m_window)
        m_window->fill(m_window->screenToClient(area), widen(color, m_description.format.bitsPerPixel));
    return result;
}

PL_DDResult PL_DDSurface::updateOverlay(const PL_Rect& from, PL_DDSurface& primary, const PL_Rect& to,
                                        std::optional<uint32_t> /*colorKey*/)
{
    const PL_DDResult result = check("UpdateOverlay");
    // When convertOnto returns true it has already drawn and presented. When it returns false it
    // has touched nothing, and show takes the longer way through m_converted.
    if (result != kOk || primary.convertOnto(*this, from, to))
        return result;
    return primary.show(asRGB(), from, to);
}

bool PL_DDSurface::convertOnto(const PL_DDSurface& overlay, const PL_Rect& from, const PL_Rect& to)
{
    // Unscaled, from a pair of rows and columns on, and whole on the window: as an overlay's scaler
    // would, the conversion writes the window's pixels, with no picture in between.
    const PL_DDSurfaceDesc& planar = overlay.m_description;
    // Two by two pixels share one chroma sample, so an odd left or top would begin in the middle
    // of a sample.
    if (!m_window || planar.format.fourCC != kI420 || from.width() != to.width()
        || from.height() != to.height() || from.left % 2 != 0 || from.top % 2 != 0
        || from.width() < kSmallestConvertedWidth || from.height() < kSmallestConvertedHeight || from.left < 0
        || from.top < 0 || from.right > planar.width || from.bottom > planar.height)
        return false;
    const PL_Rect client = m_window->screenToClient(to);
    // The converter writes straight into the window's memory without clipping, so a rectangle that
    // reaches outside is left to show.
    if (client.intersection(m_window->getPixels().bounds()) != client)
        return false;

    // The planes lie as asRGB finds them.
    const int pitch = planar.pitch;
    const uint8_t* planes = overlay.m_pixels.data();
    // With pitch 16 and height 8, Y fills 128 bytes, u starts at 128 and v at 128 + 8 * 4 = 160. A
    // picture from left 4 and top 2 then starts 36 bytes into Y and 8 * 1 + 2 = 10 bytes into each
    // chroma plane.
    const uint8_t* u = planes + ptrdiff_t{pitch} * planar.height;
    const uint8_t* v = u + ptrdiff_t{pitch / 2} * (planar.height / 2);
    const uint8_t* y = planes + ptrdiff_t{pitch} * from.top + from.left;
    const ptrdiff_t chroma = ptrdiff_t{pitch / 2} * (from.top / 2) + from.left / 2;
    const PL_Pixels& window = m_window->takePixels();
    std::ignore = UT_ConvertPixels(
        {y, u + chroma, v + chroma, from.width(), from.height(), pitch}, UT_PixelFormat::kRGBA, 32,
        window.row(client.top) + client.left * kWordSize, client.width(), client.height(), window.pitch);
    m_window->presentLodger(client);
    return true;
}

PL_DDResult PL_DDSurface::show(const PL_Pixels& source, const PL_Rect& from, const PL_Rect& to)
{
    // The source rectangle must lie whole within the source, while the target is only required not
    // to be empty.
    if (to.isEmpty() || from.isEmpty() || from.intersection(source.bounds()) != from)
        return kInvalidRect;
    if (m_window)
        m_window->draw(source, from, m_window->screenToClient(to));
    return kOk;
}

PL_Pixels PL_DDSurface::asRGB()
{
    const int width = m_description.width;
    const int height = m_description.height;
    const int pitch = m_description.pitch;
    if (m_description.format.fourCC != kI420)
        return {m_pixels.data(), width, height, pitch, m_description.format.bitsPerPixel};

    const uint8_t* u = m_pixels.data() + ptrdiff_t{pitch} * height;
    const uint8_t* v = u + ptrdiff_t{pitch / 2} * (height / 2);
    // Whole rows are converted, padding included: a Y pitch of 104 gives rows of 416 bytes, of
    // which the result shows only the width. The result points into m_converted, so the next call
    // overwrites it.
    m_converted.resize(static_cast<size_t>(pitch) * static_cast<size_t>(height));
    std::ignore = UT_ConvertPixels({m_pixels.data(), u, v, pitch, height, pitch}, UT_PixelFormat::kRGBA, 32,
                                   m_converted.data(), pitch, height, 4 * pitch);
    return {reinterpret_cast<uint8_t*>(m_converted.data()), width, height, 4 * pitch};
}

PL_DDResult PL_DirectDraw::create(std::optional<PL_DirectDraw>& directDraw)
{
    const PL_DDResult result = injected("DirectDrawCreate");
    if (result == kOk)
        directDraw = PL_DirectDraw();
    return result;
}

PL_DDResult PL_DirectDraw::queryInterface(int number) const
{
    // With newestInterface at 4, numbers 4 and 2 succeed and 7 fails.
    return number <= PL_displayProfile().newestInterface ? kOk : kNoInterface;
}

PL_DDResult PL_DirectDraw::setCooperativeLevel()
{
    const PL_DDResult result = injected("SetCooperativeLevel");
    // One success is enough; a later failure does not take the level away.
    m_cooperative |= result == kOk;
    return result;
}

PL_DDResult PL_DirectDraw::getCaps(PL_DDCaps& driver, PL_DDCaps& emulation) const
{
    const PL_DDResult result = injected("GetCaps");
    if (result == kOk) {
        driver = PL_displayProfile().driver;
        emulation = PL_displayProfile().emulation;
    }
    return result;
}

PL_DDResult PL_DirectDraw::createSurface(PL_DDSurfaceDesc description,
                                         std::optional<PL_DDSurface>& surface) const
{
    const PL_DisplayProfile& profile = PL_displayProfile();
    if (const PL_DDResult result = injected("CreateSurface"); result != kOk)
        return result;
    if (!m_cooperative)
        return kNoCooperativeLevelSet;

    PL_DDPixelFormat& format = description.format;
    if (description.caps & PL_DDSurfaceDesc::kPrimarySurface) {
        // One pixel is all the primary surface stores, for getPixel and setPixel; its drawing goes
        // to the window.
        description.width = description.height = 1;
        format = PL_DDPixelFormat::rgb(profile.bitsPerPixel);
        // For a depth such as 8, rgb returns an empty format, so the depth is put back here.
        format.bitsPerPixel = profile.bitsPerPixel;
    } else if (description.caps & PL_DDSurfaceDesc::kOverlay && !profile.driver.has(PL_DDCaps::kOverlay)) {
        return kNoOverlayHardware;
    } else if (format.fourCC != 0 ? format.fourCC != kI420 : format.redMask == 0) {
        return kInvalidPixelFormat;
    }
    if (description.width < 1 || description.height < 1)
        return kInvalidParams;

    if (description.caps & PL_DDSurfaceDesc::kVideoMemory)
        description.caps |= PL_DDSurfaceDesc::kLocalVideoMemory;
    // At least one byte, so that a format that states fewer than 8 bits still gets a pitch above
    // 0.
    const int bytesPerPixel = std::max(format.bitsPerPixel / 8, 1);
    // Rounding counts pixels, not bytes: 641 pixels of 32 bits without extra pitch give 648 * 4 =
    // 2592.
    description.pitch = UT_roundUp(description.width + profile.extraPitch, kPitchAlignment) * bytesPerPixel;
    surface.emplace(description);
    return kOk;
}

PL_DDResult PL_DirectDraw::createClipper(std::optional<PL_DDClipper>& clipper) const
{
    const PL_DDResult result = injected("CreateClipper");
    if (result == kOk)
        clipper = PL_DDClipper();
    return result;
}
