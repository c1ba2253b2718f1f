#pragma once

#include <condition_variable>
#include <mutex>

enum class OS_WaitResult { kSignalled = 0, kTimedOut = 258 };

/// An auto-reset event: a signal wakes one waiter, or the next one to come. Signals do not count up.
class OS_Condition {
    friend void OS_conditionSignal(OS_Condition& condition);
    friend OS_WaitResult OS_conditionTimedWait(OS_Condition& condition, float seconds);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_signalled = false;
};

void OS_conditionSignal(OS_Condition& condition);
void OS_conditionWait(OS_Condition& condition);

/// Waits in whole milliseconds of the monotonic clock: 0 only tests, a negative time has no limit.
OS_WaitResult OS_conditionTimedWait(OS_Condition& condition, float seconds);
