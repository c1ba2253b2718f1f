/*
 * Runs one thread that sleeps in poll and calls the handlers of sockets and timers. Each round
 * builds the poll set, waits, dispatches what is ready and then runs the timers that are due.
 * m_mutex guards the tables, and the loop gives it up only around poll, so handlers run with it
 * held and calls from other threads wait for them. Such a call wakes the thread when the set or
 * the timeout it sleeps on may have become outdated.
 */
#include "player/dmif/net/DL_Win32IODispatcher.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kNoTimeout = -1;

/// Clock ticks wrap, so they are compared by their distance.
int32_t ticksBetween(uint32_t from, uint32_t to)
{
    // From 0xFFFFFFF0 to 0x10 is 32 ticks, although the second number is smaller. This holds for
    // distances below 2^31.
    return static_cast<int32_t>(to - from);
}

} // namespace

DL_Win32IODispatcher::~DL_Win32IODispatcher()
{
    // The thread works on this object's members, so it has to end before they go.
    if (m_thread)
        stop();
}

OS_Status DL_Win32IODispatcher::start()
{
    std::scoped_lock guard(m_mutex);
    if (!OS_ASSERT(!m_thread))
        return kInternalError;
    // Non-blocking, because it is written and read with the mutex held.
    m_wakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeEvent < 0)
        return OS_errorFromErrno();

    m_stopping = false;
    // The new thread first waits for the mutex held here, so m_thread is assigned before its loop
    // begins.
    m_thread = OS_threadCreate([this] { run(); });
    if (m_thread)
        return kOk;
    ::close(std::exchange(m_wakeEvent, -1));
    return kOutOfMemory;
}

void DL_Win32IODispatcher::stop()
{
    std::unique_lock guard(m_mutex);
    if (m_thread) {
        // A thread cannot join itself, so a call from a handler returns with nothing changed.
        if (!OS_ASSERT_TEXT(!m_thread->isCurrent(), "GetCurrentThreadId() != m_threadID"))
            return;
        m_stopping = true;
        // Comes before the move below, because wake does nothing once m_thread is empty.
        wake();
        std::unique_ptr<OS_Thread> thread = std::move(m_thread);
        // The thread needs the mutex after poll to see m_stopping; joining with it held would
        // never end.
        guard.unlock();
        // No time limit: what the thread uses cannot go while it runs, and only a name lookup can hold it up.
        OS_threadJoin(thread);
        guard.lock();
        ::close(std::exchange(m_wakeEvent, -1));
    }
    OS_ASSERT_TEXT(m_ioTable.empty(), "m_ioTable.size() == 0");
    // The tables hold bare pointers, so this destroys no handle and no handler.
    m_ioTable.clear();
    m_timers.clear();
}

void DL_Win32IODispatcher::schedule(float seconds, DL_TimerHandler& handler)
{
    // isScheduled and enqueue's cancel lock again on the same thread, so m_mutex has to be
    // recursive.
    std::scoped_lock guard(m_mutex);
    OS_ASSERT_TEXT(!isScheduled(handler), "!IsHandlerQueued(handler)");
    enqueue(m_clock.now(), seconds, 0, handler);
    wake();
}

bool DL_Win32IODispatcher::cancel(DL_TimerHandler& handler)
{
    std::scoped_lock guard(m_mutex);
    // No wake is needed: the thread at worst wakes up early and finds nothing due. Timers run
    // under the mutex, so after this the handler is not being called, unless the call came from
    // within it.
    return std::erase_if(m_timers, [&](const Timer& timer) { return timer.handler == &handler; }) != 0;
}

bool DL_Win32IODispatcher::isScheduled(const DL_TimerHandler& handler)
{
    std::scoped_lock guard(m_mutex);
    return std::ranges::find(m_timers, &handler, &Timer::handler) != m_timers.end();
}

void DL_Win32IODispatcher::closeHandle(std::unique_ptr<DL_IOHandle> handle)
{
    if (handle)
        handle->close();
}

void DL_Win32IODispatcher::addHandle(DL_IOHandle& handle)
{
    std::scoped_lock guard(m_mutex);
    // A datagram socket may be connected more than once.
    if (std::ranges::find(m_ioTable, &handle, &HandleRecord::handle) == m_ioTable.end())
        m_ioTable.push_back({.handle = &handle, .serial = ++m_lastSerial});
}

bool DL_Win32IODispatcher::removeHandle(DL_IOHandle& handle)
{
    std::scoped_lock guard(m_mutex);
    // Gets the thread out of a poll that may still include this handle's socket.
    wake();
    return std::erase_if(m_ioTable, [&](const HandleRecord& record) { return record.handle == &handle; })
           != 0;
}

OS_Status DL_Win32IODispatcher::setHandler(DL_IOHandle& handle, DL_IOHandle::IOType ioType,
                                           DL_IOEventHandler* handler)
{
    std::scoped_lock guard(m_mutex);
    const auto record = std::ranges::find(m_ioTable, &handle, &HandleRecord::handle);
    if (record == m_ioTable.end()
        || !OS_ASSERT(ioType == DL_IOHandle::READ || ioType == DL_IOHandle::WRITE
                      || ioType == DL_IOHandle::CONNECT))
        return kInternalError;

    record->handlers[ioType] = handler;
    if (ioType == DL_IOHandle::CONNECT) {
        // Each request starts afresh: every socket that the handle offers for CONNECT is marked as
        // pending. A null handler clears all marks.
        record->connectStatus = kOk;
        for (size_t which = 0; which < DL_IOHandle::kMaxSockets; ++which)
            record->connecting[which] = handler && handle.getSocketFor(ioType, which);
    }
    wake();
    return kOk;
}

void DL_Win32IODispatcher::run()
{
    std::unique_lock guard(m_mutex);
    while (!m_stopping) {
        // Guarded inside the loop, so that a failed round is logged and the thread lives on.
        const OS_Status status = OS_guarded([&] {
            buildPollSet();
            const int timeout = millisecondsToNextTimer();
            // A change made between here and poll is not lost: the event stays signalled, and poll
            // returns at once.
            guard.unlock();
            const int readyCount = ::poll(m_pollSet.data(), m_pollSet.size(), timeout);
            guard.lock();
            if (readyCount > 0)
                dispatchEvents();
            // Runs after a timeout as well as after events, so busy sockets do not hold up the
            // timers.
            processTimers();
            return kOk;
        });
        if (status != kOk)
            OS_LOG_ERROR("", "Network event dropped: %s", OS_getErrorString(status));
    }
}

void DL_Win32IODispatcher::wake()
{
    // The thread itself looks at everything again before it sleeps.
    if (m_thread && !m_thread->isCurrent()) {
        const bool posted = eventfd_write(m_wakeEvent, 1) == 0;
        OS_ASSERT(posted);
    }
}

void DL_Win32IODispatcher::buildPollSet()
{
    m_pollSet.clear();
    m_watches.clear();
    // poll reports errors and hang-ups unasked, so a socket that nobody waits for must stay out.
    for (const HandleRecord& record : m_ioTable) {
        for (const DL_IOHandle::IOType type : {DL_IOHandle::READ, DL_IOHandle::WRITE}) {
            if (record.handlers[type])
                watch(record, type, 0);
        }
        for (size_t which = 0; which < DL_IOHandle::kMaxSockets; ++which) {
            if (record.connecting[which])
                watch(record, DL_IOHandle::CONNECT, which);
        }
    }
    // Last, because it has no watch: m_pollSet[i] and m_watches[i] must belong together, and
    // dispatchEvents finds this entry with back().
    m_pollSet.push_back({.fd = m_wakeEvent, .events = POLLIN});
}

void DL_Win32IODispatcher::watch(const HandleRecord& record, DL_IOHandle::IOType type, size_t which)
{
    const OS_Socket* socket = record.handle->getSocketFor(type, which);
    if (!socket)
        return;
    // The end of a connection attempt also shows as writable, so CONNECT waits for POLLOUT.
    const short events = type == DL_IOHandle::READ ? POLLIN : POLLOUT;
    m_pollSet.push_back({.fd = OS_socketGetHandle(*socket), .events = events});
    // The serial, not the pointer, names the record: a new handle may get the address of one that
    // was removed.
    m_watches.push_back({record.serial, type, which});
}

void DL_Win32IODispatcher::dispatchEvents()
{
    if (m_pollSet.back().revents != 0) {
        eventfd_t wakeUps = 0;
        // Reading resets the counter; otherwise every later poll would return at once.
        eventfd_read(m_wakeEvent, &wakeUps);
    }
    for (size_t i = 0; i < m_watches.size(); ++i) {
        if (m_pollSet[i].revents != 0)
            dispatchEvent(m_watches[i], (m_pollSet[i].revents & POLLERR) != 0);
    }
}

void DL_Win32IODispatcher::dispatchEvent(const Watch& watch, bool failed)
{
    // Another thread, or the previous handler, may have changed anything since the poll set was built.
    const auto record = std::ranges::find(m_ioTable, watch.serial, &HandleRecord::serial);
    if (record == m_ioTable.end() || !record->handlers[watch.type])
        return;

    OS_Status status = kOk;
    // For READ the error is left to the handler, whose own read will meet it.
    if (failed && watch.type != DL_IOHandle::READ)
        status = OS_socketGetError(*record->handle->getSocketFor(watch.type, watch.which));

    if (watch.type == DL_IOHandle::CONNECT) {
        // The handler is called once, when no socket is pending any more, with the first error. If
        // the first of two fails and the second connects, the second event delivers the first
        // one's error.
        record->connecting[watch.which] = false;
        if (record->connectStatus == kOk)
            record->connectStatus = status;
        if (std::ranges::count(record->connecting, true) != 0)
            return;
        status = record->connectStatus;
    }
    // The handler may add or remove handles, so record must not be used after this call.
    record->handlers[watch.type]->handleIOEvent(*record->handle, status);
}

void DL_Win32IODispatcher::enqueue(uint32_t now, float seconds, uint32_t minimumTicks,
                                   DL_TimerHandler& handler)
{
    // Keeps due times well within the range that ticksBetween can tell apart; at 1000 ticks per
    // second it is about 12 days.
    constexpr uint32_t kMaxTicks = INT32_MAX / 2;
    const auto ticks = UT_saturate<uint32_t>(static_cast<float>(m_clock.getRate()) * seconds);
    const uint32_t due = now + std::clamp(ticks, minimumTicks, kMaxTicks);

    // Leaves one entry per handler. If onTimer schedules its handler and also returns an interval,
    // the interval wins.
    cancel(handler);
    const auto isLater = [due](const Timer& timer) { return ticksBetween(due, timer.due) > 0; };
    // Inserted before the first later timer, so the list stays sorted and equal times keep their
    // order of entry.
    m_timers.insert(std::ranges::find_if(m_timers, isLater), {due, &handler});
}

void DL_Win32IODispatcher::processTimers()
{
    // Read once for the whole pass, so a timer that is set again for at least one tick later waits
    // for the next pass.
    const uint32_t now = m_clock.now();
    while (!m_timers.empty() && ticksBetween(now, m_timers.front().due) <= 0) {
        DL_TimerHandler& handler = *m_timers.front().handler;
        // Removed before the call, so that the handler can schedule itself again.
        m_timers.erase(m_timers.begin());
        // At least one tick later, or this loop would not end.
        if (const std::optional<float> interval = handler.onTimer(now))
            enqueue(now, *interval, 1, handler);
    }
}

int DL_Win32IODispatcher::millisecondsToNextTimer() const
{
    if (m_timers.empty())
        return kNoTimeout;
    // An overdue timer gives 0, so that poll only looks and returns; a negative number would make
    // it wait without end.
    const int32_t ticks = std::max(0, ticksBetween(m_clock.now(), m_timers.front().due));
    // Computed as double, since a long wait times 1000 would overflow 32 bits. 250 ticks at a rate
    // of 1000 give 250 ms.
    return UT_saturate<int>(ticks * 1000.0 / m_clock.getRate());
}
