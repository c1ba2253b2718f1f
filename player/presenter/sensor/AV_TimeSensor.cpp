#include "player/presenter/sensor/AV_TimeSensor.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

#include <cmath>
#include <limits>

OS_Status AV_TimeSensor::init()
{
    follow(m_cycleIntervalField, "cycleInterval");
    follow(m_enabledField, "enabled");
    follow(m_loopField, "loop");
    follow(m_startTime, "startTime");
    follow(m_stopTime, "stopTime");
    find(m_cycleTime, "cycleTime");
    find(m_fraction, "fraction_changed");
    find(m_isActive, "isActive");
    find(m_time, "time");
    getScene().addPreActivable(*this);
    return kOk;
}

OS_Status AV_TimeSensor::destroy()
{
    getScene().removePreActivable(*this);
    return kOk;
}

void AV_TimeSensor::update(SG_Field* field)
{
    const bool running = m_active && m_enabled;
    if (field == m_enabledField) {
        m_enabled = m_enabledField->getValue();
        takeEnabledInThisFrame();
    } else if (field == m_loopField) {
        m_loop = m_loopField->getValue();
    } else if (field == m_stopTime) {
        m_range.stop = m_stopTime->getValue();
    } else if (field == m_startTime) {
        if (!running)
            m_range.start = m_startTime->getValue();
    } else if (field == m_cycleIntervalField) {
        if (running)
            m_cycleIntervalPending = true;
        else
            takeCycleInterval();
    } else {
        OS_LOG_WARNING("TimeSensor", "received update from unidentified observerable");
    }
}

/// A change that a route brings in a frame after this sensor's tick takes effect at that frame's time, as it
/// would have before the tick: the sensor stops there and then, or starts (ISO/IEC 14772-1, 6.50). A change
/// between frames waits for the next tick.
void AV_TimeSensor::takeEnabledInThisFrame()
{
    const AV_Scene& scene = getScene();
    if (!scene.isTicking() || m_tickedFrame != scene.getFrameNumber())
        return;
    if (m_active && !m_enabled) {
        m_active = false;
        send(m_isActive, false); // What the tick sent stays the last word.
    } else if (!m_active && m_enabled) {
        tick(scene.getTime());
    }
}

void AV_TimeSensor::takeCycleInterval()
{
    const double interval = m_cycleIntervalField->getValue();
    if (interval > 0)
        m_cycleInterval = interval;
    else
        OS_LOG_WARNING("TimeSensor", "%s: a cycleInterval of %g is not above 0, so %g stays", getName(),
                       interval, m_cycleInterval);
}

void AV_TimeSensor::tick(double time)
{
    m_tickedFrame = getScene().getFrameNumber();
    // Time runs on: a tick before the last one, as when a host plays on a little before its pause, would tell
    // a cycle again that has been told. The sensor waits until the time has come back to where it stood.
    if (time < m_lastTime)
        return;
    m_lastTime = time;
    if (!m_active && !shouldStart(time))
        return;
    send(m_time, time);
    if (!m_active)
        activate(time);
    else if (shouldStop(time))
        deactivate(time);
    else
        send(m_fraction, computeFraction(time));
}

bool AV_TimeSensor::shouldStart(double time) const
{
    return m_enabled && time >= 0 && m_range.isActiveAt(time)
           && (m_loop || time - m_range.start < m_cycleInterval);
}

bool AV_TimeSensor::shouldStop(double time) const
{
    return !m_enabled || m_range.isPastStop(time) || (!m_loop && time - m_range.start >= m_cycleInterval);
}

/// A cycleInterval set while the sensor last ran is taken now, before the first fraction. The cycle that is
/// under way is announced, also when it did not begin at this tick.
void AV_TimeSensor::activate(double time)
{
    if (std::exchange(m_cycleIntervalPending, false))
        takeCycleInterval();
    m_cycle = std::numeric_limits<double>::quiet_NaN();
    send(m_fraction, computeFraction(time));
    m_active = true;
    send(m_isActive, true);
}

/// The last outputs come before "isActive", as those of any other tick do.
void AV_TimeSensor::deactivate(double time)
{
    m_active = false;
    send(m_fraction, computeLastFraction(time));
    send(m_isActive, false);
}

float AV_TimeSensor::computeFraction(double time)
{
    // Without a loop, 1 is kept for the tick that stops the sensor.
    constexpr float kAlmostOne = 0.99999f;

    double cycle = 0;
    auto fraction = static_cast<float>(std::modf((time - m_range.start) / m_cycleInterval, &cycle));
    announceCycle(cycle);
    if (fraction == 1 && !m_loop)
        fraction = kAlmostOne;
    return fraction == 0 && time > m_range.start ? 1 : fraction;
}

/// A sensor stops at the end of its only cycle, at its stopTime or, when it is disabled, at the tick,
/// whichever comes first; what it shows then stays where it was at that moment.
float AV_TimeSensor::computeLastFraction(double time)
{
    const double moment = m_range.isPastStop(time) ? std::min(time, m_range.stop) : time;
    if (!m_loop && moment - m_range.start >= m_cycleInterval)
        return 1;
    double cycle = 0;
    double fraction = std::modf((moment - m_range.start) / m_cycleInterval, &cycle);
    // A cycle that ends as the sensor stops is its last one; the one it would begin is never run.
    if (fraction == 0 && cycle > 0) {
        --cycle;
        fraction = 1;
    }
    announceCycle(cycle);
    return static_cast<float>(fraction);
}

void AV_TimeSensor::announceCycle(double cycle)
{
    if (cycle == m_cycle)
        return;
    m_cycle = cycle;
    send(m_cycleTime, m_range.start + cycle * m_cycleInterval);
}
