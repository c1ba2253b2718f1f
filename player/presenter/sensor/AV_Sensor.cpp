#include "player/presenter/sensor/AV_Sensor.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/grouping/AV_Layer.h"

#include <cmath>

OS_Status AV_Sensor::init()
{
    if (!follow(m_enabledField, "enabled"))
        return missingField("enabled", "Sensor");
    if (!find(m_isActive, "isActive"))
        return missingField("isActive", "Sensor");
    OS_TRY(findFields());
    m_complete = true;
    return kOk;
}

OS_Status AV_Sensor::destroy()
{
    if (m_listed)
        setListed(false);
    return kOk;
}

OS_Status AV_Sensor::reportMissing(const char* name)
{
    OS_LOG_ERROR("error", "%s field missing in Sensor", name);
    return kInternalError;
}

void AV_Sensor::update(SG_Field* field)
{
    if (field != m_enabledField) {
        OS_LOG_WARNING("sensor", "A sensor ignores a change to its field %s", field->getName().c_str());
        return;
    }
    m_enabled = m_enabledField->getValue();
    setListed(m_enabled);
}

OS_Status AV_Sensor::start(double /*time*/)
{
    if (m_enabled)
        setListed(true);
    return kOk;
}

OS_Status AV_Sensor::stop()
{
    setListed(false);
    return kOk;
}

void AV_Sensor::setListed(bool listed)
{
    AV_Group* group = getParentAs<AV_Group>();
    if (!group || isRemoved())
        return;
    m_listed = listed;
    if (listed)
        group->addSensor(*this);
    else
        group->removeSensor(*this);
}

void AV_Sensor::consumeEvent(const AV_Event& event)
{
    if (!m_enabled || !m_complete)
        return;
    // The walk leaves the position in the coordinates of the geometry's own group, or of the frame where
    // nothing was hit, as when a drag leaves the shape. A sensor measures in its group's all the time.
    AV_Event own = event;
    own.setScenePosition(placeInFrame(event));
    if (const AV_Group* group = getParentAs<AV_Group>())
        own.setLocalPosition(group->toLocal(own.getScenePosition()));
    react(own);
}

/// The pointer from where the sensor's group is drawn from: the centre of its layer, or of the frame. Events
/// that have left the layer, or were not hit in it, carry the frame's.
AV_Vector2 AV_Sensor::placeInFrame(const AV_Event& event)
{
    if (const auto* layer = dynamic_cast<const AV_Layer*>(getLayer()))
        return layer->toScene(event.getPosition());
    return event.getScenePosition();
}

double AV_Sensor::angleBetween(AV_Vector2 from, AV_Vector2 to)
{
    const double x = to.x;
    const double y = to.y;
    double cosine = (x * from.x + y * from.y) / (std::hypot(double{from.x}, from.y) * std::hypot(x, y));
    if (std::abs(cosine) > 1) {
        OS_LOG_TRACE("sensor", "The cosine of a drag's angle, %g, is taken as %g", cosine,
                     std::copysign(1.0, cosine));
        cosine = std::copysign(1.0, cosine);
    }
    return x * from.y - y * from.x > 0 ? -std::acos(cosine) : std::acos(cosine);
}
