#pragma once

#include "player/presenter/texture/AV_Texture.h"

#include <array>
#include <vector>

/// A texture that is computed from up to three others, again whenever one of them or the operation changes.
/// While it cannot be computed, the last of them that has an image is drawn.
///
/// The node's primary object owns the sources and the result, and the others show that. When it is removed,
/// the next of them to be drawn takes over.
class AV_MatteTexture final : public AV_Texture {
public:
    using AV_Texture::AV_Texture;

    /// The last result.
    [[nodiscard]] AV_Image getImage() const override;

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    /// Computes the image, at most once a frame, and tells whether it has changed.
    bool needRender(RE_Renderer& renderer) override;
    [[nodiscard]] bool changesUnasked() const override { return true; }
    OS_Status render(RE_Renderer& renderer, double time) override;
    void endDraw(RE_GraphicRenderer& graphics) override;

private:
    struct Surface {
        SG_SFNode* field = nullptr;
        AV_Owned<AV_Texture> source;

        [[nodiscard]] AV_Image getImage() const { return source ? source->getImage() : AV_Image(); }
    };

    OS_Status init() override;
    OS_Status destroy() override;

    OS_Status becomePrimary();
    void createSource(Surface& surface);
    void step(RE_Renderer& renderer);
    void applyOperation();
    [[nodiscard]] AV_Texture* getLastSource() const;

    std::array<Surface, 3> m_surfaces; ///< surfaceA, surfaceB and alphaSurface.
    SG_SFString* m_operation = nullptr;
    SG_SFFloat* m_fraction = nullptr;
    SG_MFFloat* m_parameters = nullptr;

    std::vector<uint32_t> m_texels;
    AV_Image m_result;
    bool m_resultIsCurrent = false;
    bool m_transparent = false; ///< Whether a source is.

    uint64_t m_lastStep = 0; ///< The number of the frame.
    bool m_newImage = false;
    bool m_reportedTransparent = false;
    AV_Texture* m_drawnSource = nullptr; ///< Between render() and endDraw().
};
