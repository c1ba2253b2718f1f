#pragma once

#include "player/presenter/bindable/AV_Background2D.h"
#include "player/presenter/grouping/AV_Layer.h"

/// Draws its background and its children about its own centre, clipped to its rectangle.
class AV_Layer2D final : public AV_Layer {
public:
    using AV_Layer::AV_Layer;

    void update(SG_Field* field) override;
    void updateBindable(AV_BindableType type) override;

    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override;
    OS_Status processEvent(AV_Event& event) override;
    /// The layer's own members beyond the first lines, and its background.
    void fetchParts(int depth) const override;

private:
    class Inside;

    OS_Status init() override;
    OS_Status destroy() override;

    void backgroundChanged(SG_Node* node);
    void prepareBackground(RE_Renderer& renderer);
    [[nodiscard]] AV_Vector2 getAreaSize() const;
    [[nodiscard]] bool isOutside(const AV_Event& event) const;
    void keepUnder(std::span<const uint32_t> frame, int width, const RE_Rectangle& area);

    SG_SFNode* m_backgroundField = nullptr;
    AV_Owned<AV_Background2D> m_ownBackground; ///< For the node that the field held at first.
    AV_Background2D* m_activeBackground = nullptr;

    /// The background that was prepared in that frame, and so has to be drawn in it.
    AV_Background2D* m_preparedBackground = nullptr;
    uint64_t m_preparedFrame = 0;
    RE_Rectangle m_bounds = kEmpty; ///< The part of the frame that shows the layer.
    /// What lay under a turned layer's clip before it drew, row after row.
    std::vector<uint32_t> m_under;
};
