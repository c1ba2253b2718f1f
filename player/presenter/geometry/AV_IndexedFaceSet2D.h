#pragma once

#include "general/scenegraph/SG_Reservation.h"
#include "player/presenter/geometry/AV_VertexGeometry.h"
#include "player/presenter/tesselator/AV_Contour.h"

/// Polygons through indexed points, coloured by vertex or by face. Unless the set is convex each face is
/// tesselated, once for as long as its points stay. An index that names no point is skipped, and one that
/// names no colour leaves the colour as it is.
class AV_IndexedFaceSet2D final : public AV_VertexGeometry {
public:
    using AV_VertexGeometry::AV_VertexGeometry;

    void update(SG_Field* field) override;
    void setTexture(AV_Texture* texture) override { m_textured = texture != nullptr; }

private:
    struct Vertex {
        int position; ///< In the index list.
        int index;    ///< Of the point.
        AV_Corner corner;
    };

    struct Face {
        std::vector<Vertex> vertices;
        std::optional<std::vector<AV_Corner>> triangles;

        /// None when there was no room for them; what they take is added to `charge`.
        [[nodiscard]] std::span<const AV_Corner> getTriangles(SG_MemoryCharge& charge);
    };

    class Palette;

    OS_Status init() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override { draw(graphics, RE_Mode::kLineLoop); }
    bool isHit(const AV_Event& event) override;

    [[nodiscard]] AV_Indices getIndices() const { return {m_coordIndex, getPoints().size()}; }
    [[nodiscard]] std::vector<Face>& getFaces();
    /// None when there is no room for them.
    [[nodiscard]] std::vector<Face> readFaces() const;
    [[nodiscard]] std::vector<Face> readFaces(const AV_Indices& indices) const;
    void draw(RE_GraphicRenderer& graphics, RE_Mode mode);
    void drawMesh(RE_GraphicRenderer& graphics, const Palette& palette);

    SG_MFInt32* m_setColorIndex = nullptr;
    SG_MFInt32* m_setCoordIndex = nullptr;
    SG_MFInt32* m_setTexCoordIndex = nullptr;
    /// The lists in use: the node's own, or after an event the event's until what they index changes.
    SG_MFInt32* m_colorIndex = nullptr;
    SG_MFInt32* m_coordIndex = nullptr;
    SG_MFInt32* m_texCoordIndex = nullptr;
    SG_SFNode* m_texCoord = nullptr;
    SG_MFVec2f* m_texPoints = nullptr;
    bool m_colorPerVertex = true;
    bool m_convex = true;
    bool m_textured = false;

    std::optional<std::vector<Face>> m_faces; ///< Empty when there is no room for them.
    SG_MemoryCharge m_facesCharge;            ///< Their triangles too.
};
