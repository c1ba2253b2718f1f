/*
 * Keeps the point and colour lists of the two followed nodes at hand for the derived geometries,
 * and caches the size of their box.
 */
#include "player/presenter/geometry/AV_VertexGeometry.h"

#include "player/presenter/AV_Scene.h"

OS_Status AV_VertexGeometry::init()
{
    follow(m_color, "color");
    follow(m_coord, "coord");
    return kOk;
}

void AV_VertexGeometry::update(SG_Field* field)
{
    if (field == m_color)
        observeIn(m_color->getValue(), m_colors, "color");
    else if (field == m_coord)
        observeIn(m_coord->getValue(), m_points, "point");
    // Derived classes pass their index changes here too, so the box goes whatever the field.
    m_boxSize.reset();
    markChanged();
}

RE_Rectangle AV_VertexGeometry::projectBox(const RE_GraphicRenderer& graphics, const AV_Indices& indices)
{
    if (!m_boxSize)
        m_boxSize = AV_Box::around(getPoints(), indices).getCentredSize();
    return graphics.projectBounds(m_boxSize->x, m_boxSize->y);
}

float AV_VertexGeometry::getHitTolerance() const
{
    return getScene().isPixelMetric() ? 1.0f : 0.01f;
}
