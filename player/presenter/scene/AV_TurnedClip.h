#pragma once

#include "player/renderer/RE_Rectangle.h"

#include <array>
#include <cstdint>
#include <span>

/// The clip of a layer that the transforms above it turn or shear: a parallelogram of the frame. A pixel on
/// its edge shows what is drawn in it in the part that the parallelogram covers, and what lay there before in
/// the rest, as a smoothed clip path does. A value; any thread.
class AV_TurnedClip {
public:
    struct Point {
        double x = 0;
        double y = 0;

        bool operator==(const Point&) const = default;
    };

    /// `halfWidth` and `halfHeight` go from the centre to the middles of two sides, all in frame pixels.
    AV_TurnedClip(Point centre, Point halfWidth, Point halfHeight);

    /// The pixels that it touches.
    [[nodiscard]] RE_Rectangle getBounds() const;
    /// Of a point in frame pixels: the centre of pixel (x, y) is (x + 0.5, y + 0.5).
    [[nodiscard]] bool contains(Point point) const;
    /// The part of pixel (x, y) that it covers, from 0 to 1.
    [[nodiscard]] double coverage(int x, int y) const;

    /// Over `area` of a frame of `width` pixels a row, puts back what `under` held before, row after row, in
    /// the part of each pixel that lies outside.
    void restoreOutside(std::span<uint32_t> frame, int width, const RE_Rectangle& area,
                        std::span<const uint32_t> under) const;

    bool operator==(const AV_TurnedClip&) const = default;

private:
    /// Points at which `normal.x * x + normal.y * y + offset` is not negative lie on its inner side.
    struct Edge {
        Point normal;
        double offset = 0;

        [[nodiscard]] double distance(Point point) const
        {
            return normal.x * point.x + normal.y * point.y + offset;
        }
        bool operator==(const Edge&) const = default;
    };

    std::array<Point, 4> m_corners;
    std::array<Edge, 4> m_edges;
};
