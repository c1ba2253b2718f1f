#pragma once

#include "platform/PL_Export.h"
#include "platform/display/PL_Pixels.h"

#include <array>
#include <functional>
#include <span>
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
/// draw into it; the host reads its pixels, and writes them only while the player draws nothing. Like
/// everything in this folder, it is for the host's thread only.
class PL_EXPORT PL_Window {
public:
    /// Something whose memory is a band of this window's pixels, so that showing it there copies nothing, as
    /// a video board shows a surface by pointing the screen at it. It keeps the band until anything else is
    /// drawn into the window, and then moves out.
    class Lodger {
    public:
        /// Takes the band's pixels into memory of its own; with `copy` false the window's pixels are gone.
        virtual void moveOut(bool copy) = 0;

    protected:
        ~Lodger() = default;
    };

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

    /// Rows [top, top + height) as the memory of `lodger`, who must call leave before it goes. The previous
    /// lodger moves out first. The caller checks that the rows lie within the window.
    [[nodiscard]] std::span<uint8_t> lodge(Lodger& lodger, int top, int height);
    void leave(const Lodger& lodger);
    /// The pixels, for a writer that presents what it wrote; the lodger moves out first.
    [[nodiscard]] const PL_Pixels& takePixels()
    {
        evict();
        return m_pixels;
    }
    /// Presents an area whose pixels were written in place.
    void presentLodger(const PL_Rect& area) const { present(area); }

    /// Optional: how the host shows an area whose pixels have changed, and a cursor.
    std::function<void(const PL_Rect&)> onPresent;
    std::function<void(const PL_Cursor&)> onCursor;

private:
    void present(const PL_Rect& area) const;
    void evict();

    std::vector<uint32_t> m_ownPixels;
    PL_Pixels m_pixels;
    PL_Point m_position{64, 64}; // clear of the screen's corner, where a window counts as maximised
    Lodger* m_lodger = nullptr;
};
