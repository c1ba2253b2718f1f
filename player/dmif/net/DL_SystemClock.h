#pragma once

#include "general/os/OS_Clock.h"

#include <algorithm>
#include <cstdint>

/// The wall clock of one network session, shared by everything that keeps time inside it. Any thread may
/// read it. Tests derive from it to drive time by hand.
class DL_SystemClock {
public:
    virtual ~DL_SystemClock() = default;

    /// Ticks since the clock was made.
    [[nodiscard]] virtual uint32_t now() const
    {
        return static_cast<uint32_t>(OS_getMilliseconds() - m_start);
    }

    /// Ticks per second.
    [[nodiscard]] virtual uint32_t getRate() const { return kTicksPerSecond; }

    /// The ticks at an earlier reading of OS_getMilliseconds; now, for one that is not earlier.
    [[nodiscard]] uint32_t at(uint64_t systemMilliseconds) const
    {
        const uint64_t system = OS_getMilliseconds();
        const uint64_t since = system - std::min(systemMilliseconds, system);
        return now() - static_cast<uint32_t>(since * getRate() / kMillisecondsPerSecond);
    }

private:
    static constexpr uint32_t kTicksPerSecond = 1000;
    static constexpr uint64_t kMillisecondsPerSecond = 1000;

    uint64_t m_start = OS_getMilliseconds();
};
