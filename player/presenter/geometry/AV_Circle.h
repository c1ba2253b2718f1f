#pragma once

#include "player/presenter/geometry/AV_Geometry.h"

#include <span>
#include <vector>

/// A circle around the origin, drawn as a polygon whose sides stray from the circle by less than a tenth of a
/// pixel on the screen.
class AV_Circle final : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;

    void update(SG_Field* field) override;

private:
    OS_Status init() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override;
    bool isHit(const AV_Event& event) override;

    /// The corners of the polygon, for a radius of 1, made anew when the circle's size on the screen needs
    /// another count of them.
    [[nodiscard]] std::span<const AV_Vector2> getCorners();

    SG_SFFloat* m_radiusField = nullptr;
    float m_radius = 0; ///< As of the last first pass.
    std::vector<AV_Vector2> m_corners;
};
