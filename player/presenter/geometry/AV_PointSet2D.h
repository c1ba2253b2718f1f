#pragma once

#include "player/presenter/geometry/AV_VertexGeometry.h"

/// Single pixels, each in its own colour if there are colours.
class AV_PointSet2D final : public AV_VertexGeometry {
public:
    using AV_VertexGeometry::AV_VertexGeometry;

private:
    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override { fill(graphics); }
    bool isHit(const AV_Event& event) override;
};
