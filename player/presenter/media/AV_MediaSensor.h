#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_MediaContext.h"

#include <vector>

/// Reports whether the media of its URLs play, where they are and how long they last. The URLs are the scene
/// root's, even inside an Inline, and share one "isActive".
class AV_MediaSensor final : public AV_Object {
public:
    using AV_Object::AV_Object;

    void update(SG_Field* field) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer&) override { return true; }
    [[nodiscard]] bool changesUnasked() const override { return true; }

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void report(AV_MediaContext& context);

    SG_MFString* m_url = nullptr;
    SG_SFTime* m_currentTime = nullptr;
    SG_SFBool* m_isActive = nullptr;
    SG_SFTime* m_duration = nullptr;
    std::vector<AV_ContextHandle> m_contexts;
    bool m_active = false;
};
