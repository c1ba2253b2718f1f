#pragma once

#include "player/renderer/RE_Rectangle.h"

#include <array>
#include <utility>
#include <vector>

/// A straight line or a quadratic Bézier curve, in the path rasterizer's units.
struct RZ_CurveSegment {
    RE_Point start;
    RE_Point control; ///< Of no meaning for a line.
    RE_Point end;
    bool isLine = true;

    [[nodiscard]] static RZ_CurveSegment line(RE_Point start, RE_Point end)
    {
        return {start, end, end, true};
    }

    /// A cheap estimate of the distance between two points.
    [[nodiscard]] static int octagonalDistance(RE_Point from, RE_Point to);

    /// How far the control point lies from the middle of the chord; 0 for a line.
    [[nodiscard]] int flatness() const;

    [[nodiscard]] std::pair<RZ_CurveSegment, RZ_CurveSegment> splitHalf() const;
    /// Splits at the parameter `t`, a 16.16 fraction.
    [[nodiscard]] std::pair<RZ_CurveSegment, RZ_CurveSegment> splitAt(int t) const;

    /// Makes a line of a curve whose control point is one of its ends.
    void fixDegenerate();

    /// Appends quadratics that stay within `tolerance` of the cubic Bézier curve over these four points.
    static void appendCubic(const std::array<RE_Point, 4>& points, double tolerance,
                            std::vector<RZ_CurveSegment>& segments);
};
