#include "player/renderer/rasterizer/RZ_Stroker.h"

#include "player/renderer/rasterizer/RZ_Vertex.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr float kTiny = 0.0001f;

struct Vector {
    float x = 0;
    float y = 0;

    [[nodiscard]] float dot(Vector other) const { return x * other.x + y * other.y; }
    [[nodiscard]] float length() const { return std::sqrt(dot(*this)); }
};

Vector between(RE_Point from, RE_Point to)
{
    return {static_cast<float>(int64_t{to.x} - from.x), static_cast<float>(int64_t{to.y} - from.y)};
}

Vector normal(RE_Point from, RE_Point to)
{
    const Vector along = between(from, to);
    const float length = along.length() < kTiny ? 1.0f : along.length();
    return {-along.y / length, along.x / length};
}

Vector startNormal(const RZ_CurveSegment& segment)
{
    return normal(segment.start, segment.isLine ? segment.end : segment.control);
}

Vector endNormal(const RZ_CurveSegment& segment)
{
    return normal(segment.isLine ? segment.start : segment.control, segment.end);
}

/// Rounded, since cutting offsets towards zero would make every slanted or curved outline thinner.
RE_Point moved(RE_Point point, float dx, float dy)
{
    return {RZ_limit(point.x + RZ_truncate(std::nearbyint(dx))),
            RZ_limit(point.y + RZ_truncate(std::nearbyint(dy)))};
}

/// A curve has no direction at an end on which its control point lies, and its outline would taper there.
RZ_CurveSegment straightened(RZ_CurveSegment segment)
{
    if (!segment.isLine)
        segment.fixDegenerate();
    return segment;
}

/// A segment that runs beside `middle` from `start` to `end`. A curve keeps the longer of its two tangents.
RZ_CurveSegment beside(const RZ_CurveSegment& middle, RE_Point start, RE_Point end)
{
    if (middle.isLine)
        return RZ_CurveSegment::line(start, end);

    constexpr float kShortChord = 0.01f;
    const float chord = between(middle.start, middle.end).length();
    const float ratio = chord < kShortChord ? 1.0f : between(start, end).length() / chord;
    const bool fromStart = RZ_CurveSegment::octagonalDistance(middle.start, middle.control)
                           > RZ_CurveSegment::octagonalDistance(middle.end, middle.control);
    const Vector tangent = between(fromStart ? middle.start : middle.end, middle.control);
    return {start, moved(fromStart ? start : end, ratio * tangent.x, ratio * tangent.y), end, false};
}

/// The two sides of the outline at one point of the path.
struct Corners {
    RE_Point left;
    RE_Point right;
};

/// Contours go up the left side and back down the right.
class Stroker {
public:
    Stroker(float halfWidth, int scale, RZ_EdgeList& edges)
        : m_halfWidth(halfWidth), m_shortestLine(kShortestLine * static_cast<float>(scale)), m_edges(edges)
    {}

    void stroke(std::span<const RZ_CurveSegment> segments)
    {
        RZ_CurveSegment segment = straightened(segments.front());
        // A curve on its own goes round the other way, and so cuts through other subpaths that it crosses.
        m_reversed = segments.size() == 1 && !segment.isLine;

        std::optional<Corners> start;
        for (const RZ_CurveSegment& following : segments.subspan(1)) {
            const RZ_CurveSegment next = straightened(following);
            // The ends of a line lie on the grid, so a short one points only roughly along the path, and one
            // of no length not at all: the band would narrow where it turns that way. A run of short lines is
            // taken as one chord, which strays from the path by far less than a unit.
            if (segment.isLine && next.isLine
                && between(segment.start, segment.end).length() < m_shortestLine) {
                segment.end = next.end;
                continue;
            }
            if (!start)
                start = openAt(segment.start, startNormal(segment));
            start = addJoined(segment, *start, startNormal(next));
            segment = next;
        }
        if (!start)
            start = openAt(segment.start, startNormal(segment));
        addSides(segment, *start, closeAt(segment.end, endNormal(segment)));
    }

private:
    /// In pixels.
    static constexpr float kShortestLine = 2;

    /// Returns where the next segment starts.
    Corners addJoined(const RZ_CurveSegment& segment, const Corners& start, Vector nextNormal)
    {
        if (const std::optional<Corners> mitre = mitreAfter(segment, nextNormal)) {
            addSides(segment, start, *mitre);
            return *mitre;
        }
        addSides(segment, start, closeAt(segment.end, endNormal(segment)));
        return openAt(segment.end, nextNormal);
    }

    [[nodiscard]] std::optional<Corners> mitreAfter(const RZ_CurveSegment& segment, Vector nextNormal) const
    {
        const Vector ownNormal = endNormal(segment);
        const Vector sum{ownNormal.x + nextNormal.x, ownNormal.y + nextNormal.y};
        const float projection = sum.dot(ownNormal);
        if (segment.isLine ? projection < kMitreCosineLimit : ownNormal.dot(nextNormal) < 0)
            return std::nullopt;
        return across(segment.end, sum, projection < kTiny ? 1.0f : projection);
    }

    [[nodiscard]] Corners across(RE_Point point, Vector direction, float divisor = 1.0f) const
    {
        const float dx = direction.x * m_halfWidth / divisor;
        const float dy = direction.y * m_halfWidth / divisor;
        return {moved(point, -dx, -dy), moved(point, dx, dy)};
    }

    Corners openAt(RE_Point point, Vector direction)
    {
        const Corners corners = across(point, direction);
        add(RZ_CurveSegment::line(corners.left, corners.right), true);
        return corners;
    }

    Corners closeAt(RE_Point point, Vector direction)
    {
        const Corners corners = across(point, direction);
        add(RZ_CurveSegment::line(corners.left, corners.right), false);
        return corners;
    }

    void addSides(const RZ_CurveSegment& segment, const Corners& start, const Corners& end)
    {
        add(beside(segment, start.left, end.left), false);
        add(beside(segment, start.right, end.right), true);
    }

    void add(RZ_CurveSegment piece, bool backwards)
    {
        if (backwards != m_reversed)
            std::swap(piece.start, piece.end);
        m_edges.addSegment(piece);
    }

    float m_halfWidth;
    float m_shortestLine;
    RZ_EdgeList& m_edges;
    bool m_reversed = false;
};

} // namespace

void RZ_strokeSubpath(std::span<const RZ_CurveSegment> segments, float halfWidth, int scale,
                      RZ_EdgeList& edges)
{
    if (!segments.empty())
        Stroker(halfWidth, scale, edges).stroke(segments);
}
