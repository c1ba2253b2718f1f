#pragma once

#include "player/presenter/sensor/AV_DragSensor.h"

/// Turns a drag into a translation in its group's coordinates, so that what the translation moves follows
/// the pointer. The way is measured through the group as it is now drawn: a group that the drag itself moves
/// keeps its aim, since a move of the group changes no difference of two points in it.
class AV_PlaneSensor2D final : public AV_DragSensor<SG_SFVec2f> {
public:
    using AV_DragSensor::AV_DragSensor;

private:
    OS_Status findFields() override;
    void press(const AV_Event& event) override { m_pressPoint = event.getScenePosition(); }
    [[nodiscard]] std::optional<Value> drag(const AV_Event& event) const override;

    /// The offset moved by the way, within the limits of that axis.
    [[nodiscard]] float translate(size_t axis, float way) const;

    AV_Vector2 m_pressPoint; ///< In the frame, where a move of the group cannot shift it.
};
