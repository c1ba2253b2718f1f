#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_TimeRange.h"

#include <limits>

/// Turns the time of each frame into a fraction of its cycle. The scene ticks it, so it runs wherever it
/// lies, also in a branch that is not shown.
///
/// While it is active and enabled, it keeps the startTime and cycleInterval with which it started; it takes
/// a cycleInterval that was set meanwhile when it starts again.
class AV_TimeSensor final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    void update(SG_Field* field) override;
    void tick(double time) override;
    bool needRender(RE_Renderer&) override { return true; }

private:
    static constexpr double kDefaultCycleInterval = 1;

    OS_Status init() override;
    OS_Status destroy() override;

    [[nodiscard]] bool shouldStart(double time) const;
    [[nodiscard]] bool shouldStop(double time) const;
    void activate(double time);
    void deactivate(double time);
    /// The fraction of a tick while the sensor runs; sends "cycleTime" first when a cycle has begun.
    [[nodiscard]] float computeFraction(double time);
    /// The fraction at the moment that the sensor stops, which may lie before the tick.
    [[nodiscard]] float computeLastFraction(double time);
    /// Sends "cycleTime" with the start of a cycle that has not been announced yet.
    void announceCycle(double cycle);
    /// A cycleInterval that is not above 0 leaves the one in use.
    void takeCycleInterval();
    void takeEnabledInThisFrame();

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
    double m_cycleInterval = kDefaultCycleInterval;
    /// The number of the cycle last announced, counted from startTime; activation sets it to NaN, so that
    /// the cycle under way is announced.
    double m_cycle = 0;
    uint64_t m_tickedFrame = 0; ///< The number of the frame of the last tick.
    double m_lastTime = -std::numeric_limits<double>::infinity(); ///< That of the last tick.
    bool m_cycleIntervalPending = false; ///< Whether the field changed while the sensor ran.
    bool m_enabled = false;
    bool m_loop = false;
    bool m_active = false;
};
