#pragma once

#include "player/presenter/sound/AV_SoundSource.h"

/// Makes a sound source audible, at its own intensity times the user's volume.
class AV_SoundNode : public AV_Object {
public:
    using AV_Object::AV_Object;

    void update(SG_Field* field) override;
    OS_Status start(double time) override { return m_source ? m_source->start(time) : kOk; }
    OS_Status stop() override { return m_source ? m_source->stop() : kOk; }
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override { return m_source && m_source->needRender(renderer); }
    [[nodiscard]] bool changesUnasked() const override { return true; }
    OS_Status processEvent(AV_Event& event) override;

protected:
    OS_Status init() override;
    OS_Status destroy() override;

    /// Where the sound comes from, between 0 (left) and 1 (right). Asked in each frame if it is spatialized.
    [[nodiscard]] virtual float computePan(const RE_GraphicRenderer& graphics) const = 0;

private:
    void createSource(SG_Node* node);
    void applyVolume();

    SG_SFFloat* m_intensity = nullptr;
    SG_SFNode* m_sourceField = nullptr;
    AV_Owned<AV_SoundSource> m_source;
    float m_volume = 1;
    std::optional<float> m_pan; ///< As the source has it.
    bool m_spatialize = false;
};
