#include "general/os/OS_Mutex.h"

#include "general/os/OS_Debug.h"

OS_Mutex::~OS_Mutex()
{
    OS_ASSERT_TEXT(pthread_mutex_destroy(&m_mutex) == 0, "result");
}

void OS_mutexLock(OS_Mutex& mutex)
{
    OS_ASSERT_TEXT(pthread_mutex_lock(&mutex.m_mutex) == 0, "result == WAIT_OBJECT_0");
}

void OS_mutexUnlock(OS_Mutex& mutex)
{
    OS_ASSERT_TEXT(pthread_mutex_unlock(&mutex.m_mutex) == 0, "result");
}
