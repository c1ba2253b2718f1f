/*
 * Measures a drag as the angle, seen from the local origin, between the press point and the
 * pointer, and adds the offset. findFields() has to succeed first, as the field pointers are used
 * unchecked.
 */
#include "player/presenter/sensor/AV_DiscSensor.h"

OS_Status AV_DiscSensor::findFields()
{
    OS_TRY(require(m_autoOffset, "autoOffset"));
    OS_TRY(require(m_maximum, "maxAngle", "maxangle"));
    OS_TRY(require(m_minimum, "minAngle", "minangle"));
    OS_TRY(require(m_offset, "offset"));
    OS_TRY(require(m_output, "rotation_changed"));
    return require(m_trackPoint, "trackPoint_changed");
}

std::optional<float> AV_DiscSensor::drag(const AV_Event& event) const
{
    if (m_pressPoint == AV_Vector2())
        return std::nullopt;
    return computeRotation(event.getLocalPosition());
}

float AV_DiscSensor::computeRotation(AV_Vector2 point) const
{
    // The origin itself has no direction to measure.
    if (point == AV_Vector2())
        return 0;
    const auto angle = static_cast<float>(m_offset->getValue() + angleBetween(m_pressPoint, point));
    const float minimum = m_minimum->getValue();
    const float maximum = m_maximum->getValue();
    // Limits of 0 and 1 turn 1.5 into 1; equal limits do not clamp.
    return minimum < maximum ? std::clamp(angle, minimum, maximum) : angle;
}
