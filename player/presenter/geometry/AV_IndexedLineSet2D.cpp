/*
 * Draws polylines and tests the pointer against their segments. Both walk the same index list, in
 * which an end marker closes one polyline and the next entry opens another. An update first
 * settles which index lists are in force, then lets the base class drop its cached box, so the
 * next bounds are computed from the new indices.
 */
#include "player/presenter/geometry/AV_IndexedLineSet2D.h"

namespace {

/// The distance is measured along y, or along x for an upright segment.
bool isOnSegment(AV_Vector2 point, AV_Vector2 from, AV_Vector2 to, float tolerance)
{
    AV_Vector2 direction{to.x - from.x, to.y - from.y};
    AV_Vector2 offset{point.x - from.x, point.y - from.y};
    // An upright segment has no slope along x, so the axes trade places. From (2, 0) to (2, 10)
    // with the point (2.5, 4), the offset becomes (4, 0.5), which gives 0.4 along the segment and
    // a distance of 0.5.
    if (direction.x == 0) {
        std::swap(direction.x, direction.y);
        std::swap(offset.x, offset.y);
    }
    // Still zero after the swap means that both ends coincide, and the division below would have
    // no meaning.
    if (direction.x == 0)
        return false;
    const float along = offset.x / direction.x;
    return along >= 0 && along <= 1 && std::abs(offset.y - along * direction.y) <= tolerance;
}

} // namespace

OS_Status AV_IndexedLineSet2D::init()
{
    observe(m_setColorIndex, "set_colorIndex");
    observe(m_setCoordIndex, "set_coordIndex");
    if (SG_SFBool* colorPerVertex = nullptr; find(colorPerVertex, "colorPerVertex"))
        m_colorPerVertex = colorPerVertex->getValue();
    return AV_VertexGeometry::init();
}

void AV_IndexedLineSet2D::update(SG_Field* field)
{
    if (field == m_setColorIndex)
        m_colorIndex = m_setColorIndex;
    else if (field == m_setCoordIndex)
        m_coordIndex = m_setCoordIndex;
    else if (isColorField(field))
        find(m_colorIndex, "colorIndex");
    else if (isCoordField(field))
        find(m_coordIndex, "coordIndex");
    AV_VertexGeometry::update(field);
}

bool AV_IndexedLineSet2D::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    setMitredBounds(graphics, widen(projectBox(graphics, getIndices()), 2 + getLineMargin(graphics)), force);
    return false;
}

void AV_IndexedLineSet2D::fill(RE_GraphicRenderer& graphics)
{
    if (isInvisible() || getPoints().size() == 0)
        return;
    graphics.setSmoothShading(hasColors() && m_colorPerVertex);
    const int count = getIndices().size();
    // For the indices 0 1 2 -1 3 4, the first call returns 3 and the second starts at 4 and
    // returns 6, which ends the loop. Two end markers in a row make an empty polyline that still
    // uses up a number, and so a colour.
    for (int start = 0, number = 0; start < count; ++number)
        start = drawPolyline(graphics, start, number) + 1;
    graphics.setSmoothShading(false);
}

int AV_IndexedLineSet2D::drawPolyline(RE_GraphicRenderer& graphics, int start, int number) const
{
    const AV_Points points = getPoints();
    const AV_Colors colors = getColors();
    const AV_Indices indices = getIndices();
    const AV_Indices colorIndices(m_colorIndex, colors.size());

    if (!m_colorPerVertex)
        colors.select(graphics, colorIndices[number]);
    graphics.setMode(RE_Mode::kLineStrip);
    int position = start;
    // Reading past the list also gives kEnd, so the last polyline needs no marker.
    for (; indices[position] != AV_Indices::kEnd; ++position) {
        const std::optional<AV_Vector2> point = points.get(indices[position]);
        if (!point)
            continue;
        // Without colour indices a vertex takes the colour with its point's number. With them it
        // takes the entry at its own position, so end markers hold a place in both lists.
        if (m_colorPerVertex)
            colors.select(graphics, colorIndices.isImplicit() ? indices[position] : colorIndices[position]);
        graphics.vertex(point->x, point->y);
    }
    graphics.end();
    return position;
}

bool AV_IndexedLineSet2D::isHit(const AV_Event& event)
{
    const AV_Points points = getPoints();
    const AV_Indices indices = getIndices();
    std::optional<AV_Vector2> previous;
    for (int position = 0; position < indices.size(); ++position) {
        const std::optional<AV_Vector2> point = points.get(indices[position]);
        if (point && previous && isOnSegment(event.getLocalPosition(), *previous, *point, getHitTolerance()))
            return true;
        // An index that names no point keeps the previous one, so the segment spans the gap as it
        // does when drawn. An end marker clears it, or two polylines would seem joined.
        if (point || indices[position] == AV_Indices::kEnd)
            previous = point;
    }
    return false;
}
