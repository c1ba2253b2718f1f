/*
 * Draws the whole coordinate list as pixels, and counts a hit within a small square around a
 * point.
 */
#include "player/presenter/geometry/AV_PointSet2D.h"

bool AV_PointSet2D::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    // With no index field the view counts 0, 1, 2 and so on, so the box takes in every point.
    const RE_Rectangle box = projectBox(graphics, AV_Indices(nullptr, getPoints().size()));
    setBounds(graphics, widen(box, 1 + getLineMargin(graphics)), force);
    return false;
}

void AV_PointSet2D::fill(RE_GraphicRenderer& graphics)
{
    const AV_Points points = getPoints();
    const AV_Colors colors = getColors();
    if (points.size() == 0)
        return;
    graphics.setSmoothShading(hasColors());
    graphics.setMode(RE_Mode::kPoints);
    for (int i = 0; i < points.size(); ++i) {
        // Past the last colour this changes nothing: with two colours, the third point and those
        // after it keep the second.
        colors.select(graphics, i);
        graphics.vertex(points[i].x, points[i].y);
    }
    graphics.end();
    graphics.setSmoothShading(false);
}

bool AV_PointSet2D::isHit(const AV_Event& event)
{
    const auto [x, y] = event.getLocalPosition();
    const AV_Points points = getPoints();
    const float tolerance = getHitTolerance();
    for (int i = 0; i < points.size(); ++i) {
        if (std::abs(points[i].x - x) <= tolerance && std::abs(points[i].y - y) <= tolerance)
            return true;
    }
    return false;
}
