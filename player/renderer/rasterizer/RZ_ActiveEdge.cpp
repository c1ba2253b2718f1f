#include "player/renderer/rasterizer/RZ_ActiveEdge.h"

#include <algorithm>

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

RZ_ActiveEdge::RZ_ActiveEdge(const RZ_PathEdge& edge, int row, RZ_Sampling sampling)
    : m_x(edge.topX),
      m_endRow(edge.bottomY),
      m_direction(edge.direction),
      m_kind(edge.isLine                            ? Kind::kLine
             : sampling == RZ_Sampling::kRowMiddles ? Kind::kCurve
                                                    : Kind::kInterpolatedCurve),
      m_sampling(sampling)
{
    const int height = edge.bottomY - edge.topY;
    if (edge.isLine) {
        // A row's middle meets a straight edge at the row's mean x. Pixel centres lie on the top of a row.
        const RZ_Fixed slope = RZ_toFixed(edge.bottomX - edge.topX) / height;
        const bool centres = sampling == RZ_Sampling::kPixelCentres;
        m_alongX.step = centres ? slope * kCentreScale : slope;
        m_alongX.position = RZ_toFixed(edge.topX) + slope * (row - edge.topY) + (centres ? 0 : slope / 2);
        roundTo(m_alongX.position);
        return;
    }

    // Two steps a row. Rows through pixel centres lie four units apart, and x is taken back along the chord.
    m_stepsLeft =
        sampling == RZ_Sampling::kPixelCentres ? std::max(2, 2 * height / kCentreScale) : 2 * height;
    m_alongX.aim(edge.topX, edge.controlX, edge.bottomX, m_stepsLeft);
    m_alongY.aim(edge.topY, edge.controlY, edge.bottomY, m_stepsLeft);
    step(row);
}

void RZ_ActiveEdge::stepCurve(int row)
{
    for (; m_alongY.position < sampleOf(row) && m_stepsLeft >= 0; --m_stepsLeft) {
        m_alongY.advance();
        m_alongX.advance();
    }
    roundTo(m_alongX.position);
}

// The steps overshoot the row. In whole pixels, or with rows four units apart, that shows, so x is taken back
// along the last step, which is short enough to be straight.
void RZ_ActiveEdge::stepCurveInterpolated(int row)
{
    const RZ_Fixed sample = sampleOf(row);
    RZ_Fixed fromX = m_alongX.position;
    RZ_Fixed fromY = m_alongY.position;
    for (; m_alongY.position < sample && m_stepsLeft >= 0; --m_stepsLeft) {
        fromX = m_alongX.position;
        fromY = m_alongY.position;
        m_alongY.advance();
        m_alongX.advance();
    }
    const RZ_Fixed rise = m_alongY.position - fromY;
    if (rise == 0)
        return roundTo(m_alongX.position);
    const RZ_Fixed product = (sample - m_alongY.position) * (m_alongX.position - fromX) / kFixedOne;
    roundTo(m_alongX.position + product * kFixedOne / rise);
}
