#pragma once

#include "player/renderer/rasterizer/RZ_EdgeList.h"
#include "player/renderer/rasterizer/RZ_Line.h"

/// An edge of a path while it is scanned: knows where it crosses the current row.
class RZ_ActiveEdge {
public:
    /// Starts at `row`, which the edge must cross; x is where it crosses the middle of each row.
    RZ_ActiveEdge(const RZ_PathEdge& edge, int row, bool antialias);

    [[nodiscard]] int x() const { return m_x; }
    [[nodiscard]] int direction() const { return m_direction; }
    /// The first row that the edge no longer crosses.
    [[nodiscard]] int endRow() const { return m_endRow; }

    /// Moves on to `row`, the next one.
    void step(int row)
    {
        if (m_kind == Kind::kLine)
            stepLine();
        else if (m_kind == Kind::kCurve)
            stepCurve(row);
        else
            stepCurveInterpolated(row);
    }

private:
    enum class Kind : uint8_t { kLine, kCurve, kInterpolatedCurve };

    /// One coordinate of a quadratic, walked by forward differences in 8.24.
    struct Axis {
        RZ_Fixed position = 0;
        int64_t step = 0;
        int64_t secondDifference = 0;

        void aim(int start, int control, int end, int steps);
        void advance()
        {
            position += step >> 8;
            step += secondDifference;
        }
    };

    void roundTo(RZ_Fixed x) { m_x = RZ_floor(x + kFixedOne / 2); }

    /// A line keeps its 16.16 slope as the step of x.
    void stepLine() { roundTo(m_alongX.position += m_alongX.step); }
    void stepCurve(int row);
    void stepCurveInterpolated(int row);

    int m_x;
    int16_t m_endRow;
    int8_t m_direction;
    Kind m_kind;
    int m_stepsLeft = 0;
    Axis m_alongX;
    Axis m_alongY;
};
