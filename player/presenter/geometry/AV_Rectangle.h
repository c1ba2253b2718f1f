#pragma once

#include "player/presenter/geometry/AV_Geometry.h"

/// A rectangle centred on the origin. A size of -1 spans the frame on that axis.
class AV_Rectangle final : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;

    void update(SG_Field* field) override;
    [[nodiscard]] bool coversFrame(RE_GraphicRenderer& graphics) override;

private:
    OS_Status init() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override;
    bool isHit(const AV_Event& event) override;

    [[nodiscard]] AV_Vector2 computeHalfSize(const RE_GraphicRenderer& graphics) const;
    /// The frame pixels that the fill covers wholly, edges included.
    [[nodiscard]] RE_Rectangle opaquePixels(const RE_GraphicRenderer& graphics) const;
    [[nodiscard]] bool drawsNothing() const { return isInvisible() || m_half == AV_Vector2(); }

    SG_SFVec2f* m_sizeField = nullptr;
    AV_Vector2 m_size;
    AV_Vector2 m_half; ///< As of the last first pass.
};
