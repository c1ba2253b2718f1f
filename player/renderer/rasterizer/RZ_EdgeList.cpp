#include "player/renderer/rasterizer/RZ_EdgeList.h"

#include <utility>

namespace {

constexpr int kMaxDepth = 16;
/// A control point that lies less than this beyond a curve's rows is pulled in; otherwise the curve is split.
constexpr int kOvershoot = 3;
/// Forward differencing is too coarse for taller curves.
constexpr int kMaxCurveHeight = 256;

bool fits(RE_Point point)
{
    return std::in_range<int16_t>(point.x) && std::in_range<int16_t>(point.y);
}

/// The parameter, in 16.16, at which a curve turns round vertically.
int turningPoint(const RZ_CurveSegment& curve)
{
    const int bend = curve.start.y - 2 * curve.control.y + curve.end.y;
    return bend == 0 ? 0 : static_cast<int>(int64_t{curve.start.y - curve.control.y} * 65536 / bend);
}

} // namespace

void RZ_EdgeList::clear()
{
    m_edges.clear();
    m_overflowed = false;
    m_full = false;
}

void RZ_EdgeList::release()
{
    clear();
    m_edges.shrink_to_fit();
}

void RZ_EdgeList::addSegment(const RZ_CurveSegment& segment)
{
    // Every piece lies within the hull of these points.
    if (fits(segment.start) && fits(segment.control) && fits(segment.end))
        subdivide(segment, 1);
    else
        m_overflowed = true;
}

void RZ_EdgeList::subdivide(const RZ_CurveSegment& segment, int depth)
{
    if (depth > kMaxDepth)
        return;
    const auto subdivideBoth = [&](const std::pair<RZ_CurveSegment, RZ_CurveSegment>& halves) {
        subdivide(halves.first, depth + 1);
        subdivide(halves.second, depth + 1);
    };

    const bool upwards = segment.start.y > segment.end.y;
    const RE_Point top = upwards ? segment.end : segment.start;
    const RE_Point bottom = upwards ? segment.start : segment.end;

    RZ_CurveSegment piece = segment;
    if (!piece.isLine) {
        if (piece.control.y <= top.y - kOvershoot || piece.control.y >= bottom.y + kOvershoot)
            return subdivideBoth(piece.splitAt(turningPoint(piece)));
        piece.control.y = std::clamp(piece.control.y, top.y, bottom.y);
        if (bottom.y - top.y > kMaxCurveHeight)
            return subdivideBoth(piece.splitHalf());
    }
    if (top.y == bottom.y)
        return;
    if (m_edges.size() >= m_mostEdges) {
        m_full = true;
        return;
    }

    const auto narrow = [](int value) { return static_cast<int16_t>(value); };
    m_edges.push_back({narrow(top.x), narrow(top.y), narrow(piece.control.x), narrow(piece.control.y),
                       narrow(bottom.x), narrow(bottom.y), static_cast<int8_t>(upwards ? -1 : 1),
                       piece.flatness() <= 1});
}
