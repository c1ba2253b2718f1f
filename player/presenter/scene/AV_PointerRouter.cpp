#include "player/presenter/scene/AV_PointerRouter.h"

#include "player/presenter/AV_Object.h"

namespace {

using Type = AV_Event::Type;

/// The sensors of one group may remove any other, so each delivery looks at its receiver afresh.
void sendAs(Type type, AV_Object* group, AV_Event event)
{
    if (!group || group->isRemoved())
        return;
    event.setType(type);
    group->consumeEvent(event);
}

} // namespace

void AV_PointerRouter::deliver(AV_Event& event, RE_GraphicRenderer& graphics)
{
    if (m_capturing)
        deliverCaptured(event, graphics);
    else
        deliverFree(event, graphics);
    // A capture holds on to the group, not to a geometry: each event is hit where it is, so that what is
    // over or touched does not depend on the way the pointer came.
    event.setHitGeometry(nullptr);
}

bool AV_PointerRouter::forget(const AV_Object& group)
{
    if (m_group != &group)
        return false;
    *this = {};
    return true;
}

void AV_PointerRouter::deliverCaptured(AV_Event& event, RE_GraphicRenderer& graphics)
{
    AV_Object* hit = event.getHitObject();
    const bool inside = hit == m_group;
    if (std::exchange(m_inside, inside) != inside)
        sendAs(inside ? Type::kEnter : Type::kLeave, m_group, event);
    if (event.getType() != Type::kRelease) {
        sendAs(event.getType(), m_group, event);
        return;
    }
    m_capturing = false;
    if (!inside)
        sendAs(Type::kEnter, hit, event);
    sendAs(Type::kRelease, m_group, event);
    if (inside)
        return;
    // The captured group has had its leave, and the one under the pointer its enter: the next move is
    // that one's. A group removed meanwhile has already been forgotten, or must not be remembered.
    m_group = hit && !hit->isRemoved() ? hit : nullptr;
    graphics.setCursor(m_group != nullptr);
}

void AV_PointerRouter::deliverFree(AV_Event& event, RE_GraphicRenderer& graphics)
{
    AV_Object* hit = event.getHitObject();
    if (hit != m_group) {
        sendAs(Type::kLeave, std::exchange(m_group, hit), event);
        sendAs(Type::kEnter, m_group, event);
        graphics.setCursor(m_group != nullptr);
    }
    if (!m_group)
        return;
    if (event.getType() == Type::kPress)
        m_capturing = m_inside = true;
    if (event.getType() == Type::kPress || event.getType() == Type::kMove)
        sendAs(event.getType(), m_group, event);
}
