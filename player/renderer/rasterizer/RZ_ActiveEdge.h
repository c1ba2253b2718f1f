#pragma once

#include "player/renderer/rasterizer/RZ_EdgeList.h"
#include "player/renderer/rasterizer/RZ_Line.h"

/// Where an edge is sampled in the rows that it crosses, and what it then tells of x.
enum class RZ_Sampling : uint8_t {
    /// Anti-aliased: the middle of every row; x in units, rounded.
    kRowMiddles,
    /// Rows are pixels: as above, with curves taken back to the row along their chords.
    kWholePixels,
    /// Quarter pixels, and only the rows through pixel centres, four apart: x is the first pixel whose
    /// centre lies on or right of the edge. Curves are taken back to the row as with whole pixels.
    kPixelCentres,
};

/// An edge of a path while it is scanned: knows where it crosses the current row.
class RZ_ActiveEdge {
public:
    /// Units in a pixel, and rows from one sample to the next, when pixel centres are sampled.
    static constexpr int kCentreShift = 2;
    static constexpr int kCentreScale = 1 << kCentreShift;

    /// Starts at `row`, which the edge must cross.
    RZ_ActiveEdge(const RZ_PathEdge& edge, int row, RZ_Sampling sampling);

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

    void roundTo(RZ_Fixed x)
    {
        // A centre lies at 4 i + 2; the first on or right of x is pixel ceil((x - 2) / 4).
        constexpr RZ_Fixed kHalfPixel = kCentreScale * kFixedOne / 2;
        m_x = m_sampling == RZ_Sampling::kPixelCentres ? RZ_floor(x + kHalfPixel - 1) >> kCentreShift
                                                       : RZ_floor(x + kFixedOne / 2);
    }
    /// Where the edge meets `row`, in 16.16 units.
    [[nodiscard]] RZ_Fixed sampleOf(int row) const
    {
        return RZ_toFixed(row) + (m_sampling == RZ_Sampling::kPixelCentres ? 0 : kFixedOne / 2);
    }

    /// A line keeps its 16.16 slope as the step of x.
    void stepLine() { roundTo(m_alongX.position += m_alongX.step); }
    void stepCurve(int row);
    void stepCurveInterpolated(int row);

    int m_x;
    int16_t m_endRow;
    int8_t m_direction;
    Kind m_kind;
    RZ_Sampling m_sampling;
    int m_stepsLeft = 0;
    Axis m_alongX;
    Axis m_alongY;
};
