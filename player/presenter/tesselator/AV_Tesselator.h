#pragma once

#include "player/presenter/tesselator/AV_Contour.h"
#include "player/renderer/RE_GraphicRenderer.h"

#include <span>

/// Turns closed contours into triangles by the even-odd rule. The contours may run either way, lie in one
/// another and cross themselves, though not each other.
///
///     AV_Tesselator tesselator;
///     tesselator.newContour();               // for each contour
///     tesselator.addPoint({x, y});           // for each of its points
///     tesselator.endContour();
///     const std::vector<AV_Corner> triangles = tesselator.tesselate();
class AV_Tesselator {
public:
    /// For the next region.
    void clearContours() { *this = {}; }

    void newContour() { m_open.corners.clear(); }
    /// Returns the number of points in the contour. One that is not finite is left out.
    size_t addPoint(AV_Vector2 position, AV_Vector2 texCoord = {});
    void endContour();

    /// Three corners for each triangle. A region that would take too long is logged and left incomplete.
    [[nodiscard]] std::vector<AV_Corner> tesselate();
    /// The same without the line, for a caller that may fill an incomplete region another way.
    [[nodiscard]] std::vector<AV_Corner> tesselateQuietly();
    /// Whether the last tesselation gave every triangle, or gave up for the work that was left.
    [[nodiscard]] bool isComplete() const { return !m_allowance.isSpent(); }
    /// The line of an incomplete tesselate().
    static void logIncomplete();

private:
    AV_Contour m_open;
    std::vector<AV_Contour> m_contours;
    AV_Allowance m_allowance;
};

/// Adds a corner to the renderer's current primitive.
void AV_addCorner(RE_GraphicRenderer& graphics, const AV_Corner& corner, bool textured);

/// A point on an edge lies outside.
[[nodiscard]] bool AV_isInTriangle(AV_Vector2 point, AV_Vector2 a, AV_Vector2 b, AV_Vector2 c);
[[nodiscard]] bool AV_isInTriangles(AV_Vector2 point, std::span<const AV_Corner> triangles);
