#pragma once

#include "player/presenter/geometry/AV_Geometry.h"
#include "player/presenter/geometry/AV_VertexData.h"

/// A geometry made of the points of a "coord" node and the colours of a "color" node. It follows both fields
/// and the lists in their nodes.
class AV_VertexGeometry : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;

    /// Marks the geometry changed, whatever the field.
    void update(SG_Field* field) override;

protected:
    OS_Status init() override;

    [[nodiscard]] bool isCoordField(const SG_Field* field) const { return field == m_coord; }
    [[nodiscard]] bool isColorField(const SG_Field* field) const { return field == m_color; }
    [[nodiscard]] bool isColorList(const SG_Field* field) const { return field == m_colors; }

    [[nodiscard]] AV_Points getPoints() const { return AV_Points(m_points); }
    [[nodiscard]] AV_Colors getColors() const { return AV_Colors(m_colors); }
    [[nodiscard]] bool hasColors() const { return m_colors != nullptr; }

    /// The frame pixels of the centred box around the points that `indices` names. The box is kept until the
    /// next update().
    [[nodiscard]] RE_Rectangle projectBox(const RE_GraphicRenderer& graphics, const AV_Indices& indices);

    /// How near, in local units, the pointer must come to something that has no area.
    [[nodiscard]] float getHitTolerance() const;

private:
    SG_SFNode* m_color = nullptr;
    SG_SFNode* m_coord = nullptr;
    SG_MFColor* m_colors = nullptr;
    SG_MFVec2f* m_points = nullptr;
    std::optional<AV_Vector2> m_boxSize;
};
