#pragma once

/// Lets long work see that the user has asked the process to end, without taking the signals from the host.
///
/// While a watch is held, SIGINT and SIGTERM reach the host's own handler as before, after a flag is set that
/// any thread may read. A signal that the host leaves at its default action ends the process anyway, and one
/// that it ignores stays ignored, so neither is watched. The watch is given back before the library may be
/// unloaded. Watches may be taken and released on any thread.
class OS_InterruptWatch {
public:
    OS_InterruptWatch();
    ~OS_InterruptWatch();
    OS_InterruptWatch(const OS_InterruptWatch&) = delete;
    OS_InterruptWatch& operator=(const OS_InterruptWatch&) = delete;

    /// Whether SIGINT or SIGTERM has come since this watch was taken: a wait that the user gave up, while
    /// the host may go on and open something else.
    [[nodiscard]] bool isInterrupted() const;

private:
    unsigned m_signalsBefore;
};

/// Whether SIGINT or SIGTERM has come while a watch was held.
[[nodiscard]] bool OS_isInterruptRequested();
