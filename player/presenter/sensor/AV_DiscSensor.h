#pragma once

#include "player/presenter/sensor/AV_DragSensor.h"

/// Turns a drag into a rotation about the local origin.
class AV_DiscSensor final : public AV_DragSensor<SG_SFFloat> {
public:
    using AV_DragSensor::AV_DragSensor;

private:
    OS_Status findFields() override;
    void press(const AV_Event& event) override { m_pressPoint = event.getLocalPosition(); }
    [[nodiscard]] std::optional<float> drag(const AV_Event& event) const override;

    [[nodiscard]] float computeRotation(AV_Vector2 point) const;

    AV_Vector2 m_pressPoint;
};
