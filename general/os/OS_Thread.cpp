#include "general/os/OS_Thread.h"

#include "general/os/OS_Debug.h"

#include <tuple>

namespace {

using Entry = std::function<void()>;

void* OS_threadEntry(void* argument)
{
    const std::unique_ptr<Entry> entry(static_cast<Entry*>(argument));
    const OS_Status status = OS_guarded([&] {
        (*entry)();
        return kOk;
    });
    if (status != kOk)
        OS_LOG_ERROR(nullptr, "Thread ended: %s", OS_getErrorString(status));
    return nullptr;
}

} // namespace

OS_Thread::~OS_Thread()
{
    if (isCurrent())
        pthread_detach(m_handle);
    else
        OS_ASSERT_TEXT(pthread_join(m_handle, nullptr) == 0, "result == WAIT_OBJECT_0");
}

bool OS_Thread::isCurrent() const
{
    return pthread_equal(m_handle, pthread_self()) != 0;
}

std::unique_ptr<OS_Thread> OS_threadCreate(std::function<void()> entry, OS_ThreadPriority priority)
{
    auto argument = std::make_unique<Entry>(std::move(entry));
    pthread_t handle{};
    if (pthread_create(&handle, nullptr, OS_threadEntry, argument.get()) != 0)
        return nullptr;
    std::ignore = argument.release(); // now the thread's

    const bool isKnown = priority >= OS_ThreadPriority::kLowest && priority <= OS_ThreadPriority::kHighest;
    return std::make_unique<OS_Thread>(handle, isKnown ? priority : OS_ThreadPriority::kHighest);
}

void OS_threadJoin(std::unique_ptr<OS_Thread>& thread)
{
    thread.reset();
}

OS_ThreadLocal::~OS_ThreadLocal()
{
    pthread_key_delete(m_key);
}

std::unique_ptr<OS_ThreadLocal> OS_tlsCreate()
{
    pthread_key_t key{};
    return pthread_key_create(&key, nullptr) == 0 ? std::make_unique<OS_ThreadLocal>(key) : nullptr;
}

OS_Status OS_tlsSet(OS_ThreadLocal& slot, void* value)
{
    return pthread_setspecific(slot.m_key, value) == 0 ? kOk : kInternalError;
}

void* OS_tlsGet(const OS_ThreadLocal& slot)
{
    return pthread_getspecific(slot.m_key);
}
