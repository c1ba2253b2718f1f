#pragma once

#include "player/presenter/appearance/AV_Material.h"

/// The colour, the width and the style of outlines. Made by its Material2D, which it keeps informed.
class AV_LineProperties final : public AV_Object {
public:
    using AV_Object::AV_Object;

    void update(SG_Field* field) override;

private:
    OS_Status init() override;

    SG_SFColor* m_color = nullptr;
    SG_SFInt32* m_style = nullptr;
    SG_SFFloat* m_width = nullptr;
};

/// A colour and a transparency, for the inside of a geometry if it is filled and else for its outline.
class AV_Material2D final : public AV_Material {
public:
    using AV_Material::AV_Material;
    using Color = SG_SFColor::Value;

    void setLineColor(const Color& color);
    /// Every style is drawn solid.
    void setLineStyle(int32_t /*style*/) { markChanged(); }
    void setLineWidth(float width);

    [[nodiscard]] bool hasLineProperties() const override { return m_lineProperties != nullptr; }
    void applyLineProperties(RE_GraphicRenderer& graphics) override;

    void update(SG_Field* field) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void createLineProperties(SG_Node* node);

    SG_SFColor* m_emissiveColor = nullptr;
    SG_SFFloat* m_transparency = nullptr;
    SG_SFBool* m_filled = nullptr;
    SG_SFNode* m_lineProps = nullptr;
    AV_Owned<AV_LineProperties> m_lineProperties;
    Color m_color{};
    float m_alpha = 1;
    Color m_lineColor{};
    float m_lineWidth = 1;
};
