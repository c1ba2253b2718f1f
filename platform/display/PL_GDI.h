#pragma once

#include "platform/display/PL_Window.h"

#include <memory>
#include <optional>
#include <span>

// Operations for PL_failNext: "CreateDIBSection", "CreateCompatibleDC", "ReleaseDC", "BitBlt", "StretchBlt".

/// The code of the last failure here.
[[nodiscard]] PL_EXPORT int PL_getLastError();

/// A cursor from the planes that are combined with the screen, first by AND and then by XOR.
[[nodiscard]] PL_EXPORT PL_Cursor PL_createCursor(PL_Point hotSpot, const PL_Cursor::Plane& andPlane,
                                                  const PL_Cursor::Plane& xorPlane);

/// A top-down bitmap of 32-bit pixels without padding.
class PL_EXPORT PL_DIBSection {
public:
    [[nodiscard]] static std::optional<PL_DIBSection> create(int width, int height);

    [[nodiscard]] std::span<uint32_t> getWords() const;
    [[nodiscard]] const PL_Pixels& getPixels() const { return m_pixels; }

private:
    PL_DIBSection() = default;

    std::unique_ptr<uint32_t[]> m_words;
    PL_Pixels m_pixels;
};

/// Names what GDI draws into or from: a window, or the bitmap selected into it. It owns neither.
class PL_EXPORT PL_DeviceContext {
public:
    explicit PL_DeviceContext(PL_Window* window) : m_window(window) {}

    /// A memory context, with no bitmap yet.
    [[nodiscard]] std::optional<PL_DeviceContext> createCompatible() const;
    void selectObject(const PL_DIBSection& bitmap) { m_bitmap = bitmap.getPixels(); }
    bool release();

    /// Both copy from a memory context into a window's.
    [[nodiscard]] bool bitBlt(const PL_Rect& to, const PL_DeviceContext& source) const;
    [[nodiscard]] bool stretchBlt(const PL_Rect& to, const PL_DeviceContext& source,
                                  const PL_Rect& from) const;

private:
    bool copy(const PL_Rect& to, const PL_DeviceContext& source, const PL_Rect& from) const;

    PL_Window* m_window;
    PL_Pixels m_bitmap;
};
