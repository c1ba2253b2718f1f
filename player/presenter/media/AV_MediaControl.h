#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_MediaContext.h"

/// Sets the range and the speed at which the media of a URL play, prerolls them and mutes them. The URL is
/// the scene root's, even inside an Inline.
class AV_MediaControl final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Another control has taken the media over.
    void disable();

    void update(SG_Field* field) override;
    OS_Status render(RE_Renderer& renderer, double time) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    [[nodiscard]] bool isEnabled() const { return m_enabled && m_enabled->getValue(); }
    void openMedia();
    void releaseMedia();
    void requestPlay();

    SG_MFString* m_url = nullptr;
    SG_SFFloat* m_speed = nullptr;
    SG_SFTime* m_startTime = nullptr;
    SG_SFTime* m_stopTime = nullptr;
    SG_SFBool* m_preRoll = nullptr;
    SG_SFBool* m_mute = nullptr;
    SG_SFBool* m_enabled = nullptr;
    SG_SFBool* m_isPreRolled = nullptr;
    AV_ContextHandle m_context;
};
