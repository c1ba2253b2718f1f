#pragma once

#include "general/os/OS_Clock.h"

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

private:
    static constexpr uint32_t kTicksPerSecond = 1000;

    uint64_t m_start = OS_getMilliseconds();
};
