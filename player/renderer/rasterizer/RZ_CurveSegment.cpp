#include "player/renderer/rasterizer/RZ_CurveSegment.h"

#include <cstdint>
#include <cstdlib>

namespace {

RE_Point midpoint(RE_Point a, RE_Point b)
{
    return {(a.x + b.x) >> 1, (a.y + b.y) >> 1};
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

} // namespace

int RZ_CurveSegment::octagonalDistance(RE_Point from, RE_Point to)
{
    const int dx = std::abs(to.x - from.x);
    const int dy = std::abs(to.y - from.y);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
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
