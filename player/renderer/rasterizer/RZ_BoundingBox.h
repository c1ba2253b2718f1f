#pragma once

#include <algorithm>

/// A half-open box: columns xmin to xmax - 1 and rows ymin to ymax - 1. A box made from inverted bounds is
/// empty, like a new one, and an empty box is all zero.
class RZ_BoundingBox {
public:
    RZ_BoundingBox() = default;
    RZ_BoundingBox(int xmin, int ymin, int xmax, int ymax)
    {
        if (xmin > xmax || ymin > ymax)
            return;
        m_xmin = xmin;
        m_ymin = ymin;
        m_xmax = xmax;
        m_ymax = ymax;
        m_empty = false;
    }

    [[nodiscard]] int xmin() const { return m_xmin; }
    [[nodiscard]] int ymin() const { return m_ymin; }
    [[nodiscard]] int xmax() const { return m_xmax; }
    [[nodiscard]] int ymax() const { return m_ymax; }
    [[nodiscard]] bool isEmpty() const { return m_empty; }

    void set(int xmin, int ymin, int xmax, int ymax) { *this = {xmin, ymin, xmax, ymax}; }

    void intersect(const RZ_BoundingBox& other)
    {
        if (m_empty || other.m_empty)
            *this = {};
        else
            set(std::max(m_xmin, other.m_xmin), std::max(m_ymin, other.m_ymin),
                std::min(m_xmax, other.m_xmax), std::min(m_ymax, other.m_ymax));
    }

    /// Converts a box within the frame from pixels to quarter pixels, when `antialias` is set.
    void scaleForAntialias(bool antialias)
    {
        if (antialias && !m_empty)
            set(m_xmin * 4, m_ymin * 4, m_xmax * 4, m_ymax * 4);
    }

private:
    int m_xmin = 0;
    int m_ymin = 0;
    int m_xmax = 0;
    int m_ymax = 0;
    bool m_empty = true;
};
