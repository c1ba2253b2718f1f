#pragma once

#include "general/scenegraph/SG_Reservation.h"
#include "player/presenter/texture/AV_Texture.h"

#include <vector>

/// An image that the scene itself holds, drawn without smoothing. One of one or two components is tinted by
/// the material's colour; getImage() gives it in greys.
class AV_PixelTexture final : public AV_Texture {
public:
    using AV_Texture::AV_Texture;

    [[nodiscard]] AV_Image getImage() const override { return m_image; }

    void update(SG_Field* field) override;
    bool needRender(RE_Renderer&) override { return takeChanged(); }
    OS_Status render(RE_Renderer& renderer, double time) override;
    [[nodiscard]] bool onlySetsUp() const override { return true; }
    void endDraw(RE_GraphicRenderer& graphics) override;

private:
    OS_Status init() override;

    void convert(const SG_SFImage::Value& source);

    SG_SFImage* m_field = nullptr;
    int m_components = 0;
    std::vector<uint32_t> m_texels;
    std::vector<uint8_t> m_greys; ///< What is drawn of an image of one component.
    SG_MemoryCharge m_charge;     ///< Of both.
    AV_Image m_image;
};
