#pragma once

#include <chrono>
#include <cstdint>

/// Milliseconds since an arbitrary start; monotonic.
[[nodiscard]] uint64_t OS_getMilliseconds();

/// What OS_getMilliseconds read `age` ago, for a moment that another clock measured, such as the kernel's
/// time of a packet's arrival. A manual clock stands still, so that every such moment is now on it.
[[nodiscard]] uint64_t OS_getMillisecondsAgo(std::chrono::nanoseconds age);

void OS_sleep(uint32_t milliseconds);

/// While one of these lives, OS_getMilliseconds stands still except for advance() and OS_sleep, which then
/// moves the counter and barely waits. It makes runs exact that would otherwise follow the wall clock.
class OS_ManualClock {
public:
    OS_ManualClock();
    /// Starts at `milliseconds` rather than at the system's clock, as on a machine that has been up that
    /// long. The counter steps back while one that starts earlier lives, and the system's clock stays ahead
    /// of where one that starts later has got to, once it is gone.
    explicit OS_ManualClock(uint64_t milliseconds);
    ~OS_ManualClock();
    OS_ManualClock(const OS_ManualClock&) = delete;
    OS_ManualClock& operator=(const OS_ManualClock&) = delete;

    void advance(uint64_t milliseconds);
};

/// The processor time that the calling thread has used, in its user and in its system part, as a clock of
/// the standard library. Unlike the wall clock it stands still while the thread waits or while other work
/// has the processor, so a bound on it holds on a busy machine as on a quiet one.
struct OS_ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<OS_ThreadClock>;
    static constexpr bool is_steady = true;

    [[nodiscard]] static time_point now() noexcept;
};
