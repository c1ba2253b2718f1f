#pragma once

#include "player/presenter/appearance/AV_Material.h"
#include "player/presenter/texture/AV_Texture.h"

/// The material and the texture of a Shape. A Shape without an Appearance node has one without a node.
class AV_Appearance final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// For a MaterialKey: lends the texture a key, or null, until the next call.
    void setKey(const AV_ColorKey* key);

    /// Undoes what render() and the Shape have switched on for the geometry.
    void postRender(RE_GraphicRenderer& graphics);

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override;
    [[nodiscard]] bool canBlitDirectly() const override;
    [[nodiscard]] bool canStandAlone() const override { return false; }
    /// The material and the texture.
    void fetchParts(int depth) const override
    {
        fetchPart(m_material.get(), depth);
        fetchPart(m_texture.get(), depth);
    }
    [[nodiscard]] AV_Material* getMaterial() override { return m_material.get(); }
    void setTexture(AV_Texture* texture) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void createMaterial(SG_Node* node);
    void createTexture(SG_Node* node);

    SG_SFNode* m_materialField = nullptr;
    SG_SFNode* m_textureField = nullptr;
    AV_Owned<AV_Material> m_material;
    AV_Owned<AV_Texture> m_texture;
    const AV_ColorKey* m_key = nullptr;
};
