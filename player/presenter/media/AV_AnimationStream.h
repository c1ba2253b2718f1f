#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_MediaContext.h"
#include "player/presenter/media/AV_TimeRange.h"

/// Plays the first of its URLs that is a scene-description stream, such as BIFS-Anim, into the scene graph
/// that it lies in. It does so in the second pass, so what it changes shows in the next frame.
class AV_AnimationStream final : public AV_Object {
public:
    using AV_Object::AV_Object;

    void update(SG_Field* field) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer& renderer) override;
    [[nodiscard]] bool changesUnasked() const override { return true; }

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void step(double time);
    [[nodiscard]] bool checkMedia();
    void openNextUrl();
    void releaseMedia();
    void followTimeRange(double time);
    void applyFrames();

    SG_SFTime* m_startTime = nullptr;
    SG_SFTime* m_stopTime = nullptr;
    SG_SFBool* m_loop = nullptr;
    SG_SFBool* m_isActive = nullptr;
    SG_MFString* m_url = nullptr;

    int m_urlIndex = 0; ///< Of the next URL to try.
    AV_ContextHandle m_context;
    std::optional<double> m_lastStep;
    bool m_failed = true; ///< Until there is a list of URLs, and after the last of them.
    bool m_mediaStarted = false;
};
