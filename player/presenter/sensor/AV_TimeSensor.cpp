#include "player/presenter/sensor/AV_TimeSensor.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

#include <cmath>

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
    } else if (field == m_loopField) {
        m_loop = m_loopField->getValue();
    } else if (field == m_stopTime) {
        m_range.stop = m_stopTime->getValue();
    } else if (field == m_startTime) {
        if (!running)
            m_range.start = m_startTime->getValue();
    } else if (field == m_cycleIntervalField) {
        if (!running)
            m_cycleInterval = m_cycleIntervalField->getValue();
    } else {
        OS_LOG_WARNING("TimeSensor", "received update from unidentified observerable");
    }
}

void AV_TimeSensor::tick(double time)
{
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

void AV_TimeSensor::activate(double time)
{
    m_lastFraction = -1;
    send(m_fraction, computeFraction(time));
    m_active = true;
    send(m_isActive, true);
    if (m_cycleIntervalField)
        m_cycleInterval = m_cycleIntervalField->getValue();
}

void AV_TimeSensor::deactivate(double time)
{
    m_active = false;
    send(m_isActive, false);
    send(m_fraction, 1.0f);
    send(m_cycleTime, time);
}

float AV_TimeSensor::computeFraction(double time)
{
    // Without a loop, 1 is kept for the tick that stops the sensor.
    constexpr float kAlmostOne = 0.99999f;

    double cycles = 0;
    auto fraction = static_cast<float>(std::modf((time - m_range.start) / m_cycleInterval, &cycles));
    if (fraction < m_lastFraction)
        send(m_cycleTime, time);
    if (fraction == 1 && !m_loop)
        fraction = kAlmostOne;
    m_lastFraction = fraction;
    return fraction == 0 && time > m_range.start ? 1 : fraction;
}
