#pragma once

#include "player/presenter/texture/AV_Texture.h"

/// The image of a Background2D, made on that node. It fetches one picture for each URL, in render().
class AV_BasicTexture final : public AV_Texture {
public:
    using AV_Texture::AV_Texture;

    [[nodiscard]] AV_Image getImage() const override { return m_still ? m_still->getImage() : AV_Image(); }
    [[nodiscard]] bool hasImage() const override { return getWidth() > 1; }

    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer&) override { return true; }
    /// Until it has its picture, or has failed: a still picture changes no more.
    [[nodiscard]] bool changesUnasked() const override { return !m_still && !hasFailed(); }

private:
    void urlChanged() override
    {
        m_still.reset();
        recountChangesUnasked();
    }

    std::shared_ptr<const AV_ImageProxy> m_still;
};
