/*
 * Keeps the frame in a DIB section and brings it to the window through a DirectDraw back buffer or
 * through GDI, while video may use an overlay. A flush opens DirectDraw if needed, works out the
 * destination with place, then either copies the changed area to the back buffer and blits that to
 * the primary surface, or lets GDI draw the frame. Video bypasses the frame:
 * hasDirectScreenAccess, lockScreenPixels, the writing, unlockScreenPixels, then refreshOverlay.
 * checkSurfaces restores lost surfaces but can also release everything, so after it fails no
 * surface may be assumed to exist.
 */
#include "player/renderer/ddbliter/RE_DDBliter.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_MoveBytes.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/ddbliter/RE_DDLog.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace {

// The count is compared with >, so the third failed update is the one that gives overlays up.
constexpr int kMostOverlayFailures = 2;
// Ratios are integers in thousandths: a 640-pixel source shown 960 wide gives 1500.
constexpr int64_t kUnitRatio = 1000;

/// Cleared for the whole process when the driver keeps refusing to show an overlay.
std::atomic<bool> g_overlaysAllowed = true;

/// Far beyond any screen, yet small enough that sums and differences fit.
int toCoordinate(double value)
{
    // Two such values add up to at most 1 << 29, so place can sum them in an int.
    constexpr int kLimit = 1 << 28;
    return std::clamp(UT_saturate<int>(value), -kLimit, kLimit);
}

void storeRow32(std::span<const uint32_t> row, uint8_t* out)
{
    UT_moveBytes(out, row.data(), row.size_bytes());
}

void storeRow24(std::span<const uint32_t> row, uint8_t* out)
{
    // On a little-endian machine these are the three low bytes of each pixel; the fourth is
    // dropped.
    for (const uint32_t& pixel : row)
        out = std::copy_n(reinterpret_cast<const uint8_t*>(&pixel), 3, out);
}

void storeRow16(std::span<const uint32_t> row, uint8_t* out)
{
    for (const uint32_t pixel : row) {
        // Packs 8-8-8 into 5-6-5 by dropping low bits: 0xFF8040 becomes 0xF800 | 0x400 | 0x8 =
        // 0xFC08.
        const auto word =
            static_cast<uint16_t>((pixel >> 8 & 0xF800) | (pixel >> 5 & 0x7E0) | (pixel >> 3 & 0x1F));
        std::memcpy(out, &word, sizeof word);
        out += sizeof word;
    }
}

int64_t ratioOf(int destination, int source)
{
    return destination * kUnitRatio / source;
}

void limitStretch(const PL_DDCaps& driver, int width, PL_Rect& destination)
{
    const int64_t ratio = ratioOf(destination.width(), width);
    const auto stretchTo = [&](int64_t wanted) {
        destination.right = destination.left + static_cast<int>(wanted * width / kUnitRatio)
                            + 2 * PL_displayProfile().sizingBorder;
    };
    // A limit of 0 means that there is none. With a minimum of 1000, a 640-pixel source shown 320
    // wide has ratio 500, so its width becomes 1001 * 640 / 1000 = 640 plus two borders.
    if (driver.minOverlayStretch != 0 && driver.minOverlayStretch > ratio)
        stretchTo(driver.minOverlayStretch + 1);
    if (driver.maxOverlayStretch != 0 && driver.maxOverlayStretch < ratio)
        stretchTo(driver.maxOverlayStretch + kUnitRatio - 1);
}

/// Cuts the destination to 0 .. screenSize along one axis, and the source in proportion.
bool cutToScreen(int& sourceStart, int& sourceEnd, int& start, int& end, int screenSize)
{
    // Taken before either cut, so that both ends use the original scale. For a source of 0 .. 100
    // shown at -50 .. 150 on a screen of 120, the ratio is 2000: 50 pixels cut on the left move
    // the source start to 25, and 30 cut on the right move its end to 85.
    const int64_t ratio = ratioOf(end - start, sourceEnd - sourceStart);
    if (ratio <= 0)
        return false;
    const auto inSource = [&](int length) {
        return toCoordinate(static_cast<double>(length * kUnitRatio) / static_cast<double>(ratio));
    };
    if (start < 0)
        sourceStart = inSource(-std::exchange(start, 0));
    if (end > screenSize)
        sourceEnd -= inSource(std::exchange(end, screenSize) - screenSize);
    return true;
}

// The log texts of checkSurfaces for one surface. The problem pair is for errors other than a
// loss, and problemCategory is its log category.
struct SurfaceMessages {
    const char* lost;
    const char* notRestored;
    const char* problemCategory;
    const char* problem;
};

constexpr SurfaceMessages kPrimaryMessages = {
    "Front buffer was lost: restauring primary surface\n",
    "Cannot restore DirectDraw primary surface, ... trying to reopen the screen", "error",
    "Problem for DirectDraw primary surface\n"};
constexpr SurfaceMessages kBackBufferMessages = {
    "Back buffer was lost: restauring front buffer surface\n",
    "Cannot restore front buffer surface, ... trying to reopen the screen\n", "DirectX",
    "Problem for DirectDraw front buffer surface\n"};
constexpr SurfaceMessages kOverlayMessages = {
    "overlay buffer was lost: restauring surface\n",
    "Cannot restore overlay surface, ... trying to reopen the screen\n", "DirectX",
    "Problem for DirectDraw overlay surface\n"};

} // namespace

RE_DDBliter::RE_DDBliter(PL_Window* window) : m_window(window)
{
    // Only the exact text "true" allows overlays. The flag is shared by all instances.
    g_overlaysAllowed = std::string_view(OS_getConfig("overlay.on", "true")) == "true";
}

bool RE_DDBliter::init()
{
    close();
    return true;
}

void RE_DDBliter::close()
{
    // The memory DC has the frame's bitmap selected, so it must go before the frame does.
    releaseAll();
    m_frame.reset();
    // A negative size counts as tiny, so a flush before the next resize succeeds without showing
    // anything.
    m_width = m_height = -1;
    m_invalidSize = false;
}

std::optional<std::span<uint32_t>> RE_DDBliter::resize(int width, int height)
{
    std::optional<PL_DIBSection> frame = PL_DIBSection::create(width, height);
    if (!frame) {
        OS_LOG_ERROR("DirectX", "cannot create BITMAP, give up :-( Error=%d", PL_getLastError());
        return std::nullopt;
    }
    releaseAll(); // it was all made for the old frame
    m_frame = std::move(frame);
    m_width = width;
    m_height = height;
    return m_frame->getWords();
}

void RE_DDBliter::setWindow(PL_Window* window)
{
    m_window = window;
    releaseAll();
    // Sets up at once and without an overlay. As open keeps a set-up that exists, video then gets
    // the back buffer until something releases it.
    if (!initDirectDraw(false, false))
        releaseAll(); // the next flush tries again, and reports it
}

bool RE_DDBliter::open(bool directAccess)
{
    if (m_directDraw || initDirectDraw(g_overlaysAllowed, directAccess))
        return true;
    // A failed set-up can leave the DirectDraw object behind, which the test above would take for
    // a complete one.
    releaseAll();
    return false;
}

bool RE_DDBliter::flush(RE_Rectangle area)
{
    if (isTiny())
        return true;
    if (!open(false)) {
        OS_LOG_WARNING("flush", "initdirectDraw failed");
        return false;
    }

    const RE_Rectangle whole(0, 0, m_width - 1, m_height - 1);
    // The flag is cleared before the drawing, because bltImage and copyFrame raise it again when
    // the frame does not get through. It is read after open, which raises it for new surfaces.
    area = std::exchange(m_needsWholeFrame, false) ? whole : area.intersection(whole);
    place();
    if (canBlit())
        bltImage(area);
    else
        gdiFlush();
    return true;
}

void RE_DDBliter::place()
{
    PL_Rect window = m_window->getScreenRect();
    // A maximised window has its border outside the screen.
    if (window.left <= 0 && window.top <= 0)
        window = {window.left + 1, window.top + 1, window.right - 1, window.bottom - 1};

    const int left = window.left + toCoordinate(m_transform.x);
    const int top = window.top + toCoordinate(m_transform.y);
    const int width = toCoordinate(static_cast<float>(m_width) * m_transform.scaleX);
    const int height = toCoordinate(static_cast<float>(m_height) * m_transform.scaleY);
    // The right and bottom edges stop at the window: in one spanning 100 .. 500, a frame 200 wide
    // at x = 10 and scale 2 runs from 110 to 500, not to 510.
    m_destination = {left, top, std::min(left + width, window.right), std::min(top + height, window.bottom)};
}

void RE_DDBliter::gdiFlush()
{
    // Reached only when nothing can blit; the set-up has then made m_memoryDC. The whole frame is
    // drawn, whatever area changed.
    if (!checkSurfaces())
        return;
    PL_DeviceContext context(m_window);
    // The destination is in screen coordinates, but the window's context draws in client ones.
    const PL_Rect to = m_window->screenToClient(m_destination);
    if (to.width() != m_width || to.height() != m_height) {
        if (!context.stretchBlt(to, *m_memoryDC, frameRect()))
            OS_LOG_ERROR("DirectX.GDI", "StretchBlt failed: %d", PL_getLastError());
    } else if (!context.bitBlt(to, *m_memoryDC)) {
        OS_LOG_ERROR("DirectX.GDI", "BitBlt failed: %d", PL_getLastError());
        OS_ASSERT_TEXT(false, "0");
    }
    context.release();
}

void RE_DDBliter::bltImage(const RE_Rectangle& area)
{
    if (!checkSurfaces()) {
        // The changed area would otherwise be forgotten, as flush has already cleared the flag.
        m_needsWholeFrame = true;
        return;
    }
    if (area.left() < area.right() && area.top() < area.bottom())
        copyFrame(area);

    if (m_overlay)
        refreshOverlay();
    else if (m_backBuffer && !m_destination.isEmpty()) // a failed lock may have released it
        blitToFront();
}

void RE_DDBliter::copyFrame(const RE_Rectangle& area)
{
    // The frame is about to overwrite whatever picture video left in the target.
    m_screenPicture = 0;
    const std::span<uint8_t> surface = lockScreenPixels();
    if (surface.empty()) {
        OS_LOG_WARNING("DirectX", "cannot lock the backbuffer");
        m_needsWholeFrame = true; // or this change would never be shown
        return;
    }

    // An overlay in a planar format cannot take the frame's RGB pixels, so nothing is written.
    if (m_format.fourCC != kRGBA) {
        OS_LOG_WARNING("bltImage", "ARGHHHHHHH");
    } else {
        const int bytes = m_format.bitsPerPixel / 8;
        const auto storeRow = bytes == 4 ? storeRow32 : bytes == 3 ? storeRow24 : storeRow16;
        // Areas include their last row and column, hence the + 1. Other depths copy the whole
        // frame, so their left offset is 0.
        const PL_Rect part =
            bytes == 4 ? PL_Rect{area.left(), area.top(), area.right() + 1, area.bottom() + 1} : frameRect();
        const uint32_t* frame = m_frame->getWords().data();
        for (ptrdiff_t y = part.top; y < part.bottom; ++y) {
            storeRow({frame + y * m_width + part.left, static_cast<size_t>(part.width())},
                     surface.data() + y * m_pitch + part.left * bytes);
        }
    }
    unlockScreenPixels();
}

void RE_DDBliter::blitToFront()
{
    // A missing back buffer is turned into an error result, so that it is logged and not
    // dereferenced.
    RE_checkDD(m_backBuffer ? m_primary->blt(m_destination, *m_backBuffer, frameRect())
                            : PL_DDResult::kInvalidParams,
               "Error during front buffer blitting");
}

void RE_DDBliter::refreshOverlay()
{
    if (!m_primary) {
        OS_LOG_ERROR("DirectX", "Null screen surface");
        return;
    }
    // The window may have moved since the last flush, and updateOverlay changes m_destination in
    // place, so it is worked out afresh each time.
    place();
    if (m_overlay)
        updateOverlay();
    else
        blitToFront();
}

void RE_DDBliter::updateOverlay()
{
    PL_Rect source = frameRect();
    if (!fitOverlayRects(m_driverCaps, source, m_destination))
        return;
    // The overlay shows where the primary surface has the key colour, so the destination is
    // painted with it first. Without a key the area is simply filled with 0.
    RE_checkDD(m_primary->colorFill(m_destination, m_colorKey.value_or(0)), "Error during filling blitting");
    if (RE_checkDD(m_overlay->updateOverlay(source, *m_primary, m_destination, m_colorKey),
                   "Error during update overlay"))
        return;
    // Successes do not reset the count; only a new overlay does. Releasing everything makes the
    // next flush open again, now without an overlay.
    if (++m_overlayFailures > kMostOverlayFailures) {
        releaseAll();
        g_overlaysAllowed = false;
    }
}

bool RE_DDBliter::fitOverlayRects(const PL_DDCaps& driver, PL_Rect& source, PL_Rect& destination)
{
    // An empty source would also make ratioOf divide by zero.
    if (source.isEmpty() || destination.isEmpty())
        return false;
    // The order matters: stretching sets the scale, cutting keeps that scale, and alignment
    // adjusts the final edges.
    if (driver.has(PL_DDCaps::kOverlayStretch))
        limitStretch(driver, source.width(), destination);

    const PL_DisplayProfile& screen = PL_displayProfile();
    if (!cutToScreen(source.left, source.right, destination.left, destination.right, screen.screenWidth)
        || !cutToScreen(source.top, source.bottom, destination.top, destination.bottom, screen.screenHeight))
        return false;

    const auto align = [&](uint32_t flag, int& edge, int step, int bias) {
        // For a power of two, & -step rounds down to a multiple, and a bias of half a step makes
        // that the nearest one: with step 8, 13 becomes 17 & -8 = 16 and 11 becomes 8. A step of 0
        // would wipe the edge to 0.
        if (driver.has(flag) && step != 0)
            edge = (edge + bias) & -step;
    };
    align(PL_DDCaps::kAlignBoundarySrc, source.left, driver.alignBoundarySrc, driver.alignBoundarySrc / 2);
    align(PL_DDCaps::kAlignSizeSrc, source.right, driver.alignSizeSrc, driver.alignSizeSrc / 2);
    align(PL_DDCaps::kAlignBoundaryDest, destination.left, driver.alignBoundaryDest,
          driver.alignBoundaryDest / 2);
    // Without a bias this edge only moves inwards: 1021 becomes 1016 with step 8.
    align(PL_DDCaps::kAlignSizeDest, destination.right, driver.alignSizeDest, 0);
    return true;
}

bool RE_DDBliter::checkSurfaces()
{
    if (m_invalidSize) {
        OS_LOG_WARNING("checkSurfaces", "invalid size");
        return false;
    }
    const auto check = [this](Surface& surface, const SurfaceMessages& messages) {
        // A surface that this set-up does not use passes the check.
        const PL_DDResult state = surface ? surface->isLost() : PL_DDResult::kOk;
        if (state == PL_DDResult::kOk)
            return true;
        if (state != PL_DDResult::kSurfaceLost) {
            OS_LOG_ERROR(messages.problemCategory, "%s", messages.problem);
            return false;
        }
        OS_LOG_WARNING("DirectX", "%s", messages.lost);
        // Restoring brings back the memory but not its contents, so the frame must be copied whole
        // and the noted picture is void.
        m_needsWholeFrame = true;
        m_screenPicture = 0;
        if (surface->restore() == PL_DDResult::kOk)
            return true;
        OS_LOG_WARNING("DirectX", "%s", messages.notRestored);
        releaseAll();
        return false;
    };
    // The && matters: once a check has released everything, the later surfaces are not looked at.
    return check(m_primary, kPrimaryMessages) && check(m_backBuffer, kBackBufferMessages)
           && check(m_overlay, kOverlayMessages);
}

std::optional<RE_ScreenFormat> RE_DDBliter::hasDirectScreenAccess()
{
    // A set-up made by an earlier flush is kept, so the format may be the back buffer's and not
    // the overlay's.
    if (!open(true) || !m_hardwareCanBlit)
        return std::nullopt;
    if (!checkSurfaces() || !target()) {
        OS_LOG_WARNING("hasDirectScreenAccess", "problem with checkSurfaces");
        return std::nullopt;
    }
    return m_format;
}

std::span<uint8_t> RE_DDBliter::lockScreenPixels()
{
    std::span<uint8_t> pixels;
    // target() is asked again after checkSurfaces, which stops the chain if it released the
    // surface.
    m_locked = target() && checkSurfaces() && RE_checkDD(target()->lock(pixels), "Cannot lock surface.");
    m_lockedPixels = m_locked ? pixels.data() : nullptr;
    return pixels;
}

uint64_t RE_DDBliter::getScreenPicture() const
{
    // Yields 0, for no known picture, unless the surface is locked at the address where the
    // picture was noted.
    return m_locked && m_lockedPixels == m_picturePixels ? m_screenPicture : 0;
}

void RE_DDBliter::noteScreenPicture(uint64_t number)
{
    // Counts only between lock and unlock; at other times it forgets the picture.
    m_screenPicture = m_locked ? number : 0;
    m_picturePixels = m_lockedPixels;
}

void RE_DDBliter::unlockScreenPixels()
{
    // releaseAll clears m_locked too, so an unlock that comes after it only warns and does not
    // touch an absent target.
    if (std::exchange(m_locked, false))
        RE_checkDD(target()->unlock(), "Cannot unlock surface.");
    else
        OS_LOG_WARNING("unlockScreenPixels", "buffer was NOT locked!!");
}
