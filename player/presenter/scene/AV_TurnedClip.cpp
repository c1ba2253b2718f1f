/*
 * Keeps a parallelogram as four edges that face inwards, and finds how much of a pixel lies within
 * them all. The constructor derives the corners and edges, on which the other methods rest. To
 * clip a layer, the caller saves the pixels of an area, draws over them and then calls
 * restoreOutside(), which mixes old and new by coverage().
 */
#include "player/presenter/scene/AV_TurnedClip.h"

#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = AV_TurnedClip::Point;

/// Up to the four corners of a pixel and one more for each of the four edges that cut it.
struct Polygon {
    std::array<Point, 8> points;
    size_t count = 0;

    void add(Point point) { points[count++] = point; }

    [[nodiscard]] double area() const
    {
        // The sum of cross products is twice the area, with a sign that depends on which way the
        // points turn. A polygon with no points gives 0.
        double twice = 0;
        for (size_t i = 0; i < count; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % count];
            twice += a.x * b.y - b.x * a.y;
        }
        return std::abs(twice) / 2;
    }
};

// The weight is the share of `drawn` in 256ths. 100 under 200 at weight 64 gives (100 * 192 + 200
// * 64 + 128) >> 8 = 125. Only the lower three bytes are mixed; the top one comes out as 0.
uint32_t mix(uint32_t under, uint32_t drawn, uint32_t weight)
{
    constexpr uint32_t kWhole = 256;
    uint32_t mixed = 0;
    for (const int shift : {0, 8, 16}) {
        const uint32_t a = under >> shift & 0xFF;
        const uint32_t b = drawn >> shift & 0xFF;
        mixed |= ((a * (kWhole - weight) + b * weight + kWhole / 2) >> 8) << shift;
    }
    return mixed;
}

} // namespace

AV_TurnedClip::AV_TurnedClip(Point centre, Point halfWidth, Point halfHeight)
{
    const auto at = [&](double u, double v) {
        return Point{centre.x + u * halfWidth.x + v * halfHeight.x,
                     centre.y + u * halfWidth.y + v * halfHeight.y};
    };
    m_corners = {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
    // Whichever way the corners turn, each normal is made to point at the centre.
    for (size_t i = 0; i < m_corners.size(); ++i) {
        const Point& a = m_corners[i];
        const Point& b = m_corners[(i + 1) % m_corners.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // The normal has length 1, so that distance() is in pixels and coverage() can compare it
        // with the reach.
        Edge edge{{(a.y - b.y) / length, (b.x - a.x) / length}, 0};
        edge.offset = -(edge.normal.x * a.x + edge.normal.y * a.y);
        if (edge.distance(centre) < 0)
            edge = {{-edge.normal.x, -edge.normal.y}, -edge.offset};
        m_edges[i] = edge;
    }
}

RE_Rectangle AV_TurnedClip::getBounds() const
{
    double left = m_corners[0].x, right = left, top = m_corners[0].y, bottom = top;
    for (const Point& corner : m_corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // The right and bottom bounds are the last pixels touched: a right side at 12.0 gives 11, one
    // at 12.3 gives 12.
    return {UT_saturate<int>(std::floor(left)), UT_saturate<int>(std::floor(top)),
            UT_saturate<int>(std::ceil(right) - 1), UT_saturate<int>(std::ceil(bottom) - 1)};
}

bool AV_TurnedClip::contains(Point point) const
{
    return std::ranges::all_of(m_edges, [&](const Edge& edge) { return edge.distance(point) >= 0; });
}

double AV_TurnedClip::coverage(int x, int y) const
{
    const Point middle{x + 0.5, y + 0.5};
    bool whole = true;
    for (const Edge& edge : m_edges) {
        // How far a corner of the pixel may lie from its centre across this edge.
        const double reach = (std::abs(edge.normal.x) + std::abs(edge.normal.y)) / 2;
        const double distance = edge.distance(middle);
        // The reach is 0.5 for an upright edge and about 0.71 for one at 45 degrees. A pixel
        // wholly beyond one edge is outside, whatever the other edges say.
        if (distance <= -reach)
            return 0;
        whole = whole && distance >= reach;
    }
    if (whole)
        return 1;

    // The pixel cut by each edge in turn.
    Polygon pixel;
    for (const Point corner :
         {Point{x + 0.0, y + 0.0}, Point{x + 1.0, y + 0.0}, Point{x + 1.0, y + 1.0}, Point{x + 0.0, y + 1.0}})
        pixel.add(corner);
    // Each pass cuts what the previous one left, so the last polygon lies inside all four edges.
    for (const Edge& edge : m_edges) {
        Polygon cut;
        // One step can add two points, so the loop stops while there is still room for both.
        for (size_t i = 0; i < pixel.count && cut.count + 2 <= cut.points.size(); ++i) {
            const Point& a = pixel.points[i];
            const Point& b = pixel.points[(i + 1) % pixel.count];
            const double da = edge.distance(a);
            const double db = edge.distance(b);
            if (da >= 0)
                cut.add(a);
            if ((da >= 0) != (db >= 0)) {
                // The distances differ in sign here, so the divisor is not 0. With 0.25 and -0.75
                // the cut lies a quarter of the way from a to b.
                const double t = da / (da - db);
                cut.add({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        pixel = cut;
    }
    return std::clamp(pixel.area(), 0.0, 1.0);
}

void AV_TurnedClip::restoreOutside(std::span<uint32_t> frame, int width, const RE_Rectangle& area,
                                   std::span<const uint32_t> under) const
{
    constexpr double kWhole = 256;
    // The saved pixels are packed by the area's width, not the frame's, so this moves on for each
    // pixel, including those left as drawn.
    auto saved = under.begin();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto row = frame.begin() + ptrdiff_t{y} * width;
        for (int x = area.left(); x <= area.right(); ++x, ++saved) {
            // A coverage of 0.25 gives 64. A sliver too thin to round up to 1 counts as outside.
            const auto weight = static_cast<uint32_t>(std::lround(kWhole * coverage(x, y)));
            uint32_t& pixel = row[x];
            if (weight == 0)
                pixel = *saved;
            else if (weight < kWhole)
                pixel = mix(*saved, pixel, weight);
        }
    }
}
