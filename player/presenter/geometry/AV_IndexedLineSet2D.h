#pragma once

#include "player/presenter/geometry/AV_VertexGeometry.h"

/// Polylines through indexed points, coloured by vertex or by polyline. An index that names no point is
/// skipped, and one that names no colour leaves the colour as it is.
class AV_IndexedLineSet2D final : public AV_VertexGeometry {
public:
    using AV_VertexGeometry::AV_VertexGeometry;

    void update(SG_Field* field) override;

private:
    OS_Status init() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override { fill(graphics); }
    bool isHit(const AV_Event& event) override;

    [[nodiscard]] AV_Indices getIndices() const { return {m_coordIndex, getPoints().size()}; }
    /// Draws the polyline that starts at a position of the index list, and returns the position of its end.
    int drawPolyline(RE_GraphicRenderer& graphics, int start, int number) const;

    SG_MFInt32* m_setColorIndex = nullptr;
    SG_MFInt32* m_setCoordIndex = nullptr;
    /// The lists in use: the node's own, or after an event the event's until the points or colours are
    /// replaced.
    SG_MFInt32* m_colorIndex = nullptr;
    SG_MFInt32* m_coordIndex = nullptr;
    bool m_colorPerVertex = true;
};
