#include "player/presenter/bindable/AV_BindableManager.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/bindable/AV_Bindable.h"

void AV_BindableManager::bind(AV_Bindable& bindable)
{
    const AV_BindableType type = bindable.getBindableType();
    if (stackOf(type).append(&bindable) == 0)
        announce(type, nullptr);
}

void AV_BindableManager::unbind(AV_Bindable& bindable)
{
    const AV_BindableType type = bindable.getBindableType();
    Stack& stack = stackOf(type);
    const bool wasBound = getActive(type) == &bindable;
    stack.remove(&bindable);
    if (wasBound)
        announce(type, stack.size() > 0 ? &bindable : nullptr);
}

void AV_BindableManager::setActive(AV_Bindable* bindable, AV_BindableType type)
{
    Stack& stack = stackOf(type);
    AV_Bindable* previous = getActive(type);
    if (!bindable) {
        if (stack.size() < 2)
            return;
        stack.append(stack.removeAt(0));
    } else if (stack.remove(bindable)) {
        stack.insertAt(0, bindable);
    } else {
        OS_LOG_WARNING("bindable", "new active bindable not in the list!!");
        OS_ASSERT_TEXT(false, "0");
        return;
    }
    announce(type, previous);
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
