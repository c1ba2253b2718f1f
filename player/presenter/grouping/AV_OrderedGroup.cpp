#include "player/presenter/grouping/AV_OrderedGroup.h"

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <cmath>
#include <limits>

OS_Status AV_OrderedGroup::init()
{
    follow(m_order, "order");
    return AV_Group::init();
}

void AV_OrderedGroup::update(SG_Field* field)
{
    if (field == m_order) {
        markChanged();
        return;
    }
    AV_Group::update(field);
    // A child that comes or goes hands the order values of those after it to others.
    if (m_order && m_order->getCount() > 0)
        markChanged();
}

void AV_OrderedGroup::sortChildren(std::span<int> positions) const
{
    if (!m_order || m_order->getCount() == 0)
        return;
    std::ranges::stable_sort(positions, {}, [order = m_order->getValues()](size_t position) {
        const bool hasValue = position < order.size() && !std::isnan(order[position]);
        return hasValue ? order[position] : std::numeric_limits<float>::max();
    });
}

void AV_OrderedGroup::prepare(RE_Renderer& renderer, bool parentChanged)
{
    // A new order waits for this pass, since the second must meet the occluders in the order of the first.
    const bool changed = takeChanged();
    if (changed)
        forgetDrawingOrder();
    AV_Group::prepare(renderer, parentChanged || changed);
}

OS_Status AV_OrderedGroup::render(RE_Renderer& renderer, double time)
{
    const OS_Status status = renderChildren(renderer, time, true);
    if (status != kOk)
        OS_LOG_WARNING("render", "An OrderedGroup could not draw all its children");
    return status;
}

OS_Status AV_OrderedGroup::processEvent(AV_Event& event)
{
    const OS_Status status = isStarted() ? AV_Group::processEvent(event) : kOk;
    if (status != kOk)
        OS_LOG_WARNING("sensor", "An event goes no further: a child of an OrderedGroup failed on it");
    return status;
}

/// At most a video and its sound.
bool AV_OrderedGroup::canBlitDirectly() const
{
    const auto allows = [this](int position) {
        return !getChild(position) || getChild(position)->canBlitDirectly();
    };
    return getChildCount() <= 2 && allows(0) && allows(1);
}
