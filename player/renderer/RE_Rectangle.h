#pragma once

#include <algorithm>

/// A position in pixels, with y growing downwards.
struct RE_Point {
    int x = 0;
    int y = 0;

    bool operator==(const RE_Point&) const = default;
};

/// A rectangle in frame pixels. Its edges belong to it, and it may be inverted (left beyond right), which
/// makes it overlap nothing and gives way to any rectangle united with it.
class RE_Rectangle {
public:
    constexpr RE_Rectangle() = default;
    constexpr RE_Rectangle(int left, int top, int right, int bottom, bool flag = false)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom), m_flag(flag)
    {}

    [[nodiscard]] constexpr int left() const { return m_left; }
    [[nodiscard]] constexpr int top() const { return m_top; }
    [[nodiscard]] constexpr int right() const { return m_right; }
    [[nodiscard]] constexpr int bottom() const { return m_bottom; }

    /// Changes the edges and keeps the flag.
    constexpr void set(int left, int top, int right, int bottom)
    {
        *this = {left, top, right, bottom, m_flag};
    }

    /// The flag marks a rectangle that covers the whole frame.
    [[nodiscard]] constexpr bool getFlag() const { return m_flag; }
    constexpr void setFlag(bool flag) { m_flag = flag; }

    constexpr void unionWith(const RE_Rectangle& other)
    {
        set(std::min(m_left, other.m_left), std::min(m_top, other.m_top), std::max(m_right, other.m_right),
            std::max(m_bottom, other.m_bottom));
    }

    /// The common part, which is inverted when there is none.
    [[nodiscard]] constexpr RE_Rectangle intersection(const RE_Rectangle& other) const
    {
        return {std::max(m_left, other.m_left), std::max(m_top, other.m_top),
                std::min(m_right, other.m_right), std::min(m_bottom, other.m_bottom)};
    }

    [[nodiscard]] constexpr bool isInverted() const { return m_left > m_right || m_top > m_bottom; }

    [[nodiscard]] constexpr bool overlaps(const RE_Rectangle& other) const
    {
        return other.m_top <= m_bottom && other.m_bottom >= m_top && other.m_left <= m_right
               && other.m_right >= m_left;
    }

    [[nodiscard]] constexpr bool contains(const RE_Rectangle& other) const
    {
        return m_left <= other.m_left && m_top <= other.m_top && m_right >= other.m_right
               && m_bottom >= other.m_bottom;
    }

    [[nodiscard]] constexpr bool contains(RE_Point point) const
    {
        return contains(RE_Rectangle(point.x, point.y, point.x, point.y));
    }

    /// Compares the edges only.
    constexpr bool operator==(const RE_Rectangle& other) const
    {
        return contains(other) && other.contains(*this);
    }

private:
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    bool m_flag = false;
};
