#pragma once

#include "player/presenter/sensor/AV_Sensor.h"

/// Reports whether the pointer is over its group, where, and when the group is clicked.
class AV_TouchSensor final : public AV_Sensor {
public:
    using AV_Sensor::AV_Sensor;

private:
    OS_Status findFields() override;
    void react(const AV_Event& event) override;

    SG_SFBool* m_isOver = nullptr;
    SG_SFTime* m_touchTime = nullptr;
    SG_SFVec3f* m_hitPoint = nullptr;
};
