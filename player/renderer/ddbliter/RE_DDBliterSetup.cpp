// How RE_DDBliter opens DirectDraw and makes its surfaces.

#include "general/os/OS_Debug.h"
#include "player/renderer/ddbliter/RE_DDBliter.h"
#include "player/renderer/ddbliter/RE_DDLog.h"

#include <cstring>
#include <tuple>

namespace {

constexpr uint32_t kColorKey = 0x0A000A; // a near black that nothing else is likely to show
// What matchColor yields when the surface cannot be locked.
constexpr uint32_t kNoColor = 0xFFFFFFFF;
// The middle of the chroma range means no colour, so together with a luma of 0 it gives black.
constexpr uint8_t kNeutralChroma = 0x80;
constexpr uint32_t kCanStretch = PL_DDCaps::kBlt | PL_DDCaps::kBltStretch;

// A DirectDraw version to ask for, and the text to log when it is refused.
struct Interface {
    int number;
    const char* refusal;
};

// Tried from top to bottom, the newest first; the first one granted is used.
constexpr Interface kInterfaces[] = {
    {7, "Cannot create DirectDraw7 interface"},
    {4, "Cannot create DirectDraw4 interface"},
    {2, "Cannot create DirectDraw3 interface"},
};

/// In the order of preference.
constexpr PL_DDPixelFormat kOverlayFormats[] = {{static_cast<uint32_t>(UT_PixelFormat::kI420), 12}};

/// Logs the error and yields false.
bool fail(const char* category, const char* text)
{
    OS_LOG_ERROR(category, "%s", text);
    return false;
}

} // namespace

// Builds everything in order of dependence: the DirectDraw object, its interface, the primary
// surface, the capabilities, then the overlay or the back buffer. A failure returns at once and
// leaves what was already made, so the callers follow it with releaseAll.
bool RE_DDBliter::initDirectDraw(bool overlayWanted, bool directAccess)
{
    m_screenPicture = 0;
    const PL_DisplayProfile& screen = PL_displayProfile();
    // Kept in a member because checkSurfaces refuses to work while it is set. A frame larger than
    // the screen in either direction is not set up at all.
    m_invalidSize = isTiny() || m_width > screen.screenWidth || m_height > screen.screenHeight;
    if (m_invalidSize)
        return false;
    OS_LOG_TRACE("DirectX", "screen size : %d %d ", screen.screenWidth, screen.screenHeight);

    if (!m_window)
        return fail("DirectX", "NULL window");
    if (PL_DirectDraw::create(m_directDraw) != PL_DDResult::kOk)
        return fail("DirectX", "Cannot initialize DD!!\n");
    if (!chooseInterface()
        || !RE_checkDD(m_directDraw->setCooperativeLevel(), "Cannot set cooperative level"))
        return false;
    m_primary = createSurface({.caps = PL_DDSurfaceDesc::kPrimarySurface});
    if (!m_primary)
        return false;

    // Failing here is not fatal: with blits forbidden, flush takes the GDI way.
    if (!readCaps())
        forbidBlits();
    // createOverlay can fail after it has made the surface, so the remains are dropped here and
    // the back buffer takes over.
    if (overlayWanted && m_driverCaps.has(PL_DDCaps::kOverlayStretch) && !createOverlay(directAccess))
        m_overlay.reset();
    // Without a clipper a blit to the primary surface could paint over other windows, so GDI must
    // do the drawing.
    if (!attachClipper())
        forbidBlits();
    // Video is granted the overlay only with a hardware blit, and frames never go there.
    if (!m_hardwareCanBlit)
        m_overlay.reset();

    if (!m_overlay) {
        // With no blit at hand the back buffer is left out and only the memory DC is made.
        if (canBlit() && !createBackBuffer())
            return fail("DirectX", "Cannot open DirectDraw back buffer!!\n");
        if (!createBitmap())
            return fail("DirectX", "Cannot open GDI back buffer!!\n");
    }
    initBackBuffer();
    // The target has just been blanked, so the first flush must copy everything, whatever area it
    // is given.
    m_needsWholeFrame = true;
    return m_directDraw.has_value(); // its lock may have found a surface lost for good
}

bool RE_DDBliter::chooseInterface()
{
    for (const Interface& interface : kInterfaces) {
        // Each refusal is logged by RE_checkDD, and the loop goes on to the next older version.
        if (RE_checkDD(m_directDraw->queryInterface(interface.number), interface.refusal)) {
            OS_LOG_TRACE("DirectX", "DirectDraw%d interface successfully created", interface.number);
            return true;
        }
    }
    return false;
}

bool RE_DDBliter::getCaps(PL_DDCaps& driver, PL_DDCaps& emulation) const
{
    return RE_checkDD(m_directDraw->getCaps(driver, emulation), "Cannot descrive video capability.");
}

bool RE_DDBliter::readCaps()
{
    // Starts empty, so as not to carry over what an earlier set-up found.
    m_driverCaps = {};
    PL_DDCaps emulation;
    PL_DDPixelFormat screen;
    if (!getCaps(m_driverCaps, emulation)
        || !RE_checkDD(m_primary->getPixelFormat(screen), "Cannot retrieve surface pixel format."))
        return false;

    m_hardwareCanBlit = m_driverCaps.has(kCanStretch);
    m_emulationCanBlit = emulation.has(kCanStretch);
    m_screenBitsPerPixel = screen.bitsPerPixel;
    RE_logDriverCaps(m_driverCaps, emulation, screen);
    // Screens of 8 bits or less count as a failure, since copyFrame has no way to store rows for
    // them. The caller then forbids the blits that were just found possible.
    return m_screenBitsPerPixel > 8;
}

// Ties the primary surface to the window, so that blits reach only its visible part even when
// other windows overlap it.
bool RE_DDBliter::attachClipper()
{
    std::optional<PL_DDClipper> clipper;
    if (!RE_checkDD(m_directDraw->createClipper(clipper), "Cannot create clipper."))
        return false;
    if (clipper->setWindow(m_window) != PL_DDResult::kOk)
        return fail("DirectX", "Cannot set clipper region\n");
    return RE_checkDD(m_primary->setClipper(*clipper), "Cannot set clipper.");
}

RE_DDBliter::Surface RE_DDBliter::createSurface(const PL_DDSurfaceDesc& description) const
{
    Surface surface;
    // The result is only logged here; callers recognise a failure by the empty optional.
    RE_checkDD(m_directDraw->createSurface(description, surface), "Cannot create surface.");
    return surface;
}

RE_DDBliter::Surface RE_DDBliter::createDescribedSurface(PL_DDSurfaceDesc& description) const
{
    Surface surface = createSurface(description);
    // The description goes in as the request and comes back as what was really made. A surface
    // that cannot be described is dropped, because callers need its pitch to address the rows.
    if (surface && !RE_checkDD(surface->getSurfaceDesc(description), "Cannot retrieve surface description."))
        surface.reset();
    return surface;
}

bool RE_DDBliter::createBackBuffer()
{
    // Only a hardware blit gains from video memory; when emulation does the blit, the pixels are
    // kept in system memory.
    const uint32_t memory =
        m_hardwareCanBlit ? PL_DDSurfaceDesc::kVideoMemory : PL_DDSurfaceDesc::kSystemMemory;
    PL_DDSurfaceDesc description{PL_DDSurfaceDesc::kOffscreenPlain | memory, m_width, m_height,
                                 PL_DDPixelFormat::rgb(m_screenBitsPerPixel)};
    m_backBuffer = createDescribedSurface(description);
    if (!m_backBuffer) {
        forbidBlits();
        return false;
    }
    m_format = {kRGBA, m_screenBitsPerPixel};
    // The driver chooses the pitch, which may exceed the width in bytes, so rows must be stepped
    // by it.
    m_pitch = description.pitch;

    RE_logSurfaceCaps(description.caps);
    OS_LOG_TRACE("DirectX", "back buffer in video memory: %s",
                 description.caps & PL_DDSurfaceDesc::kLocalVideoMemory ? "yes" : "no");
    OS_LOG_TRACE("DirectX", "the back video DD surface has a pitch of %d (width is %d)\n", m_pitch, m_width);
    // If the surface was already lost and cannot be restored, this has released everything,
    // including the DirectDraw object.
    if (!checkSurfaces())
        return false;
    OS_LOG_TRACE("createBackBuffer", "creation ok");
    return true;
}

bool RE_DDBliter::createBitmap()
{
    PL_DeviceContext context(m_window);
    m_memoryDC = context.createCompatible();
    // Released before either result is looked at, so that no way out keeps the window's context.
    const bool released = context.release();
    if (!m_memoryDC)
        return fail("createBitmap", "cannot create compatible DC");
    if (!released)
        return fail("createBitmap", "cannot release DC");
    // The DC now draws from the frame's own memory, so gdiFlush shows the current pixels without a
    // copy.
    m_memoryDC->selectObject(*m_frame);
    OS_LOG_TRACE("createBitmap", "creation ok");
    return true;
}

bool RE_DDBliter::createOverlay(bool directAccess)
{
    // Failures are counted per overlay, so a new one starts with its full allowance.
    m_overlayFailures = 0;
    for (const PL_DDPixelFormat& format : kOverlayFormats) {
        const bool isRGB = format.fourCC == 0;
        // An RGB format may not be deeper than the screen, and a planar one is of use only to
        // video. With the one planar entry in the table, a set-up started by flush therefore gets
        // no overlay.
        if (isRGB ? format.bitsPerPixel > m_screenBitsPerPixel : !directAccess)
            continue;
        PL_DDSurfaceDesc description{PL_DDSurfaceDesc::kOverlay | PL_DDSurfaceDesc::kVideoMemory, m_width,
                                     m_height, format};
        m_overlay = createDescribedSurface(description);
        if (m_overlay) {
            // In the table a fourCC of 0 marks RGB; m_format has kRGBA for it, which copyFrame and
            // initBackBuffer test.
            m_format = {isRGB ? kRGBA : format.fourCC, format.bitsPerPixel};
            m_pitch = description.pitch;
            break;
        }
    }
    if (!m_overlay)
        return false;
    OS_LOG_TRACE("createOverlay", "overlay created with size %d %d, fourCC=%s and %d bits/pixel", m_width,
                 m_height, RE_fourCCText(m_format.fourCC).c_str(), m_format.bitsPerPixel);

    PL_DDCaps driver;
    PL_DDCaps emulation;
    // m_overlay is still set when this fails; initDirectDraw resets it.
    if (!getCaps(driver, emulation))
        return false;
    // Stays empty when the driver has no destination colour key, and updateOverlay then fills with
    // 0.
    m_colorKey.reset();
    if (driver.destinationColorKey)
        m_colorKey = matchColor(*m_primary, kColorKey);

    // Serves only the traces below. For a planar format it counts all planes: 12 bits at a width
    // of 320 give 480, though a luma row has 320 bytes.
    const int computedPitch = m_format.bitsPerPixel * m_width / 8;
    OS_LOG_TRACE("createOverlay", "board pitch: %d, computed pitch: %d", m_pitch, computedPitch);
    OS_LOG_TRACE("DirectX", "overlay pitch: %d (width:%d) use pitch: %d\n", m_pitch, m_width,
                 m_pitch > computedPitch);
    return true;
}

/// Has GDI paint the colour into the first pixel, and reads what that became in the surface's format.
uint32_t RE_DDBliter::matchColor(PL_DDSurface& surface, uint32_t color) const
{
    // This is a pixel of the visible screen, so it is put back at the end, once the surface is
    // unlocked.
    const uint32_t saved = surface.getPixel();
    surface.setPixel(color);

    uint32_t value = kNoColor;
    if (std::span<uint8_t> pixels; surface.lock(pixels) == PL_DDResult::kOk) {
        std::memcpy(&value, pixels.data(), sizeof value);
        // Four bytes were read, so at 16 bits the next pixel came along, and & 0xFFFF removes it.
        // At 32 bits nothing needs removing, and the shift would be undefined.
        if (m_screenBitsPerPixel < 32)
            value &= (1u << m_screenBitsPerPixel) - 1;
        std::ignore = surface.unlock();
    }
    surface.setPixel(saved);
    return value;
}

void RE_DDBliter::initBackBuffer()
{
    m_screenPicture = 0;
    const std::span<uint8_t> pixels = lockScreenPixels();
    // Also the case when GDI alone shows the frame, as there is no target to lock then.
    if (pixels.empty()) {
        OS_LOG_WARNING("DirectX", "cannot initilize video memory");
        return;
    }
    // The rows of an RGB surface or of the luma plane come first; what follows is chroma.
    const size_t firstPlane = static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height);
    // Blanks the target to black. For I420 at 320 x 240 with a pitch of 320, the first 76800 bytes
    // become 0 and the rest 0x80.
    if (m_format.fourCC == kRGBA || m_format.fourCC == kI420 || m_format.fourCC == kYV12) {
        std::ranges::fill(pixels.first(firstPlane), 0);
        std::ranges::fill(pixels.subspan(firstPlane), kNeutralChroma);
    } else {
        OS_LOG_WARNING("initBackBuffer", "unexpected yuv mode: %s", RE_fourCCText(m_format.fourCC).c_str());
    }
    unlockScreenPixels();
}

// Leaves the frame, its size and the blit flags alone, so a later open can rebuild from them. It
// may be called at any stage of a set-up, since resetting an empty optional does nothing.
void RE_DDBliter::releaseAll()
{
    m_locked = false;
    m_screenPicture = 0;
    m_overlay.reset();
    m_backBuffer.reset();
    m_primary.reset();
    m_memoryDC.reset();
    // Goes last, after the surfaces it made. Its absence is what makes open set everything up
    // again.
    m_directDraw.reset();
}
