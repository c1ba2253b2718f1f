#pragma once

#include "general/os/OS_Status.h"

#include <functional>
#include <memory>
#include <pthread.h>

enum class OS_ThreadPriority { kLowest = 1, kBelowNormal, kNormal, kAboveNormal, kHighest };

/// A running or finished thread. Destroying the record joins the thread; when the thread does that
/// itself, it is detached and runs on to the end of its entry function.
class OS_Thread {
public:
    OS_Thread(pthread_t handle, OS_ThreadPriority priority) : m_handle(handle), m_priority(priority) {}
    ~OS_Thread();
    OS_Thread(const OS_Thread&) = delete;
    OS_Thread& operator=(const OS_Thread&) = delete;

    [[nodiscard]] bool isCurrent() const;

    /// Only recorded: an ordinary process may not raise the priority of a thread.
    [[nodiscard]] OS_ThreadPriority getPriority() const { return m_priority; }

private:
    pthread_t m_handle;
    OS_ThreadPriority m_priority;
};

/// Starts a thread, which may run before this returns; null when the system has none to give.
/// Exhausted memory ends the entry function with a log line.
[[nodiscard]] std::unique_ptr<OS_Thread>
OS_threadCreate(std::function<void()> entry, OS_ThreadPriority priority = OS_ThreadPriority::kNormal);

/// Waits for the thread, if there is one, and releases its record.
void OS_threadJoin(std::unique_ptr<OS_Thread>& thread);

/// A pointer with one value for each thread, null until that thread sets it.
class OS_ThreadLocal {
public:
    explicit OS_ThreadLocal(pthread_key_t key) : m_key(key) {}
    ~OS_ThreadLocal();
    OS_ThreadLocal(const OS_ThreadLocal&) = delete;
    OS_ThreadLocal& operator=(const OS_ThreadLocal&) = delete;

private:
    friend OS_Status OS_tlsSet(OS_ThreadLocal& slot, void* value);
    friend void* OS_tlsGet(const OS_ThreadLocal& slot);

    pthread_key_t m_key;
};

/// Null when no slot is free.
[[nodiscard]] std::unique_ptr<OS_ThreadLocal> OS_tlsCreate();
OS_Status OS_tlsSet(OS_ThreadLocal& slot, void* value);
[[nodiscard]] void* OS_tlsGet(const OS_ThreadLocal& slot);
