#pragma once

#include "player/presenter/geometry/AV_VertexData.h"

#include <cstdint>
#include <optional>
#include <vector>

/// The path of a Curve2D: a view on its points and on the type codes that make them into lines and cubic
/// Bézier curves. Without codes, all the points are those of one curve.
class AV_CurvePath {
public:
    using Polyline = std::vector<AV_Vector2>;

    /// What decides into how many lines a curve is flattened, besides its size on the screen.
    struct Detail {
        float fineness = 0.5f; ///< From 0 to 1.
        bool transparent = false;
        size_t mostPoints = SIZE_MAX; ///< Beyond which flatten() gives up.
    };

    AV_CurvePath(AV_Points points, std::span<const int32_t> types) : m_points(points), m_types(types) {}

    /// Holds the whole path: its points, and the control points that it implies.
    [[nodiscard]] AV_Box getHull() const;

    /// An open polyline for each subpath, as fine as the renderer's present matrix asks for. None when they
    /// would have more points than the detail allows.
    [[nodiscard]] std::optional<std::vector<Polyline>> flatten(const RE_GraphicRenderer& graphics,
                                                               Detail detail) const;

private:
    /// Calls `moveTo(point)` for the start of each subpath, and `curveTo(controlPoints)` for each line and
    /// curve, until the points run out.
    template <typename MoveTo, typename CurveTo>
    void walk(MoveTo moveTo, CurveTo curveTo) const;

    AV_Points m_points;
    std::span<const int32_t> m_types;
};
