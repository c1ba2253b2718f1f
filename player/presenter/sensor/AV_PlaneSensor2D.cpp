#include "player/presenter/sensor/AV_PlaneSensor2D.h"

#include "player/presenter/AV_Scene.h"

OS_Status AV_PlaneSensor2D::findFields()
{
    OS_TRY(require(m_autoOffset, "autoOffset"));
    OS_TRY(require(m_maximum, "maxPosition"));
    OS_TRY(require(m_minimum, "minPosition"));
    OS_TRY(require(m_offset, "offset"));
    OS_TRY(require(m_output, "translation_changed"));
    OS_TRY(require(m_trackPoint, "trackPoint_changed"));
    const Value& minimum = m_minimum->getValue();
    const Value& maximum = m_maximum->getValue();
    m_clamps = minimum[0] <= maximum[0] && minimum[1] <= maximum[1];
    return kOk;
}

std::optional<AV_PlaneSensor2D::Value> AV_PlaneSensor2D::drag(const AV_Event& event) const
{
    const AV_Vector2 position = event.getScenePosition();
    return Value{translate(0, position.x - m_pressPoint.x, event.getFrameWidth()),
                 translate(1, position.y - m_pressPoint.y, event.getFrameHeight())};
}

float AV_PlaneSensor2D::translate(size_t axis, float pixels, int frameSize) const
{
    const float unit = getScene().isPixelMetric() ? 1 : static_cast<float>(frameSize) / 2;
    const float value = m_offset->getValue()[axis] + pixels / unit;
    if (!m_clamps)
        return value;
    // The limits may have crossed since init(), which std::clamp does not allow.
    return std::min(std::max(value, m_minimum->getValue()[axis]), m_maximum->getValue()[axis]);
}
