#pragma once

#include "general/os/OS_Mutex.h"
#include "general/os/OS_Thread.h"
#include "player/dmif/net/DL_IODispatcher.h"
#include "player/dmif/net/DL_SystemClock.h"

#include <array>
#include <poll.h>
#include <vector>

/// The dispatcher over one thread that sleeps in `poll`.
///
/// Readiness is level-triggered: a handler may leave data unread and is called again, and one that has lost
/// interest in a socket must clear itself. A CONNECT handler is called once, when all sockets of its handle
/// have connected or failed.
class DL_Win32IODispatcher final : public DL_IODispatcher {
public:
    explicit DL_Win32IODispatcher(const DL_SystemClock& clock) : m_clock(clock) {}
    ~DL_Win32IODispatcher() override;

    OS_Status start() override;
    void stop() override;
    void schedule(float seconds, DL_TimerHandler& handler) override;
    bool cancel(DL_TimerHandler& handler) override;
    [[nodiscard]] bool isScheduled(const DL_TimerHandler& handler) override;
    void closeHandle(std::unique_ptr<DL_IOHandle> handle) override;
    void lock() override { m_mutex.lock(); }
    void unlock() override { m_mutex.unlock(); }
    void addHandle(DL_IOHandle& handle) override;
    bool removeHandle(DL_IOHandle& handle) override;
    OS_Status setHandler(DL_IOHandle& handle, DL_IOHandle::IOType type, DL_IOEventHandler* handler) override;

private:
    struct HandleRecord {
        DL_IOHandle* handle = nullptr;
        uint64_t serial = 0; ///< Tells the record from a later one that reuses its address and descriptor.
        std::array<DL_IOEventHandler*, DL_IOHandle::kIOTypeCount> handlers{};
        std::array<bool, DL_IOHandle::kMaxSockets> connecting{};
        OS_Status connectStatus = kOk;
    };

    /// What one entry of the poll set waits for.
    struct Watch {
        uint64_t serial = 0;
        DL_IOHandle::IOType type = DL_IOHandle::READ;
        size_t which = 0;
    };

    struct Timer {
        uint32_t due = 0;
        DL_TimerHandler* handler = nullptr;
    };

    void run();
    void wake();
    void buildPollSet();
    void watch(const HandleRecord& record, DL_IOHandle::IOType type, size_t which);
    void dispatchEvents();
    void dispatchEvent(const Watch& watch, bool failed);
    void enqueue(uint32_t now, float seconds, uint32_t minimumTicks, DL_TimerHandler& handler);
    void processTimers();
    [[nodiscard]] int millisecondsToNextTimer() const;

    const DL_SystemClock& m_clock;
    OS_Mutex m_mutex;
    std::vector<HandleRecord> m_ioTable;
    uint64_t m_lastSerial = 0;
    std::vector<Timer> m_timers; ///< Earliest first.
    bool m_stopping = false;
    int m_wakeEvent = -1;
    std::unique_ptr<OS_Thread> m_thread;

    // The I/O thread's own. The wake event follows the watched sockets in the poll set.
    std::vector<pollfd> m_pollSet;
    std::vector<Watch> m_watches;
};
