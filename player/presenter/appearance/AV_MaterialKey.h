#pragma once

#include "player/presenter/appearance/AV_Material.h"
#include "player/presenter/texture/AV_ColorKey.h"

/// Makes the pixels of a video transparent where they are near a colour. It sets no colour of its own.
class AV_MaterialKey final : public AV_Material {
public:
    using AV_Material::AV_Material;

    void update(SG_Field* field) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer&) override { return takeChanged(); }

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void lendKey(bool keyed);

    SG_SFColor* m_keyColor = nullptr;
    SG_SFFloat* m_lowThreshold = nullptr;
    SG_SFFloat* m_highThreshold = nullptr;
    SG_SFFloat* m_transparency = nullptr;
    SG_SFBool* m_isKeyed = nullptr;
    SG_SFBool* m_isRGB = nullptr; ///< The key is always compared in RGB.
    AV_ColorKey m_key;
};
