#include "general/os/OS_Condition.h"

#include <chrono>
#include <cstdint>
#include <utility>

void OS_conditionSignal(OS_Condition& condition)
{
    // Notified under the lock, so that the woken thread may destroy the condition at once.
    const std::scoped_lock lock(condition.m_mutex);
    condition.m_signalled = true;
    condition.m_wake.notify_one();
}

void OS_conditionWait(OS_Condition& condition)
{
    OS_conditionTimedWait(condition, -1.0f);
}

OS_WaitResult OS_conditionTimedWait(OS_Condition& condition, float seconds)
{
    constexpr float kAsGoodAsEndless = 1e9f;
    const auto isSignalled = [&] { return condition.m_signalled; };

    std::unique_lock lock(condition.m_mutex);
    if (seconds >= 0.0f && seconds < kAsGoodAsEndless)
        condition.m_wake.wait_for(lock, std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0f)),
                                  isSignalled);
    else
        condition.m_wake.wait(lock, isSignalled);
    return std::exchange(condition.m_signalled, false) ? OS_WaitResult::kSignalled : OS_WaitResult::kTimedOut;
}
