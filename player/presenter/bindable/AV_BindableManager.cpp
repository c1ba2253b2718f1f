/*
 * Keeps for each type a list of members and a stack whose first entry is the bound node. The stack
 * is altered first; if its top has changed, announce() then tells the owner, sends isBound FALSE
 * to the old node and TRUE to the new one. While a TearDown lasts, the stack can only shrink and
 * no isBound is sent from here.
 */
#include "player/presenter/bindable/AV_BindableManager.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/bindable/AV_Bindable.h"

void AV_BindableManager::bind(AV_Bindable& bindable)
{
    const AV_BindableType type = bindable.getBindableType();
    Type& nodes = typeOf(type);
    nodes.members.append(&bindable);
    if (m_tearingDown == 0 && nodes.stack.size() == 0) {
        nodes.stack.append(&bindable);
        announce(type, nullptr);
    }
}

void AV_BindableManager::unbind(AV_Bindable& bindable)
{
    const AV_BindableType type = bindable.getBindableType();
    Type& nodes = typeOf(type);
    nodes.members.remove(&bindable);
    if (m_tearingDown == 0)
        pop(bindable);
    else if (nodes.stack.get(0) == &bindable && nodes.stack.remove(&bindable))
        m_owner.updateBindable(type); // which must not keep a node that has gone
    else
        nodes.stack.remove(&bindable);
}

void AV_BindableManager::setActive(AV_Bindable& bindable)
{
    const AV_BindableType type = bindable.getBindableType();
    Type& nodes = typeOf(type);
    if (m_tearingDown > 0 || nodes.stack.get(0) == &bindable)
        return;
    if (!nodes.members.contains(&bindable)) {
        OS_LOG_WARNING("bindable", "A %s that is bound is not among the scene's bindable nodes",
                       bindable.getNode()->getTypeName().c_str());
        OS_ASSERT_TEXT(false, "0");
        return;
    }
    AV_Bindable* previous = nodes.stack.get(0);
    // A node from lower down moves up instead of being listed twice: with A, B, C on the stack,
    // setActive(C) leaves C, A, B, and A is announced as the previous one.
    nodes.stack.remove(&bindable);
    nodes.stack.insertAt(0, &bindable);
    // With the stack empty before, previous is null and only the TRUE is sent.
    announce(type, previous);
}

void AV_BindableManager::setInactive(AV_Bindable& bindable)
{
    if (m_tearingDown == 0)
        pop(bindable);
}

void AV_BindableManager::pop(AV_Bindable& bindable)
{
    const AV_BindableType type = bindable.getBindableType();
    Type& nodes = typeOf(type);
    // Has to be read before the removal, after which the next node is already on top.
    const bool wasBound = nodes.stack.get(0) == &bindable;
    // One that is lower down leaves quietly.
    if (nodes.stack.remove(&bindable) && wasBound)
        announce(type, &bindable);
}

/// The owner is told first, and the top is looked up last: each "isBound" may be routed to another binding.
void AV_BindableManager::announce(AV_BindableType type, AV_Bindable* previous)
{
    m_owner.updateBindable(type);
    if (previous)
        previous->setBound(false);
    if (AV_Bindable* active = getActive(type))
        active->setBound(true);
}
