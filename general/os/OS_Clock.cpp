#include "general/os/OS_Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

namespace {

std::atomic<bool> g_manual = false;
std::atomic<uint64_t> g_manualTime = 0;

/// How far manual runs have got ahead of the system's clock; it keeps the result monotonic after them.
std::atomic<uint64_t> g_lead = 0;

uint64_t systemMilliseconds(std::chrono::nanoseconds age = {})
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto then = now - std::clamp<std::chrono::nanoseconds>(age, {}, now);
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(then).count());
}

} // namespace

uint64_t OS_getMilliseconds()
{
    return g_manual ? g_manualTime.load() : systemMilliseconds() + g_lead;
}

uint64_t OS_getMillisecondsAgo(std::chrono::nanoseconds age)
{
    return g_manual ? g_manualTime.load() : systemMilliseconds(age) + g_lead;
}

void OS_sleep(uint32_t milliseconds)
{
    if (g_manual) {
        g_manualTime += milliseconds;
        milliseconds = std::min(milliseconds, 1u);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

OS_ManualClock::OS_ManualClock() : OS_ManualClock(OS_getMilliseconds()) {}

OS_ManualClock::OS_ManualClock(uint64_t milliseconds)
{
    g_manualTime = milliseconds;
    g_manual = true;
}

OS_ManualClock::~OS_ManualClock()
{
    if (const uint64_t now = systemMilliseconds(); g_manualTime > now + g_lead)
        g_lead = g_manualTime - now;
    g_manual = false;
}

void OS_ManualClock::advance(uint64_t milliseconds)
{
    g_manualTime += milliseconds;
}

OS_ThreadClock::time_point OS_ThreadClock::now() noexcept
{
    timespec time{};
    // It cannot fail for the calling thread on Linux.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return time_point(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}
