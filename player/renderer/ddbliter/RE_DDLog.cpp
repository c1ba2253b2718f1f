/*
 * Turns DirectDraw results, capabilities and format codes into log text for the blitter.
 * RE_checkDD is the one that steers control: it logs a failure and passes the outcome on as a
 * bool, so callers can chain calls with && and stop at the first refusal. The other functions only
 * describe, and nothing here keeps state between calls.
 */
#include "player/renderer/ddbliter/RE_DDLog.h"

#include "general/os/OS_Debug.h"

#include <bit>

namespace {

// Pairs a capability bit with the name that RE_logSurfaceCaps prints for it.
struct SurfaceCap {
    uint32_t flag;
    const char* name;
};

// The names are logged in the order of this table, not in that of the bits.
constexpr SurfaceCap kSurfaceCaps[] = {
    {0x1, "DDSCAPS_3DDEVICE"},
    {0x2, "DDSCAPS_ALLOCONLOAD"},
    {0x4, "DDSCAPS_ALPHA"},
    {0x8, "DDSCAPS_BACKBUFFER"},
    {0x10, "DDSCAPS_COMPLEX"},
    {0x20, "DDSCAPS_FLIP"},
    {0x100, "DDSCAPS_FRONTBUFFER"},
    {0x400, "DDSCAPS_HWCODEC"},
    {0x1000, "DDSCAPS_LIVEVIDEO"},
    {PL_DDSurfaceDesc::kLocalVideoMemory, "DDSCAPS_LOCALVIDMEM"},
    {0x2000, "DDSCAPS_MIPMAP"},
    {0x8000, "DDSCAPS_MODEX"},
    {0x10000, "DDSCAPS_NONLOCALVIDMEM"},
    {PL_DDSurfaceDesc::kOffscreenPlain, "DDSCAPS_OFFSCREENPLAIN"},
    {0x20000, "DDSCAPS_OPTIMIZED"},
    {PL_DDSurfaceDesc::kOverlay, "DDSCAPS_OVERLAY"},
    {0x40000, "DDSCAPS_OWNDC"},
    {0x80000, "DDSCAPS_PALETTE"},
    {PL_DDSurfaceDesc::kPrimarySurface, "DDSCAPS_PRIMARYSURFACE"},
    {0, "DDSCAPS_PRIMARYSURFACELEFT"},
    {0x100000, "DDSCAPS_STANDARDVGAMODE"},
    {PL_DDSurfaceDesc::kSystemMemory, "DDSCAPS_SYSTEMMEMORY"},
    {0x200000, "DDSCAPS_TEXTURE"},
    {PL_DDSurfaceDesc::kVideoMemory, "DDSCAPS_VIDEOMEMORY"},
    {0x400000, "DDSCAPS_VIDEOPORT"},
    {0x800000, "DDSCAPS_VISIBLE"},
    {0x1000000, "DDSCAPS_WRITEONLY"},
    {0x2000000, "DDSCAPS_ZBUFFER"},
};

// Gives the symbolic name of a failure for the log. A result without a case here, such as
// kSurfaceLost, comes out as the default text, so a new code needs its own line. The names are
// literals, so the pointer stays valid.
const char* nameOf(PL_DDResult result)
{
    switch (result) {
    case PL_DDResult::kOutOfMemory: return "DDERR_OUTOFMEMORY";
    case PL_DDResult::kInvalidParams: return "DDERR_INVALIDPARAMS";
    case PL_DDResult::kIncompatiblePrimary: return "DDERR_INCOMPATIBLEPRIMARY";
    case PL_DDResult::kInvalidCaps: return "DDERR_INVALIDCAPS";
    case PL_DDResult::kInvalidObject: return "DDERR_INVALIDOBJECT";
    case PL_DDResult::kInvalidPixelFormat: return "DDERR_INVALIDPIXELFORMAT";
    case PL_DDResult::kInvalidRect: return "DDERR_INVALIDRECT";
    case PL_DDResult::kNoAlphaHardware: return "DDERR_NOALPHAHW";
    case PL_DDResult::kNoCooperativeLevelSet: return "DDERR_NOCOOPERATIVELEVELSET";
    case PL_DDResult::kNoExclusiveMode: return "DDERR_NOEXCLUSIVEMODE";
    case PL_DDResult::kNoFlipHardware: return "DDERR_NOFLIPHW";
    case PL_DDResult::kNoOverlayHardware: return "DDERR_NOOVERLAYHW";
    case PL_DDResult::kNoZBufferHardware: return "DDERR_NOZBUFFERHW";
    case PL_DDResult::kOutOfVideoMemory: return "DDERR_OUTOFVIDEOMEMORY";
    case PL_DDResult::kNoDirectDrawHardware: return "DDERR_NODIRECTDRAWHW";
    case PL_DDResult::kPrimarySurfaceAlreadyExists: return "DDERR_PRIMARYSURFACEALREADYEXISTS";
    case PL_DDResult::kNoEmulation: return "DDERR_NOEMULATION";
    case PL_DDResult::kCantCreateDC: return "DDERR_CANTCREATEDC";
    case PL_DDResult::kUnsupportedMode: return "DDERR_UNSUPPORTEDMODE";
    case PL_DDResult::kNoMipMapHardware: return "DDERR_NOMIPMAPHW";
    default: return "UNKNOWN DD_ERROR";
    }
}

const char* yesNo(bool holds)
{
    return holds ? "Yes" : "No";
}

} // namespace

bool RE_checkDD(PL_DDResult result, const char* text)
{
    // Success logs nothing. A failed lock with kInvalidRect gives "Cannot lock surface. Error is
    // DDERR_INVALIDRECT".
    if (result != PL_DDResult::kOk)
        OS_LOG_ERROR("DirectX", "%s Error is %s", text, nameOf(result));
    return result == PL_DDResult::kOk;
}

// What the device offers and what was made of it are traces: the same on every run, and no news to a user.
void RE_logDriverCaps(const PL_DDCaps& driver, const PL_DDCaps& emulation, const PL_DDPixelFormat& screen)
{
    // Asks the driver only; what the emulation can do has to be asked of its own structure, as the
    // HEL line does.
    const auto can = [&](uint32_t flag) { return yesNo(driver.has(flag)); };
    OS_LOG_TRACE("DirectX", "HAL can blit: %s, can stretch: %s", can(PL_DDCaps::kBlt),
                 can(PL_DDCaps::kBltStretch));
    // The clip flag is a negative one, set when the overlay cannot clip, so it is inverted to
    // answer the question in the text.
    OS_LOG_TRACE("DirectX", "Overlay : %s, can stretch: %s, can clip: %s, fourCC: %s",
                 can(PL_DDCaps::kOverlay), can(PL_DDCaps::kOverlayStretch),
                 yesNo(!driver.has(PL_DDCaps::kOverlayCantClip)), can(PL_DDCaps::kOverlayFourCC));
    OS_LOG_TRACE("DirectX", "HEL can blit: %s, can strecth: %s", yesNo(emulation.has(PL_DDCaps::kBlt)),
                 yesNo(emulation.has(PL_DDCaps::kBltStretch)));
    // This flag is negative too: having it means that there is no hardware support, hence NO for
    // true.
    OS_LOG_TRACE("DirectX", "Hardware support : %s, GDI support sysblit %s, GDI share %s",
                 driver.has(PL_DDCaps::kNoHardware) ? "NO" : "YES", can(PL_DDCaps::kCanBltSysMem),
                 can(PL_DDCaps::kGDI));
    OS_LOG_TRACE("DirectX", "Total video mem avail.: %d, video free:%d\n", driver.videoMemoryTotal,
                 driver.videoMemoryFree);
    OS_LOG_TRACE("DirectX", "Main surface depth: %d bits/pixels\n", screen.bitsPerPixel);
    // The masks show how the screen packs its colours. They are padded with spaces to eight
    // hexadecimal digits, so 0xF800 prints as four spaces and F800.
    OS_LOG_TRACE("DirectX", "\tRed mask: %8X\n", screen.redMask);
    OS_LOG_TRACE("DirectX", "\tGreen mask: %8X\n", screen.greenMask);
    OS_LOG_TRACE("DirectX", "\tBlue mask: %8X\n", screen.blueMask);
}

void RE_logSurfaceCaps(uint32_t caps)
{
    for (const SurfaceCap& cap : kSurfaceCaps) {
        // All bits of an entry must be present, not just one of them. Caps of 0x30 pass both the
        // 0x10 and the 0x20 entry, so one surface usually logs several names. An entry whose flag
        // is 0 passes for any caps.
        if ((caps & cap.flag) == cap.flag)
            OS_LOG_TRACE("DirectX", "%s", cap.name);
    }
}

std::string RE_fourCCText(uint32_t fourCC)
{
    // Takes the bytes in memory order, so on a little-endian machine the lowest one is the first
    // character: 0x30323449 becomes "I420". The cast compiles only because both types have four
    // bytes.
    const auto characters = std::bit_cast<std::array<char, 4>>(fourCC);
    // The string has four characters whatever the code is. For a code of 0 these are all NUL, so
    // printing it with %s shows nothing.
    return {characters.begin(), characters.end()};
}
