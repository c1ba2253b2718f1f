#include "player/renderer/rasterizer/RZ_ActiveEdge.h"

namespace {

/// Rows are sampled across their middle, where they meet a straight edge at its mean x.
RZ_Fixed middleOf(int row)
{
    return RZ_toFixed(row) + kFixedOne / 2;
}

} // namespace

void RZ_ActiveEdge::Axis::aim(int start, int control, int end, int steps)
{
    constexpr int kFractionBits = 24;
    const int64_t increment = (int64_t{1} << kFractionBits) / steps;
    const int64_t squared = increment * increment >> kFractionBits;
    position = RZ_toFixed(start);
    // The first difference holds half the second, or the walk ends short of the curve's end by its bend.
    step = increment * 2 * (control - start) + squared * (end - 2 * control + start);
    secondDifference = squared * 2 * (end - 2 * control + start);
}

RZ_ActiveEdge::RZ_ActiveEdge(const RZ_PathEdge& edge, int row, bool antialias)
    : m_x(edge.topX),
      m_endRow(edge.bottomY),
      m_direction(edge.direction),
      m_kind(edge.isLine ? Kind::kLine
             : antialias ? Kind::kCurve
                         : Kind::kInterpolatedCurve)
{
    const int height = edge.bottomY - edge.topY;
    if (edge.isLine) {
        m_alongX.step = RZ_toFixed(edge.bottomX - edge.topX) / height;
        m_alongX.position = RZ_toFixed(edge.topX) + m_alongX.step * (row - edge.topY) + m_alongX.step / 2;
        roundTo(m_alongX.position);
        return;
    }

    m_stepsLeft = 2 * height;
    m_alongX.aim(edge.topX, edge.controlX, edge.bottomX, m_stepsLeft);
    m_alongY.aim(edge.topY, edge.controlY, edge.bottomY, m_stepsLeft);
    step(row);
}

void RZ_ActiveEdge::stepCurve(int row)
{
    for (; m_alongY.position < middleOf(row) && m_stepsLeft >= 0; --m_stepsLeft) {
        m_alongY.advance();
        m_alongX.advance();
    }
    roundTo(m_alongX.position);
}

// The steps overshoot the row. With whole pixels for units that shows, so x is taken back along the chord.
void RZ_ActiveEdge::stepCurveInterpolated(int row)
{
    const RZ_Fixed fromX = m_alongX.position;
    const RZ_Fixed fromY = m_alongY.position;
    stepCurve(row);
    const RZ_Fixed rise = m_alongY.position - fromY;
    if (rise == 0)
        return;
    const RZ_Fixed product = (middleOf(row) - m_alongY.position) * (m_alongX.position - fromX) / kFixedOne;
    roundTo(m_alongX.position + product * kFixedOne / rise);
}
