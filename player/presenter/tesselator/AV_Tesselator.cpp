/*
 * Gathers points into contours and turns these into a flat list of triangle corners. endContour()
 * splits the open contour into loops and keeps them; tesselate() then joins the holes to their
 * outlines and clips ears off the result. Splitting, joining and clipping share one allowance,
 * which only clearContours() renews, so isComplete() speaks for all contours since then.
 */
#include "player/presenter/tesselator/AV_Tesselator.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"

size_t AV_Tesselator::addPoint(AV_Vector2 position, AV_Vector2 texCoord)
{
    if (std::isfinite(position.x) && std::isfinite(position.y))
        m_open.corners.push_back({position, texCoord});
    return m_open.size();
}

void AV_Tesselator::endContour()
{
    // Both the scene and the caller may have closed the contour by repeating its first point.
    std::vector<AV_Corner>& corners = m_open.corners;
    // Drops up to two repeats: A B C A A becomes A B C. A lone point equals itself and is dropped
    // as well.
    for (int i = 0; i < 2 && !corners.empty() && corners.back().position == corners.front().position; ++i)
        corners.pop_back();

    for (AV_Contour& loop : AV_splitContour(m_open, m_allowance)) {
        // Fewer than three corners enclose no area.
        if (loop.size() >= 3)
            m_contours.push_back(std::move(loop));
    }
    corners.clear();
}

std::vector<AV_Corner> AV_Tesselator::tesselate()
{
    std::vector<AV_Corner> triangles = tesselateQuietly();
    // A tesselation cut short because the process is ending says nothing about the shape, so it is
    // not logged.
    if (!isComplete() && !OS_isInterruptRequested())
        logIncomplete();
    return triangles;
}

std::vector<AV_Corner> AV_Tesselator::tesselateQuietly()
{
    std::vector<AV_Corner> triangles;
    for (const AV_Contour& contour : AV_joinHoles(m_contours, m_allowance))
        AV_clipEars(contour, triangles, m_allowance);
    return triangles;
}

void AV_Tesselator::logIncomplete()
{
    OS_LOG_WARNING("tesselator", "The shape is too intricate to be filled in full");
}

void AV_addCorner(RE_GraphicRenderer& graphics, const AV_Corner& corner, bool textured)
{
    if (textured)
        graphics.texCoord(corner.texCoord.x, corner.texCoord.y);
    graphics.flaggedVertex(corner.position.x, corner.position.y, corner.onOutline);
}

bool AV_isInTriangle(AV_Vector2 point, AV_Vector2 a, AV_Vector2 b, AV_Vector2 c)
{
    // The point is inside when it lies on the same side of all three edges. Either sign will do,
    // so the triangle may run either way, and a zero, for a point on an edge, fails both tests.
    const float ab = AV_cross(a, b, point);
    const float bc = AV_cross(b, c, point);
    const float ca = AV_cross(c, a, point);
    return (ab > 0 && bc > 0 && ca > 0) || (ab < 0 && bc < 0 && ca < 0);
}

bool AV_isInTriangles(AV_Vector2 point, std::span<const AV_Corner> triangles)
{
    for (; triangles.size() >= 3; triangles = triangles.subspan(3)) {
        if (AV_isInTriangle(point, triangles[0].position, triangles[1].position, triangles[2].position))
            return true;
    }
    return false;
}
