#pragma once

#include "player/presenter/appearance/AV_Appearance.h"
#include "player/presenter/geometry/AV_Geometry.h"

/// Draws a geometry with an appearance, and carries what the material and the texture say about it from the
/// one to the other. Stand-ins take the place of nodes that are missing or of the wrong kind.
class AV_Shape final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// For the material.
    void setFilled(bool filled);
    void setMaterialTransparency(float transparency);
    /// For the texture: whether its image has transparent pixels.
    void setTransparency(bool textureTransparent);

    /// Above 0 for a shape that is blended and hides nothing.
    [[nodiscard]] float getTransparency() const;

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override;
    OS_Status processEvent(AV_Event& event) override;
    [[nodiscard]] bool canBlitDirectly() const override;
    /// The geometry's bounds, where the appearance only sets the renderer up for it.
    [[nodiscard]] RE_Rectangle getDrawnArea() const override;
    /// The appearance and the geometry.
    void fetchParts(int depth) const override;
    [[nodiscard]] AV_Material* getMaterial() override;
    void setTexture(AV_Texture* texture) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void createAppearance(SG_Node* node);
    void createGeometry(SG_Node* node);
    void retire(AV_Object* part);
    void passSettingsOn();

    SG_SFNode* m_appearanceField = nullptr;
    SG_SFNode* m_geometryField = nullptr;
    AV_Owned<AV_Appearance> m_appearance;
    AV_Owned<AV_Geometry> m_geometry;
    AV_Texture* m_texture = nullptr;
    float m_materialTransparency = 0;
    bool m_textureTransparent = false;
    bool m_filled = false;
};
