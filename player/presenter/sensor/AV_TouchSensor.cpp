/*
 * Turns the pointer events that the base class hands to react() into a touch's outputs: over or
 * not, pressed or not, the point hit and the time of a click.
 */
#include "player/presenter/sensor/AV_TouchSensor.h"

#include "general/os/OS_Debug.h"

OS_Status AV_TouchSensor::findFields()
{
    if (!find(m_isOver, "isOver"))
        return missingField("isOver", "Sensor");
    if (!find(m_touchTime, "touchTime"))
        return missingField("touchTime", "Sensor");
    // The node must have this field, but nothing is sent to it, so the pointer is dropped after
    // the check.
    if (SG_SFVec3f* neverSent = nullptr; !find(neverSent, "hitNormal_changed"))
        return missingField("hitNormal_changed", "Sensor");
    if (!find(m_hitPoint, "hitPoint_changed"))
        return missingField("hitPoint_changed", "Sensor");
    if (SG_SFVec2f* neverSent = nullptr; !find(neverSent, "hitTexCoord_changed"))
        return missingField("hitTexCoord_changed", "Sensor");
    return kOk;
}

void AV_TouchSensor::react(const AV_Event& event)
{
    using Type = AV_Event::Type;
    switch (event.getType()) {
    case Type::kPress: setActive(true); return;
    case Type::kRelease:
        // A press that is let go off the group is no click.
        if (m_isOver->getValue())
            send(m_touchTime, event.getTime());
        setActive(false);
        return;
    case Type::kEnter: send(m_isOver, true); break;
    case Type::kLeave: send(m_isOver, false); break;
    case Type::kMove:
    case Type::kDrag: break;
    default:
        OS_LOG_WARNING("sensor", "A TouchSensor ignores an event of unknown kind at %g", event.getTime());
        break;
    }
    // A drag that has left the group still reports points until the release; a leave without a
    // press reports none.
    if (m_isOver->getValue() || isActive())
        send(m_hitPoint, event.getLocalPosition().x, event.getLocalPosition().y, 0.0f);
}
