#pragma once

#include "general/util/UT_ConvertPixels.h"
#include "platform/display/PL_DirectDraw.h"
#include "platform/display/PL_GDI.h"
#include "player/renderer/RE_GraphicRenderer.h"

#include <string>

/// Owns the frame and shows it in a window. DirectDraw is set up at the first flush or the first question
/// for direct access, in one of three ways that holds until everything is released:
/// - with a back buffer in the screen's format, which takes the frame or the video and is blitted;
/// - with a planar overlay, which takes video only;
/// - with neither, when nothing can blit with stretching: GDI then shows the frame.
///
/// A member of its back-end; host thread only.
class RE_DDBliter {
public:
    explicit RE_DDBliter(PL_Window* window);

    /// Both give up the surfaces and the frame.
    bool init();
    void close();

    /// The new frame; on failure the old one stays.
    [[nodiscard]] std::optional<std::span<uint32_t>> resize(int width, int height);
    void setWindow(PL_Window* window);
    void setDisplayTransform(const RE_DisplayTransform& transform) { m_transform = transform; }

    /// Shows the frame, of which that area has changed. False when DirectDraw cannot be set up.
    [[nodiscard]] bool flush(RE_Rectangle area);

    /// @name The direct video blit, as in RE_GraphicRenderer
    /// @{
    [[nodiscard]] std::optional<RE_ScreenFormat> hasDirectScreenAccess();
    [[nodiscard]] std::span<uint8_t> lockScreenPixels();
    void unlockScreenPixels();
    [[nodiscard]] int getScreenPitch() const { return m_pitch; }
    [[nodiscard]] uint64_t getScreenPicture() const;
    void noteScreenPicture(uint64_t number);
    void refreshOverlay();
    /// @}

    /// Makes the rectangles of an overlay for a whole frame keep to the screen and to the driver's limits of
    /// stretch and alignment. False when the destination is too small to have a scale.
    [[nodiscard]] static bool fitOverlayRects(const PL_DDCaps& driver, PL_Rect& source, PL_Rect& destination);

private:
    static constexpr auto kRGBA = static_cast<uint32_t>(UT_PixelFormat::kRGBA);
    static constexpr auto kI420 = static_cast<uint32_t>(UT_PixelFormat::kI420);
    static constexpr auto kYV12 = static_cast<uint32_t>(UT_PixelFormat::kYV12);

    using Surface = std::optional<PL_DDSurface>;

    [[nodiscard]] bool isTiny() const { return m_width < 2 || m_height < 2; }
    [[nodiscard]] bool canBlit() const { return m_hardwareCanBlit || m_emulationCanBlit; }
    void forbidBlits() { m_hardwareCanBlit = m_emulationCanBlit = false; }
    [[nodiscard]] PL_Rect frameRect() const { return {0, 0, m_width, m_height}; }
    /// The overlay, or else the back buffer.
    [[nodiscard]] Surface& target() { return m_overlay ? m_overlay : m_backBuffer; }

    // Showing
    void place();
    void gdiFlush();
    void bltImage(const RE_Rectangle& area);
    void copyFrame(const RE_Rectangle& area);
    void blitToFront();
    void updateOverlay();
    [[nodiscard]] bool checkSurfaces();

    // Setting up
    [[nodiscard]] bool open(bool directAccess);
    [[nodiscard]] bool initDirectDraw(bool overlayWanted, bool directAccess);
    [[nodiscard]] bool chooseInterface();
    [[nodiscard]] bool readCaps();
    [[nodiscard]] bool attachClipper();
    [[nodiscard]] bool createBackBuffer();
    [[nodiscard]] bool createBitmap();
    [[nodiscard]] bool createOverlay(bool directAccess);
    [[nodiscard]] Surface createSurface(const PL_DDSurfaceDesc& description) const;
    [[nodiscard]] Surface createDescribedSurface(PL_DDSurfaceDesc& description) const;
    [[nodiscard]] bool getCaps(PL_DDCaps& driver, PL_DDCaps& emulation) const;
    [[nodiscard]] uint32_t matchColor(PL_DDSurface& surface, uint32_t color) const;
    void initBackBuffer();
    void releaseAll();

    PL_Window* m_window;
    RE_DisplayTransform m_transform;
    PL_Rect m_destination; ///< the frame's place on the screen

    int m_width = -1;
    int m_height = -1;
    std::optional<PL_DIBSection> m_frame;
    std::optional<PL_DeviceContext> m_memoryDC;

    std::optional<PL_DirectDraw> m_directDraw; ///< present while set up, and so is the primary surface
    PL_DDCaps m_driverCaps;
    int m_screenBitsPerPixel = 0;
    bool m_hardwareCanBlit = false;
    bool m_emulationCanBlit = false;
    bool m_invalidSize = false;

    Surface m_primary;
    Surface m_backBuffer;
    Surface m_overlay;
    RE_ScreenFormat m_format; ///< of the target
    int m_pitch = 0;          ///< of the target
    bool m_locked = false;
    const uint8_t* m_lockedPixels = nullptr;
    bool m_needsWholeFrame = true; ///< the target is new or was lost
    /// The picture that video last wrote whole into the target, and where the target's pixels were then.
    /// Whatever else writes, makes or loses the target forgets it.
    uint64_t m_screenPicture = 0;
    const uint8_t* m_picturePixels = nullptr;

    std::optional<uint32_t> m_colorKey; ///< in the screen's format
    int m_overlayFailures = 0;
};
