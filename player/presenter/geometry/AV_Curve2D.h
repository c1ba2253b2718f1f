#pragma once

#include "general/scenegraph/SG_Reservation.h"
#include "player/presenter/geometry/AV_CurvePath.h"
#include "player/presenter/geometry/AV_Geometry.h"
#include "player/presenter/tesselator/AV_Contour.h"
#include "player/renderer/rasterizer/RZ_PathRasterizer.h"

/// A path of lines and Bézier curves. The path rasterizer outlines it, and at high quality fills it too.
/// Otherwise, and when the rasterizer refuses the path, it is flattened and drawn as lines and triangles; a
/// path too long for the tesselator to finish is filled by the rasterizer after all.
///
/// Those are kept until the node changes, and all the objects of a node use the triangles of its primary.
/// What they take counts against scene.maxMemory, and a path that would pass it is not drawn.
class AV_Curve2D final : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;

    void update(SG_Field* field) override;
    void setTexture(AV_Texture* texture) override { m_textured = texture != nullptr; }

private:
    using Polylines = std::vector<AV_CurvePath::Polyline>;
    using Triangles = std::shared_ptr<const std::vector<AV_Corner>>;

    OS_Status init() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override;
    bool isHit(const AV_Event& event) override;

    [[nodiscard]] std::span<const int32_t> getTypes() const;
    [[nodiscard]] AV_CurvePath getPath() const { return {AV_Points(m_points), getTypes()}; }
    [[nodiscard]] RZ_BoundingBox projectBox(const RE_GraphicRenderer& graphics) const;
    [[nodiscard]] RZ_PathRasterizer& getRasterizer(const RE_GraphicRenderer& graphics);
    [[nodiscard]] const Polylines& getPolylines(const RE_GraphicRenderer& graphics);
    [[nodiscard]] Triangles getTriangles(const RE_GraphicRenderer& graphics);
    /// False when the rasterizer refuses the path.
    [[nodiscard]] bool paintPath(RE_GraphicRenderer& graphics);
    /// Charges what the rasterizer holds; false when it refused the path for want of room.
    bool chargeRasterizer();
    /// Says once that the path is too large to be drawn.
    void refuseAsTooLarge();

    SG_SFNode* m_coord = nullptr;
    SG_MFVec2f* m_points = nullptr;
    SG_SFFloat* m_fineness = nullptr;
    SG_MFInt32* m_types = nullptr;
    bool m_textured = false;

    AV_Box m_box; ///< Around the points.
    AV_Vector2 m_hullSize;
    std::optional<RZ_PathRasterizer> m_rasterizer;
    bool m_filledAsPath = false; ///< Whether the rasterizer or the triangles know what was filled last.
    std::optional<Polylines> m_polylines;
    Triangles m_triangles;           ///< Empty when there was no room for them.
    bool m_partlyTesselated = false; ///< Whether the tesselator gave up on this object's triangles.
    SG_MemoryCharge m_charge;        ///< Of the polylines, and of the triangles this object made.
    SG_MemoryCharge m_rasterCharge;  ///< Of the rasterizer's edges and arrays.
    bool m_tooLarge = false;         ///< Whether drawing the path would pass scene.maxMemory.
};
