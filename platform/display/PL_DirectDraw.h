#pragma once

#include "platform/display/PL_Window.h"

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Operations for PL_failNext, with a PL_DDResult as the code: "DirectDrawCreate", "SetCooperativeLevel",
// "GetCaps", "CreateSurface", "CreateClipper", "SetHWnd", "SetClipper", "GetPixelFormat", "GetSurfaceDesc",
// "IsLost", "Restore", "Lock", "Unlock", "Blt", "UpdateOverlay".

enum class PL_DDResult : uint32_t {
    kOk = 0,
    kNoInterface = 0x80004002,
    kOutOfMemory = 0x88760001,
    kInvalidParams,
    kIncompatiblePrimary,
    kInvalidCaps,
    kInvalidObject,
    kInvalidPixelFormat,
    kInvalidRect,
    kNoAlphaHardware,
    kNoCooperativeLevelSet,
    kNoExclusiveMode,
    kNoFlipHardware,
    kNoOverlayHardware,
    kNoZBufferHardware,
    kOutOfVideoMemory,
    kNoDirectDrawHardware,
    kPrimarySurfaceAlreadyExists,
    kNoEmulation,
    kCantCreateDC,
    kUnsupportedMode,
    kNoMipMapHardware,
    kSurfaceLost = 0x887601C2,
};

/// What the driver, or the emulation, can do.
struct PL_DDCaps {
    enum : uint32_t {
        kAlignBoundaryDest = 0x2,
        kAlignSizeDest = 0x4,
        kAlignBoundarySrc = 0x8,
        kAlignSizeSrc = 0x10,
        kBlt = 0x40,
        kBltStretch = 0x200,
        kGDI = 0x400,
        kOverlay = 0x800,
        kOverlayCantClip = 0x1000,
        kOverlayFourCC = 0x2000,
        kOverlayStretch = 0x4000,
        kNoHardware = 0x2000000,
        kCanBltSysMem = 0x80000000,
    };

    [[nodiscard]] bool has(uint32_t wanted) const { return (flags & wanted) == wanted; }

    uint32_t flags = 0;
    bool destinationColorKey = false; ///< an overlay can be limited to pixels of one colour
    int videoMemoryTotal = 0;
    int videoMemoryFree = 0;
    int minOverlayStretch = 0; ///< in thousandths; 0 is no limit
    int maxOverlayStretch = 0;
    int alignBoundarySrc = 0;
    int alignSizeSrc = 0;
    int alignBoundaryDest = 0;
    int alignSizeDest = 0;
};

/// The screen and its driver. It offers no overlay at first, since one never again shows ordinary frames.
struct PL_DisplayProfile {
    int screenWidth = 4096;
    int screenHeight = 4096;
    int bitsPerPixel = 32;
    int sizingBorder = 0;
    int extraPitch = 0;      ///< pixels added to each row of a surface, before rounding up to eight
    int newestInterface = 7; ///< 7, 4 or 2; less offers none
    PL_DDCaps driver{.flags = PL_DDCaps::kBlt | PL_DDCaps::kBltStretch | PL_DDCaps::kGDI};
    PL_DDCaps emulation{.flags = PL_DDCaps::kBlt | PL_DDCaps::kBltStretch};
};

/// The profile of this process. Change it while no surface exists.
[[nodiscard]] PL_EXPORT PL_DisplayProfile& PL_displayProfile();

/// As after a change of screen mode: every surface is lost until restored, and its pixels are scrambled.
PL_EXPORT void PL_loseSurfaces();

struct PL_DDPixelFormat {
    uint32_t fourCC = 0; ///< 0 for RGB
    int bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;

    /// Empty for a depth other than 16, 24 or 32.
    [[nodiscard]] static constexpr PL_DDPixelFormat rgb(int depth)
    {
        if (depth == 16)
            return {0, depth, 0xF800, 0x7E0, 0x1F};
        if (depth == 24 || depth == 32)
            return {0, depth, 0xFF0000, 0xFF00, 0xFF};
        return {};
    }
};

struct PL_DDSurfaceDesc {
    enum : uint32_t {
        kOffscreenPlain = 0x40,
        kOverlay = 0x80,
        kPrimarySurface = 0x200,
        kSystemMemory = 0x800,
        kVideoMemory = 0x4000,
        kLocalVideoMemory = 0x10000000,
    };

    uint32_t caps = 0;
    int width = 0;
    int height = 0;
    PL_DDPixelFormat format;
    int pitch = 0; ///< for 'I420' that of the Y plane
};

/// Confines the primary surface to a window.
class PL_EXPORT PL_DDClipper {
public:
    [[nodiscard]] PL_DDResult setWindow(PL_Window* window);
    [[nodiscard]] PL_Window* getWindow() const { return m_window; }

private:
    PL_Window* m_window = nullptr;
};

/// A surface is memory, except the primary one: that passes what is drawn on it, in screen coordinates, to
/// its clipper's window, and keeps only its first pixel. A 32-bit surface that is shown unstretched across
/// the whole width of the window, with the window's pitch, moves into the window's pixels at that place, so
/// that the next blits there copy nothing; it moves out again as soon as anything else is drawn there, it is
/// lost, or it is shown elsewhere.
class PL_EXPORT PL_DDSurface final : private PL_Window::Lodger {
public:
    /// PL_DirectDraw::createSurface checks the description.
    explicit PL_DDSurface(const PL_DDSurfaceDesc& description);
    ~PL_DDSurface();
    /// A moved surface leaves the window first.
    PL_DDSurface(PL_DDSurface&& other) noexcept { *this = std::move(other); }
    PL_DDSurface& operator=(PL_DDSurface&& other) noexcept;

    [[nodiscard]] PL_DDResult getPixelFormat(PL_DDPixelFormat& format) const;
    [[nodiscard]] PL_DDResult getSurfaceDesc(PL_DDSurfaceDesc& description) const;
    [[nodiscard]] PL_DDResult setClipper(const PL_DDClipper& clipper);

    [[nodiscard]] PL_DDResult isLost() const { return check("IsLost"); }
    [[nodiscard]] PL_DDResult restore();

    [[nodiscard]] PL_DDResult lock(std::span<uint8_t>& pixels);
    [[nodiscard]] PL_DDResult unlock();

    /// The first pixel as GDI sees it: a colour 0x00BBGGRR.
    [[nodiscard]] uint32_t getPixel() const;
    void setPixel(uint32_t color);

    /// These two draw on the primary surface; the colour is in its format.
    [[nodiscard]] PL_DDResult blt(const PL_Rect& to, PL_DDSurface& source, const PL_Rect& from);
    [[nodiscard]] PL_DDResult colorFill(const PL_Rect& area, uint32_t color);

    /// Shows this overlay on the primary surface. Nothing ever covers a window, so a colour key has no
    /// effect.
    [[nodiscard]] PL_DDResult updateOverlay(const PL_Rect& from, PL_DDSurface& primary, const PL_Rect& to,
                                            std::optional<uint32_t> colorKey);

private:
    [[nodiscard]] PL_DDResult check(const char* operation) const;
    [[nodiscard]] PL_DDResult show(const PL_Pixels& source, const PL_Rect& from, const PL_Rect& to);
    [[nodiscard]] PL_Pixels asRGB();
    /// Shows a planar overlay by converting it straight into this primary surface's window, where it can.
    [[nodiscard]] bool convertOnto(const PL_DDSurface& overlay, const PL_Rect& from, const PL_Rect& to);

    [[nodiscard]] bool isLodgedAt(const PL_Window& window, const PL_Rect& from, const PL_Rect& to) const;
    [[nodiscard]] bool canLodgeAt(const PL_Window& window, const PL_Rect& from, const PL_Rect& to) const;
    void moveOut(bool copy) override;
    void moveHome();

    PL_DDSurfaceDesc m_description;
    std::vector<uint8_t> m_memory;
    std::span<uint8_t> m_pixels;    ///< m_memory, or the band of the window it lodges in
    PL_Window* m_lodging = nullptr; ///< that window
    bool m_locked = false;
    std::vector<uint32_t> m_converted; ///< a planar surface in RGB
    PL_Window* m_window = nullptr;
    unsigned m_generation = 0;
};

/// The DirectDraw object, through any of its interfaces.
class PL_EXPORT PL_DirectDraw {
public:
    [[nodiscard]] static PL_DDResult create(std::optional<PL_DirectDraw>& directDraw);

    /// For IDirectDraw7, 4 or 2.
    [[nodiscard]] PL_DDResult queryInterface(int number) const;
    [[nodiscard]] PL_DDResult setCooperativeLevel();
    [[nodiscard]] PL_DDResult getCaps(PL_DDCaps& driver, PL_DDCaps& emulation) const;
    [[nodiscard]] PL_DDResult createSurface(PL_DDSurfaceDesc description,
                                            std::optional<PL_DDSurface>& surface) const;
    [[nodiscard]] PL_DDResult createClipper(std::optional<PL_DDClipper>& clipper) const;

private:
    bool m_cooperative = false;
};
