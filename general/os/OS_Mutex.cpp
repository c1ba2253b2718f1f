/*
 * Puts the class's operations on one recursive pthread mutex: a failed lock, unlock or destroy
 * goes to an assertion, a failed timed lock to the return value.
 */
#include "general/os/OS_Mutex.h"

#include "general/os/OS_Debug.h"

#include <chrono>

OS_Mutex::~OS_Mutex()
{
    OS_ASSERT_TEXT(pthread_mutex_destroy(&m_mutex) == 0, "result");
}

bool OS_Mutex::tryLockFor(uint32_t milliseconds)
{
    using namespace std::chrono_literals;
    // pthread_mutex_timedlock takes an absolute time of the real-time clock, hence system_clock.
    const std::chrono::nanoseconds end =
        std::chrono::system_clock::now().time_since_epoch() + milliseconds * 1ms;
    const timespec deadline{end / 1s, (end % 1s).count()};
    return pthread_mutex_timedlock(&m_mutex, &deadline) == 0;
}

void OS_mutexLock(OS_Mutex& mutex)
{
    OS_ASSERT_TEXT(pthread_mutex_lock(&mutex.m_mutex) == 0, "result == WAIT_OBJECT_0");
}

void OS_mutexUnlock(OS_Mutex& mutex)
{
    OS_ASSERT_TEXT(pthread_mutex_unlock(&mutex.m_mutex) == 0, "result");
}
