#pragma once

#include "player/presenter/sound/AV_SoundNode.h"

/// A sound that is panned by where its "location" lies across the frame.
class AV_Sound2D final : public AV_SoundNode {
public:
    using AV_SoundNode::AV_SoundNode;

    [[nodiscard]] bool canBlitDirectly() const override { return true; }

private:
    OS_Status init() override;
    [[nodiscard]] float computePan(const RE_GraphicRenderer& graphics) const override;

    SG_SFVec2f* m_location = nullptr;
};
