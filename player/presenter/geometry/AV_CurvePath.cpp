/*
 * Turns a path's points and type codes into polylines fine enough for its size on the screen.
 * walk() reads the codes and hands subpath starts and control points to two callbacks; getHull()
 * and flatten() both go through it, so the box and the drawing agree on the control points. For a
 * curve, flatten() gets the number of lines from sizeOnScreen() and countSegments(), and the
 * points between its ends from evaluate().
 */
#include "player/presenter/geometry/AV_CurvePath.h"

#include "general/util/UT_Numbers.h"

#include <array>

namespace {

using ControlPoints = std::span<const AV_Vector2>;

enum Type : int32_t { kMoveTo = 0, kLineTo = 1, kCurveTo = 2, kNextCurveTo = 3 };

/// The Bernstein weights are taken relative to the largest, from which they fall away on both sides, so that
/// nothing overflows whatever the degree. `t` lies strictly between 0 and 1.
AV_Vector2 evaluate(ControlPoints controls, double t)
{
    const size_t degree = controls.size() - 1;
    // For a cubic at t = 0.5 the peak is point 2. With weight 1 there, the loops give 1 to point 1
    // and 1/3 to both ends, a total of 8/3; the division then yields the usual 1/8, 3/8, 3/8, 1/8.
    const size_t peak = std::min(degree, UT_saturate<size_t>(t * static_cast<double>(degree + 1)));
    // The weight of point k + 1 over that of point k.
    const auto ratio = [&](size_t k) {
        return static_cast<double>(degree - k) / static_cast<double>(k + 1) * t / (1 - t);
    };
    double x = 0, y = 0, total = 0;
    const auto add = [&](size_t k, double weight) {
        x += weight * controls[k].x;
        y += weight * controls[k].y;
        total += weight;
    };

    constexpr double kNegligible = 1e-30;
    add(peak, 1);
    double weight = 1;
    for (size_t k = peak; k < degree && weight > kNegligible; ++k)
        add(k + 1, weight *= ratio(k));
    weight = 1;
    for (size_t k = peak; k > 0 && weight > kNegligible; --k)
        add(k - 1, weight /= ratio(k - 1));
    return {static_cast<float>(x / total), static_cast<float>(y / total)};
}

int sizeOnScreen(const RE_GraphicRenderer& graphics, ControlPoints controls)
{
    AV_Box box;
    for (const AV_Vector2 point : controls)
        box.include(point);
    // The longer side is projected as a square, so a long, flat curve counts with its full length.
    const float side = std::max({box.max.x - box.min.x, box.max.y - box.min.y, 0.0f});
    const RE_Rectangle bounds = graphics.projectBounds(side, side);
    return std::max(bounds.right() - bounds.left(), bounds.bottom() - bounds.top());
}

// At fineness 0.5, a curve 20 pixels large gets 20 * 0.5 = 10 lines when opaque, but ceil(400 *
// 0.5 / 88 + 0.1) = 3 when transparent.
int countSegments(int pixels, AV_CurvePath::Detail detail)
{
    // Tiny blended triangles overlap and show, so a small transparent curve gets fewer.
    if (detail.transparent && pixels < 23)
        return std::max(2, UT_saturate<int>(std::ceil(pixels * pixels * double{detail.fineness} / 88 + 0.1)));
    const float finest = pixels < 15 ? 12 : pixels < 50 ? 20 : pixels < 100 ? 28 : 36;
    return UT_saturate<int>(detail.fineness * finest);
}

} // namespace

template <typename MoveTo, typename CurveTo>
void AV_CurvePath::walk(MoveTo moveTo, CurveTo curveTo) const
{
    if (m_points.size() == 0)
        return;
    moveTo(m_points[0]);
    if (m_types.empty()) {
        Polyline controls;
        for (int i = 0; i < m_points.size(); ++i)
            controls.push_back(m_points[i]);
        return curveTo(controls);
    }

    std::optional<AV_Vector2> lastControl;
    size_t code = 0;
    // An unknown code uses up no point. Once the codes run out, kMoveTo takes one point per turn,
    // so the loop ends.
    for (int current = 0; current + 1 < m_points.size(); ++code) {
        const int32_t type = code < m_types.size() ? m_types[code] : kMoveTo;
        const AV_Vector2 from = m_points[current];
        if (type == kMoveTo) {
            moveTo(m_points[++current]);
        } else if (type == kLineTo) {
            curveTo(std::array{from, m_points[++current]});
        } else if (type == kCurveTo || type == kNextCurveTo) {
            const int end = current + (type == kCurveTo ? 3 : 2);
            // A curve that lacks points ends the walk, and what was handed out before it stays.
            if (end >= m_points.size())
                return;
            const AV_Vector2 before = lastControl.value_or(from);
            // From (4, 0) with the last control point at (3, 2), the implied one is (5, -2), which
            // carries the tangent on smoothly.
            const AV_Vector2 mirrored{2 * from.x - before.x, 2 * from.y - before.y};
            lastControl = m_points[end - 1];
            curveTo(std::array{from, type == kCurveTo ? m_points[current + 1] : mirrored, *lastControl,
                               m_points[end]});
            current = end;
        }
    }
}

AV_Box AV_CurvePath::getHull() const
{
    AV_Box hull = AV_Box::around(m_points);
    // A mirrored control point is not among the given points and may lie outside their box.
    walk([](AV_Vector2) {},
         [&](ControlPoints controls) {
             for (const AV_Vector2 point : controls)
                 hull.include(point);
         });
    return hull;
}

std::optional<std::vector<AV_CurvePath::Polyline>> AV_CurvePath::flatten(const RE_GraphicRenderer& graphics,
                                                                         Detail detail) const
{
    detail.transparent = detail.transparent && !m_types.empty();
    std::vector<Polyline> polylines;
    size_t points = 0;
    walk(
        [&](AV_Vector2 start) {
            // Past the limit the count goes on but nothing more is stored. As it never falls, a
            // curve whose start was left out returns before it reaches back().
            if (++points <= detail.mostPoints)
                polylines.push_back({start});
        },
        [&](ControlPoints controls) {
            const int segments =
                controls.size() > 2 ? countSegments(sizeOnScreen(graphics, controls), detail) : 1;
            points += static_cast<size_t>(segments);
            if (points > detail.mostPoints)
                return;
            // Both ends are left out here, which keeps t strictly between 0 and 1 as evaluate()
            // needs; the last control point is then added exactly.
            for (int k = 1; k < segments; ++k)
                polylines.back().push_back(evaluate(controls, static_cast<double>(k) / segments));
            polylines.back().push_back(controls.back());
        });
    if (points > detail.mostPoints)
        return std::nullopt;
    return polylines;
}
