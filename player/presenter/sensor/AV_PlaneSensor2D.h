#pragma once

#include "player/presenter/sensor/AV_DragSensor.h"

/// Turns a drag into a translation. It measures in the frame, so the group may move with the pointer.
class AV_PlaneSensor2D final : public AV_DragSensor<SG_SFVec2f> {
public:
    using AV_DragSensor::AV_DragSensor;

private:
    OS_Status findFields() override;
    void press(const AV_Event& event) override { m_pressPoint = event.getScenePosition(); }
    [[nodiscard]] std::optional<Value> drag(const AV_Event& event) const override;

    [[nodiscard]] float translate(size_t axis, float pixels, int frameSize) const;

    AV_Vector2 m_pressPoint;
    bool m_clamps = false; ///< Settled by the limits that the node has at first.
};
