#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct PL_Point {
    int x = 0;
    int y = 0;

    bool operator==(const PL_Point&) const = default;
};

/// Right and bottom lie just outside the rectangle.
struct PL_Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    [[nodiscard]] constexpr int width() const { return right - left; }
    [[nodiscard]] constexpr int height() const { return bottom - top; }
    [[nodiscard]] constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    [[nodiscard]] constexpr PL_Rect intersection(const PL_Rect& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }

    bool operator==(const PL_Rect&) const = default;
};

/// Borrowed pixels, top row first: words 0x..RRGGBB, bytes blue, green, red, or 5-6-5 words.
struct PL_Pixels {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; ///< bytes from row to row
    int bitsPerPixel = 32;

    [[nodiscard]] uint8_t* row(int y) const { return data + ptrdiff_t{y} * pitch; }
    [[nodiscard]] PL_Rect bounds() const { return {0, 0, width, height}; }
};

/// Copies `from`, which lies within the source, onto `to` in a 32-bit target, taking the nearest pixel.
/// Returns the part of `to` that lies in the target.
PL_Rect PL_stretchCopy(const PL_Pixels& source, const PL_Rect& from, const PL_Pixels& target,
                       const PL_Rect& to);
