/*
 * Tests each pointer move against a rectangle about the center. The first move inside stores the
 * entry point and sends the enter time; further moves inside send the turn and the way since that
 * point, and the first move outside sends the exit time. The active flag tells these cases apart.
 */
#include "player/presenter/sensor/AV_ProximitySensor2D.h"

#include "general/os/OS_Debug.h"

#include <cmath>

OS_Status AV_ProximitySensor2D::findFields()
{
    OS_TRY(require(m_center, "center"));
    OS_TRY(require(m_size, "size"));
    OS_TRY(require(m_orientation, "orientation_changed"));
    OS_TRY(require(m_position, "position_changed"));
    OS_TRY(require(m_enterTime, "enterTime"));
    if (find(m_exitTime, "exitTime"))
        return kOk;
    OS_LOG_ERROR("error", "exitTimefield missing in Sensor");
    return kInternalError;
}

void AV_ProximitySensor2D::react(const AV_Event& event)
{
    if (event.getType() != AV_Event::Type::kMove)
        return;
    const AV_Vector2 point = event.getLocalPosition();
    const bool inside = isInside(point);
    if (inside && isActive()) {
        send(m_orientation, computeOrientation(point));
        // Relative to the entry point, not the center: entering at (10, 5) and moving to (13, 1)
        // sends (3, -4).
        send(m_position, point.x - m_entryPoint.x, point.y - m_entryPoint.y);
    } else if (inside) {
        m_entryPoint = point;
        setActive(true);
        send(m_enterTime, event.getTime());
    } else if (isActive()) {
        setActive(false);
        send(m_exitTime, event.getTime());
    }
}

AV_Vector2 AV_ProximitySensor2D::fromCenter(AV_Vector2 point) const
{
    return {point.x - m_center->getValue()[0], point.y - m_center->getValue()[1]};
}

bool AV_ProximitySensor2D::isInside(AV_Vector2 point) const
{
    const AV_Vector2 distance = fromCenter(point);
    // The edges count as inside: a width of 40 accepts -20 to 20. A negative size holds no point.
    return std::abs(distance.x) <= m_size->getValue()[0] / 2
           && std::abs(distance.y) <= m_size->getValue()[1] / 2;
}

float AV_ProximitySensor2D::computeOrientation(AV_Vector2 point) const
{
    const AV_Vector2 from = fromCenter(m_entryPoint);
    const AV_Vector2 to = fromCenter(point);
    // A point on the center has no direction, so the turn is then 0.
    return from == AV_Vector2() || to == AV_Vector2() ? 0 : static_cast<float>(angleBetween(from, to));
}
