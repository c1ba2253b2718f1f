#pragma once

#include "platform/PL_Export.h"
#include "platform/display/PL_Pixels.h"

#include <array>
#include <functional>
#include <vector>

/// A mouse cursor. In each row the top bit is the leftmost pixel; where the mask is set, a set data bit is
/// black and a clear one white.
struct PL_Cursor {
    static constexpr int kSize = 32;
    using Plane = std::array<uint32_t, kSize>;

    Plane data{};
    Plane mask{};
    PL_Point hotSpot;

    bool operator==(const PL_Cursor&) const = default;
};

/// A borderless window of 32-bit pixels: the device under DirectDraw, GDI and QuickDraw. A window handle,
/// and a QuickDraw port, is a pointer to one. The host owns it and keeps it for as long as the player may
/// draw into it. Like everything in this folder, it is for the host's thread only.
class PL_EXPORT PL_Window {
public:
    /// With black pixels of its own.
    PL_Window(int width, int height);
    /// Over pixels that the host lends.
    explicit PL_Window(const PL_Pixels& pixels) : m_pixels(pixels) {}
    ~PL_Window();
    PL_Window(const PL_Window&) = delete;
    PL_Window& operator=(const PL_Window&) = delete;

    [[nodiscard]] const PL_Pixels& getPixels() const { return m_pixels; }

    void moveTo(PL_Point position) { m_position = position; }
    [[nodiscard]] PL_Rect getScreenRect() const;
    [[nodiscard]] PL_Rect screenToClient(const PL_Rect& area) const;

    /// Both take client coordinates, and present what they changed.
    void draw(const PL_Pixels& source, const PL_Rect& from, const PL_Rect& to);
    void fill(const PL_Rect& area, uint32_t color);

    void setCursor(const PL_Cursor& cursor) const;

    /// Optional: how the host shows an area whose pixels have changed, and a cursor.
    std::function<void(const PL_Rect&)> onPresent;
    std::function<void(const PL_Cursor&)> onCursor;

private:
    void present(const PL_Rect& area) const;

    std::vector<uint32_t> m_ownPixels;
    PL_Pixels m_pixels;
    PL_Point m_position{64, 64}; // clear of the screen's corner, where a window counts as maximised
};
