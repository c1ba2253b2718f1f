#include "player/renderer/rasterizer/RZ_Facets.h"

#include "player/renderer/rasterizer/RZ_CoverageRow.h"

#include <limits>

namespace {

constexpr double kQuarter = 1.0 / RZ_CoverageRow::kGrid;
/// In pixels, how far a triangle's corner may lie from a plane that serves it: the grid of quarter pixels
/// moves a corner by an eighth at most, and a neighbour's by as much the other way.
constexpr double kGridShift = kQuarter;

} // namespace

// Each value is a + b x + c y of the pixel's centre; solved from three corners by Cramer's rule.
bool RZ_Facets::fit(const std::array<Point, 3>& corners, const std::array<Values, 3>& values,
                    RZ_Planes& planes)
{
    const auto& [p0, p1, p2] = corners;
    const double ax = p1[0] - p0[0], ay = p1[1] - p0[1];
    const double bx = p2[0] - p0[0], by = p2[1] - p0[1];
    const double determinant = ax * by - ay * bx;
    if (determinant == 0 || !std::isfinite(determinant))
        return false;
    for (size_t channel = 0; channel < planes.size(); ++channel) {
        const double v0 = values[0][channel];
        const double alongA = values[1][channel] - v0;
        const double alongB = values[2][channel] - v0;
        RZ_Plane& plane = planes[channel];
        plane.dx = (alongA * by - alongB * ay) / determinant;
        plane.dy = (alongB * ax - alongA * bx) / determinant;
        plane.at = v0 + plane.dx * (0.5 - p0[0]) + plane.dy * (0.5 - p0[1]);
        // A sliver's planes may be too steep for any number; it takes its pixels' values from its neighbours.
        if (!std::isfinite(plane.at) || !std::isfinite(plane.dx) || !std::isfinite(plane.dy))
            return false;
    }
    return true;
}

void RZ_Facets::add(const std::array<RE_Point, 3>& corners, const std::array<Values, 3>& values,
                    double headroom)
{
    Facet facet;
    for (size_t i = 0; i < corners.size(); ++i)
        facet.corners[i] = {corners[i].x * kQuarter, corners[i].y * kQuarter};
    facet.values = values;
    if (!fit(facet.corners, values, facet.planes))
        return;
    const auto& [p0, p1, p2] = facet.corners;
    facet.top = std::min({p0[1], p1[1], p2[1]});
    facet.bottom = std::max({p0[1], p1[1], p2[1]});
    for (size_t channel = 0; channel < facet.planes.size(); ++channel) {
        const auto [lowest, highest] =
            std::minmax({values[0][channel], values[1][channel], values[2][channel]});
        facet.planes[channel].lowest = lowest;
        facet.planes[channel].highest = std::max(lowest, highest - headroom);
    }
    m_facets.push_back(facet);
    m_rowReady = false;
}

// The shared planes are fitted through three corners far apart, as thin triangles' own planes tilt by the
// grid of their corners; every triangle's corners must then lie on them, within what that grid allows.
bool RZ_Facets::areAlike(double tolerance, RZ_Planes& shared) const
{
    if (m_facets.empty())
        return false;
    using Corner = std::pair<const Point*, const Values*>;
    Corner first{&m_facets.front().corners[0], &m_facets.front().values[0]};
    Corner second = first;
    for (const Facet& facet : m_facets) {
        for (size_t i = 0; i < facet.corners.size(); ++i) {
            const Point& corner = facet.corners[i];
            if (corner[0] + corner[1] < (*first.first)[0] + (*first.first)[1])
                first = {&corner, &facet.values[i]};
            if (corner[0] + corner[1] > (*second.first)[0] + (*second.first)[1])
                second = {&corner, &facet.values[i]};
        }
    }
    Corner third = first;
    double widest = 0;
    const Point& a = *first.first;
    const Point& b = *second.first;
    for (const Facet& facet : m_facets) {
        for (size_t i = 0; i < facet.corners.size(); ++i) {
            const Point& c = facet.corners[i];
            const double width = std::abs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
            if (width > widest) {
                widest = width;
                third = {&c, &facet.values[i]};
            }
        }
    }
    if (!fit({a, b, *third.first}, {*first.second, *second.second, *third.second}, shared))
        shared = m_facets.front().planes;

    for (size_t channel = 0; channel < shared.size(); ++channel) {
        RZ_Plane& common = shared[channel];
        common.lowest = m_facets.front().planes[channel].lowest;
        common.highest = m_facets.front().planes[channel].highest;
        // A value that far off lies under a neighbouring pixel's centre at most.
        const double allowed = tolerance + kGridShift * (std::abs(common.dx) + std::abs(common.dy));
        for (const Facet& facet : m_facets) {
            for (size_t i = 0; i < facet.corners.size(); ++i) {
                const Point& corner = facet.corners[i];
                const double value =
                    common.at + common.dx * (corner[0] - 0.5) + common.dy * (corner[1] - 0.5);
                if (!(std::abs(value - facet.values[i][channel]) <= allowed))
                    return false;
            }
            common.lowest = std::min(common.lowest, facet.planes[channel].lowest);
            common.highest = std::max(common.highest, facet.planes[channel].highest);
        }
    }
    return true;
}

// A row of pixels is reached by the triangles that overlap it. Where the middle of the row misses one, its
// nearest line to the middle stands in, a little further off.
void RZ_Facets::prepareRow(int y)
{
    if (m_rowReady && m_rowY == y)
        return;
    m_rowReady = true;
    m_rowY = y;
    m_row.clear();
    const double middle = y + 0.5;
    for (size_t i = 0; i < m_facets.size(); ++i) {
        if (m_facets[i].top < y + 1 && m_facets[i].bottom > y)
            m_row.push_back(reachAt(m_facets[i], middle, i));
    }
    if (m_row.empty()) { // Only the rounding of an edge reaches this row; the nearest triangle will do.
        for (size_t i = 0; i < m_facets.size(); ++i)
            m_row.push_back(reachAt(m_facets[i], middle, i));
    }
}

std::pair<const RZ_Facets::Reach*, bool> RZ_Facets::nearest(double x) const
{
    // Where triangles overlap, the later one shows, as if it were drawn over the others.
    const Reach* best = &m_row.back();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (auto reach = m_row.rbegin(); reach != m_row.rend(); ++reach) {
        const double distance = reach->off + std::max({0.0, reach->left - x, x - reach->right});
        if (distance < bestDistance) {
            best = &*reach;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return {best, bestDistance == 0};
}

RZ_Facets::Reach RZ_Facets::reachAt(const Facet& facet, double y, size_t index)
{
    const double line = std::clamp(y, facet.top, facet.bottom);
    Reach reach{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), std::abs(y - line),
                index};
    for (size_t i = 0; i < facet.corners.size(); ++i) {
        const Point& a = facet.corners[i];
        const Point& b = facet.corners[(i + 1) % facet.corners.size()];
        if (line < std::min(a[1], b[1]) || line > std::max(a[1], b[1]))
            continue;
        const auto take = [&reach](double x) {
            reach.left = std::min(reach.left, x);
            reach.right = std::max(reach.right, x);
        };
        if (a[1] == b[1]) {
            take(a[0]);
            take(b[0]);
        } else {
            take(a[0] + (line - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
        }
    }
    return reach;
}
