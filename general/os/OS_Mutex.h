#pragma once

#include <cstdint>
#include <mutex>
#include <pthread.h>

class OS_Mutex;

void OS_mutexLock(OS_Mutex& mutex);

/// An unlock by a thread that does not own the mutex is reported as an assertion.
void OS_mutexUnlock(OS_Mutex& mutex);

/// A recursive mutex, held through std::scoped_lock or std::unique_lock.
class OS_Mutex {
public:
    OS_Mutex() = default;
    ~OS_Mutex();
    OS_Mutex(const OS_Mutex&) = delete;
    OS_Mutex& operator=(const OS_Mutex&) = delete;

    void lock() { OS_mutexLock(*this); }
    void unlock() { OS_mutexUnlock(*this); }

    /// False when another thread has held it all that time.
    [[nodiscard]] bool tryLockFor(uint32_t milliseconds);

private:
    friend void OS_mutexLock(OS_Mutex& mutex);
    friend void OS_mutexUnlock(OS_Mutex& mutex);

    pthread_mutex_t m_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};
