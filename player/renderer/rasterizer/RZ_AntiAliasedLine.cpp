/*
 * Draws a smoothed line by stepping along its longer axis and splitting the weight of each step
 * between two pixels that are neighbours on the other axis. The constructor settles the major
 * axis, the length and whether the colour varies. draw() then paints both ends and walks the
 * columns from the first end up to the last, all through paintPair(), which turns coordinates back
 * to the frame, clips and blends.
 */
#include "player/renderer/rasterizer/RZ_AntiAliasedLine.h"

#include "player/renderer/rasterizer/RZ_Blend.h"
#include "player/renderer/rasterizer/RZ_Line.h"

#include <cmath>
#include <utility>

namespace {

/// Works in (major, minor) coordinates, so that one walk serves flat and steep lines.
class AntiAliasedLine {
public:
    // Vertices that differ only in alpha count as one colour. A length of 1 or less turns
    // interpolation off, so colorAt() never divides by zero.
    AntiAliasedLine(const RZ_Canvas& canvas, const RZ_Vertex& p, const RZ_Vertex& q)
        : m_canvas(canvas),
          m_p(p),
          m_q(q),
          m_xMajor(std::abs(q.x - p.x) > std::abs(q.y - p.y)),
          m_length(distanceFromP(q.position())),
          m_gradient(m_length > 1.0 && ((p.color.packed() ^ q.color.packed()) & ~kAlphaMask) != 0)
    {}

    void draw() const
    {
        RE_Point first = turn(m_p.position());
        RE_Point last = turn(m_q.position());
        // The ends differ, so their major coordinates do too: after the swap first.x < last.x,
        // which both divisions below need.
        if (first.x > last.x)
            std::swap(first, last);

        const float slope = static_cast<float>(last.y - first.y) / static_cast<float>(last.x - first.x);
        drawEnd(first, slope);
        drawEnd(last, slope);

        const RE_Rectangle& clip = m_canvas.clip;
        // Only the major axis is cut here; paintPair() tests the minor one. The ramp must skip
        // what was cut: with first.x = -10 and a clip from 0, it advances 10 steps at once.
        const int begin = std::max(first.x, turn({clip.left(), clip.top()}).x);
        const int end = std::min(last.x, turn({clip.right(), clip.bottom()}).x + 1);
        RZ_Ramp minor{RZ_toFixed(first.y), RZ_toFixed(last.y - first.y) / (last.x - first.x)};
        minor.advance(begin - first.x);
        // The two weights add up to 255: a fraction of 64 gives 191 and 64.
        for (int major = begin; major < end; ++major, minor.advance())
            paintPair(major, minor.whole(), 255 - minor.fraction(), minor.fraction());
    }

private:
    /// Converts between frame and (major, minor) coordinates, either way.
    [[nodiscard]] RE_Point turn(RE_Point point) const
    {
        return m_xMajor ? point : RE_Point{point.y, point.x};
    }

    [[nodiscard]] double distanceFromP(RE_Point point) const
    {
        const double dx = point.x - m_p.x;
        const double dy = point.y - m_p.y;
        return std::sqrt(dx * dx + dy * dy);
    }

    void drawEnd(RE_Point point, float slope) const
    {
        const int major = RZ_truncate(point.x + 0.5);
        const double minor = point.y + (major - point.x) * static_cast<double>(slope);
        const double gap = 1.0 - (point.x + 0.5 - major);
        const int pixel = RZ_truncate(minor);
        const double fraction = minor - pixel;
        paintPair(major, pixel, UT_saturate<uint8_t>((1.0 - fraction) * gap * 255),
                  UT_saturate<uint8_t>(fraction * gap * 255));
    }

    void paintPair(int major, int minor, uint32_t weight, uint32_t nextWeight) const
    {
        const RE_Point at = turn({major, minor});
        const RE_Point next = turn({major, minor + 1});
        if (!m_canvas.clip.contains(at) || !m_canvas.clip.contains(next))
            return;
        const uint32_t color = m_gradient ? colorAt(at) : m_p.color.packed();
        m_canvas.pixel(at.x, at.y) = RZ_blend8(m_canvas.pixel(at.x, at.y), color, weight);
        m_canvas.pixel(next.x, next.y) = RZ_blend8(m_canvas.pixel(next.x, next.y), color, nextWeight);
    }

    [[nodiscard]] uint32_t colorAt(RE_Point point) const
    {
        // Measured from p even if draw() swapped the ends, so the colours keep their direction.
        // Halfway along, a channel going from 0 to 200 is 100.
        const double distance = distanceFromP(point);
        return RZ_eachChannel([&](int shift) {
            const double from = RZ_channel(m_p.color.packed(), shift);
            const double to = RZ_channel(m_q.color.packed(), shift);
            return uint32_t{UT_saturate<uint8_t>(from + (to - from) * distance / m_length)};
        });
    }

    const RZ_Canvas& m_canvas;
    const RZ_Vertex& m_p;
    const RZ_Vertex& m_q;
    bool m_xMajor;
    // Initialized from m_p and read by the initializer of m_gradient, so it must stay declared
    // between them.
    double m_length;
    bool m_gradient;
};

} // namespace

void RZ_drawAntiAliasedLine(const RZ_Canvas& canvas, const RZ_Vertex& p, const RZ_Vertex& q)
{
    // Equal positions would make draw() divide the ramp's step by an integer zero.
    if (p.position() != q.position())
        AntiAliasedLine(canvas, p, q).draw();
}
