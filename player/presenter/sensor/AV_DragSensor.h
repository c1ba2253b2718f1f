#pragma once

#include "player/presenter/sensor/AV_Sensor.h"

/// What PlaneSensor2D and DiscSensor share. A drag sends the offset plus the way that the pointer has come
/// since the press, within limits; with "autoOffset", the next drag goes on from where this one ended.
template <typename Field>
class AV_DragSensor : public AV_Sensor {
public:
    using AV_Sensor::AV_Sensor;

protected:
    using Value = typename Field::Value;

    virtual void press(const AV_Event& event) = 0;
    /// The output for the pointer's position; nothing if the drag is to be ignored.
    [[nodiscard]] virtual std::optional<Value> drag(const AV_Event& event) const = 0;

    Field* m_maximum = nullptr;
    Field* m_minimum = nullptr;
    Field* m_offset = nullptr;
    Field* m_output = nullptr;
    SG_SFBool* m_autoOffset = nullptr;
    SG_SFVec2f* m_trackPoint = nullptr;

private:
    void react(const AV_Event& event) final
    {
        if (event.getType() == AV_Event::Type::kPress) {
            setActive(true);
            press(event);
        } else if (event.getType() == AV_Event::Type::kRelease && isActive()) {
            setActive(false);
            if (m_autoOffset->getValue())
                send(m_offset, m_output->getValue());
        } else if (event.getType() == AV_Event::Type::kDrag) {
            if (const std::optional<Value> value = drag(event)) {
                send(m_output, *value);
                send(m_trackPoint, event.getLocalPosition().x, event.getLocalPosition().y);
            }
        }
    }
};
