#pragma once

#include "player/presenter/sensor/AV_Sensor.h"

/// Reports when the pointer, as it moves over the group, enters and leaves a box, and how far it has come
/// and turned since it entered.
class AV_ProximitySensor2D final : public AV_Sensor {
public:
    using AV_Sensor::AV_Sensor;

private:
    OS_Status findFields() override;
    void react(const AV_Event& event) override;

    [[nodiscard]] AV_Vector2 fromCenter(AV_Vector2 point) const;
    [[nodiscard]] bool isInside(AV_Vector2 point) const;
    [[nodiscard]] float computeOrientation(AV_Vector2 point) const;

    SG_SFVec2f* m_center = nullptr;
    SG_SFVec2f* m_size = nullptr;
    SG_SFFloat* m_orientation = nullptr;
    SG_SFVec2f* m_position = nullptr;
    SG_SFTime* m_enterTime = nullptr;
    SG_SFTime* m_exitTime = nullptr;
    AV_Vector2 m_entryPoint;
};
