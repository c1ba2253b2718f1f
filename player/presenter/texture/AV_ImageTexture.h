#pragma once

#include "player/presenter/texture/AV_Texture.h"

/// A still image from a URL. It is decoded once for all the textures of a media owner that name that URL; of
/// the objects of one node, only the primary opens media.
class AV_ImageTexture final : public AV_Texture {
public:
    using AV_Texture::AV_Texture;

    [[nodiscard]] AV_Image getImage() const override { return m_proxy ? m_proxy->getImage() : AV_Image(); }

    OS_Status start(double time) override;
    OS_Status stop() override;
    /// Looks for the image, so that a Bitmap has its size in the frame in which it arrives. True until then.
    bool needRender(RE_Renderer& renderer) override;
    /// Only while it looks for its image.
    [[nodiscard]] bool changesUnasked() const override { return isWaiting(); }
    OS_Status render(RE_Renderer& renderer, double time) override;
    [[nodiscard]] bool onlySetsUp() const override { return true; }

private:
    OS_Status init() override;
    OS_Status destroy() override;
    void urlChanged() override;
    void propertyFailed() override;
    /// A still image whose texels would pass scene.maxMemory, as its header tells, is refused before it is
    /// decoded, with the bound's line: decoding it would take several times as much.
    bool refusesToStart() override;

    [[nodiscard]] bool isWaiting() const { return !m_proxy && !hasFailed(); }
    void load();
    void shareWith(AV_ImageTexture& primary);
    void takeProxy(std::shared_ptr<const AV_ImageProxy> proxy);

    std::shared_ptr<const AV_ImageProxy> m_proxy;
};
