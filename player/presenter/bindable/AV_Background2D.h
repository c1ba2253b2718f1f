#pragma once

#include "player/presenter/bindable/AV_Bindable.h"
#include "player/presenter/texture/AV_BasicTexture.h"

/// Fills the frame or a layer with a colour or an image.
///
/// It takes no part in its group's passes: the owner of its manager calls prepareArea() before it prepares
/// its children and draw() before it draws them. Since it is an occluder, the background that was prepared
/// must be the one that is drawn, even if it has been unbound or removed in between.
class AV_Background2D final : public AV_Bindable {
public:
    using AV_Bindable::AV_Bindable;

    /// The bound background, or null.
    [[nodiscard]] static AV_Background2D* getActive(const AV_BindableManager& manager);

    /// The size in scene units of an area of so many pixels.
    [[nodiscard]] static AV_Vector2 areaSize(bool pixelMetric, int width, int height);

    /// `size` is that of the area to cover, which is centred on the origin.
    void prepareArea(RE_Renderer& renderer, AV_Vector2 size);
    void draw(RE_Renderer& renderer, AV_Vector2 size);

    [[nodiscard]] AV_BindableType getBindableType() const override { return AV_BindableType::kBackground2D; }
    void update(SG_Field* field) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    /// Takes what the frame needs from the texture after it rendered, so that a frame without an image does
    /// not reach into it.
    void keepTextureState();

    SG_SFColor* m_backColor = nullptr;
    SG_MFString* m_url = nullptr;
    AV_Owned<AV_BasicTexture> m_texture;
    SG_SFColor::Value m_color{};
    RE_Rectangle m_bounds;
    bool m_imageShown = false;
    // Copies of the texture's state, kept by keepTextureState() and reset when the URL changes.
    bool m_hasImage = false;
    bool m_imageTransparent = false;
    bool m_fetching = false; ///< Whether render() may still bring the image.
};
