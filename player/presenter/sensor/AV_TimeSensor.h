#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_TimeRange.h"

/// Turns the time of each frame into a fraction of its cycle. The scene ticks it, so it runs wherever it
/// lies, also in a branch that is not shown.
class AV_TimeSensor final : public AV_Object {
public:
    using AV_Object::AV_Object;

    void update(SG_Field* field) override;
    void tick(double time) override;
    bool needRender(RE_Renderer&) override { return true; }

private:
    OS_Status init() override;
    OS_Status destroy() override;

    [[nodiscard]] bool shouldStart(double time) const;
    [[nodiscard]] bool shouldStop(double time) const;
    void activate(double time);
    void deactivate(double time);
    /// Sends "cycleTime" when a cycle has begun since the last call.
    [[nodiscard]] float computeFraction(double time);

    SG_SFTime* m_cycleIntervalField = nullptr;
    SG_SFBool* m_enabledField = nullptr;
    SG_SFBool* m_loopField = nullptr;
    SG_SFTime* m_startTime = nullptr;
    SG_SFTime* m_stopTime = nullptr;
    SG_SFTime* m_cycleTime = nullptr;
    SG_SFFloat* m_fraction = nullptr;
    SG_SFBool* m_isActive = nullptr;
    SG_SFTime* m_time = nullptr;

    AV_TimeRange m_range;
    double m_cycleInterval = 1;
    float m_lastFraction = -1;
    bool m_enabled = false;
    bool m_loop = false;
    bool m_active = false;
};
