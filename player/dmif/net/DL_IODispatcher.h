#pragma once

#include "lumisto/status.h"
#include "player/dmif/net/DL_IOHandle.h"

#include <cstdint>
#include <memory>
#include <optional>

/// Something that wants to be called later. It must be cancelled before it is destroyed.
class DL_TimerHandler {
public:
    virtual ~DL_TimerHandler() = default;

    /// Runs on the I/O thread under the dispatcher's lock. Returns the seconds after which to run again, or
    /// nothing to stop; only in that case may the handler destroy itself.
    virtual std::optional<float> onTimer(uint32_t now) = 0;
};

/// Runs the socket events and timers of one network session on a thread of its own.
///
/// Every handler is called with the dispatcher's recursive lock held, and other threads take that lock
/// (`std::scoped_lock guard(dispatcher)`) before they enter a protocol object. The protocol objects therefore
/// need no locks of their own.
class DL_IODispatcher {
public:
    virtual ~DL_IODispatcher() = default;

    virtual OS_Status start() = 0;

    /// Waits for the thread to end and forgets all handles and timers. Not for the I/O thread, and not with
    /// the lock held.
    virtual void stop() = 0;

    /// Calls the handler in `seconds`. Handlers due at the same time run in the order of scheduling.
    virtual void schedule(float seconds, DL_TimerHandler& handler) = 0;

    /// True when the handler was waiting.
    virtual bool cancel(DL_TimerHandler& handler) = 0;

    [[nodiscard]] virtual bool isScheduled(const DL_TimerHandler& handler) = 0;

    /// Closes and destroys a handle; null is allowed.
    virtual void closeHandle(std::unique_ptr<DL_IOHandle> handle) = 0;

    virtual void lock() = 0;
    virtual void unlock() = 0;

    virtual void addHandle(DL_IOHandle& handle) = 0;

    /// True when the handle was registered. None of its handlers is called afterwards.
    virtual bool removeHandle(DL_IOHandle& handle) = 0;

    /// Sets or, with null, clears a handler. `kInternalError` when the handle is not registered.
    virtual OS_Status setHandler(DL_IOHandle& handle, DL_IOHandle::IOType type,
                                 DL_IOEventHandler* handler) = 0;
};
