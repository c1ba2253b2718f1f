/*
 * Turns the way from the press point to the pointer into a translation, one axis at a time. Both
 * points are converted by the parent group during the same drag() call, so that they share one
 * transform, and translate() then adds the offset and applies the limits.
 */
#include "player/presenter/sensor/AV_PlaneSensor2D.h"

#include "player/presenter/grouping/AV_Group.h"

OS_Status AV_PlaneSensor2D::findFields()
{
    OS_TRY(require(m_autoOffset, "autoOffset"));
    OS_TRY(require(m_maximum, "maxPosition"));
    OS_TRY(require(m_minimum, "minPosition"));
    OS_TRY(require(m_offset, "offset"));
    OS_TRY(require(m_output, "translation_changed"));
    return require(m_trackPoint, "trackPoint_changed");
}

std::optional<AV_PlaneSensor2D::Value> AV_PlaneSensor2D::drag(const AV_Event& event) const
{
    const AV_Group* group = getParentAs<AV_Group>();
    if (!group)
        return std::nullopt;
    const AV_Vector2 from = group->toLocal(m_pressPoint);
    const AV_Vector2 to = group->toLocal(event.getScenePosition());
    return Value{translate(0, to.x - from.x), translate(1, to.y - from.y)};
}

float AV_PlaneSensor2D::translate(size_t axis, float way) const
{
    const float value = m_offset->getValue()[axis] + way;
    const float minimum = m_minimum->getValue()[axis];
    const float maximum = m_maximum->getValue()[axis];
    // Each axis on its own: a minimum above the maximum (or a NaN) frees it, equal limits hold it.
    if (!(minimum <= maximum))
        return value;
    if (minimum == maximum)
        return minimum;
    // An offset of 10 and a way of 25 within 0 to 30 give 30.
    return std::min(std::max(value, minimum), maximum);
}
