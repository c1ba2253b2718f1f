#pragma once

#include "player/presenter/geometry/AV_Geometry.h"

#include <optional>

/// The Shape's texture as an upright picture centred on the origin. A scale of -1 keeps the image's own
/// pixels on that axis, whatever the transforms above it.
class AV_Bitmap final : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;

    void update(SG_Field* field) override;
    void setTexture(AV_Texture* texture) override;
    [[nodiscard]] bool canBlitDirectly() const override { return m_scale == AV_Vector2{kNative, kNative}; }

private:
    static constexpr float kNative = -1;

    struct Size {
        int width = 0;
        int height = 0;
    };

    OS_Status init() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override { fill(graphics); }
    bool isHit(const AV_Event& event) override;

    [[nodiscard]] bool hasImage() const;
    [[nodiscard]] Size computeSize(const RE_GraphicRenderer& graphics) const;

    SG_SFVec2f* m_scaleField = nullptr;
    AV_Vector2 m_scale;
    AV_Texture* m_texture = nullptr;
    std::optional<Size> m_size; ///< In frame pixels, as of the last first pass; nothing without an image.
};
