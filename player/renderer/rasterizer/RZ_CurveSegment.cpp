#include "player/renderer/rasterizer/RZ_CurveSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

RE_Point midpoint(RE_Point a, RE_Point b)
{
    return {static_cast<int>((int64_t{a.x} + b.x) >> 1), static_cast<int>((int64_t{a.y} + b.y) >> 1)};
}

/// One round of de Casteljau's construction, with `between` choosing the point on each leg.
template <typename Between>
std::pair<RZ_CurveSegment, RZ_CurveSegment> split(const RZ_CurveSegment& whole, Between between)
{
    const RE_Point first = between(whole.start, whole.control);
    const RE_Point second = between(whole.control, whole.end);
    const RE_Point middle = between(first, second);
    return {{whole.start, first, middle, whole.isLine}, {middle, second, whole.end, whole.isLine}};
}

struct Vector {
    double x = 0;
    double y = 0;

    friend Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector operator*(double factor, Vector a) { return {factor * a.x, factor * a.y}; }
};

RE_Point rounded(Vector point)
{
    return {static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y))};
}

/// A cubic in power form, a + t (b + t (c + t d)), which gives points and slopes anywhere without drift.
class Cubic {
public:
    explicit Cubic(const std::array<RE_Point, 4>& points)
    {
        const auto at = [&](size_t i) { return Vector{double(points[i].x), double(points[i].y)}; };
        m_a = at(0);
        m_b = 3 * (at(1) - at(0));
        m_c = 3 * (at(2) - 2 * at(1) + at(0));
        m_d = at(3) - 3 * at(2) + 3 * at(1) - at(0);
    }

    [[nodiscard]] Vector point(double t) const { return m_a + t * (m_b + t * (m_c + t * m_d)); }
    [[nodiscard]] Vector slope(double t) const { return m_b + t * (2 * m_c + 3 * t * m_d); }
    /// A sixth of the third derivative, on which alone the error of a quadratic stand-in depends.
    [[nodiscard]] double bend() const { return std::hypot(m_d.x, m_d.y); }

private:
    Vector m_a, m_b, m_c, m_d;
};

} // namespace

int RZ_CurveSegment::octagonalDistance(RE_Point from, RE_Point to)
{
    // In 64 bits: points beside a path may lie a stroke's width beyond the coordinate limit.
    const int64_t dx = std::abs(int64_t{to.x} - from.x);
    const int64_t dy = std::abs(int64_t{to.y} - from.y);
    return static_cast<int>(std::min<int64_t>(std::max(dx, dy) + std::min(dx, dy) / 2, INT32_MAX));
}

int RZ_CurveSegment::flatness() const
{
    return isLine ? 0 : octagonalDistance(midpoint(start, end), control);
}

std::pair<RZ_CurveSegment, RZ_CurveSegment> RZ_CurveSegment::splitHalf() const
{
    return split(*this, midpoint);
}

std::pair<RZ_CurveSegment, RZ_CurveSegment> RZ_CurveSegment::splitAt(int t) const
{
    const auto along = [t](int from, int to) {
        return from + static_cast<int>(int64_t{t} * (to - from) / 65536);
    };
    return split(*this, [&](RE_Point a, RE_Point b) { return RE_Point{along(a.x, b.x), along(a.y, b.y)}; });
}

void RZ_CurveSegment::fixDegenerate()
{
    if (control == start)
        control = end;
    isLine = control == end;
}

void RZ_CurveSegment::appendCubic(const std::array<RE_Point, 4>& points, double tolerance,
                                  std::vector<RZ_CurveSegment>& segments)
{
    // The quadratic whose control point is the mean of the two that its ends' tangents give strays at most
    // sqrt(3) / 36 |P3 - 3 P2 + 3 P1 - P0| from the cubic, and that falls with the cube of the pieces.
    constexpr double kError = 0.048112522432468816;
    constexpr int kMostPieces = 64;
    const Cubic cubic(points);
    const double pieces = std::ceil(std::cbrt(kError * cubic.bend() / tolerance));
    const int count = std::clamp(static_cast<int>(pieces), 1, kMostPieces);

    const double step = 1.0 / count;
    RE_Point start = points[0];
    for (int k = 1; k <= count; ++k) {
        const double from = (k - 1) * step, to = k * step;
        const Vector first = cubic.point(from), last = cubic.point(to);
        // The two inner points of this piece as a cubic of its own, each taken on to where its tangent meets.
        const Vector near = first + (step / 2) * cubic.slope(from);
        const Vector far = last - (step / 2) * cubic.slope(to);
        const RE_Point end = k == count ? points[3] : rounded(last);
        RZ_CurveSegment piece{start, rounded(0.5 * (near + far)), end, false};
        piece.fixDegenerate();
        segments.push_back(piece);
        start = end;
    }
}
