#pragma once

#include "general/os/OS_Clock.h"
#include "general/os/OS_Condition.h"
#include "general/os/OS_Interrupt.h"
#include "general/os/OS_Thread.h"
#include "player/presenter/ScriptNode/ES_Api.h"

#include <atomic>
#include <chrono>

/// The engine context that the Script nodes of one thread share, with its limits on memory, stack and time.
/// It lasts from the first script host to the last, so a presentation without scripts never starts it.
///
/// Time is bounded twice: one outermost call may run for the setting script.callTime, and once the calls of
/// a frame have run for script.frameTime, the others wait for the next frame (hasFrameTime()). Once a call
/// has run out of time, each call may run only for what is left of its frame's time, until the calls of a
/// whole frame have ended in time: then a backlog of Scripts that never end costs a frame apiece, and the
/// scene keeps its frame rate. A SIGINT or SIGTERM stops whatever runs, and every later call.
///
/// Script time is the processor time of the thread, so that other work on a busy machine does not switch a
/// Script off. What a script does may wait without using the processor (the output of the log, the host's
/// title and links, the file that its url names), so each bound holds on the wall clock too, at kWaitFactor
/// times its length.
///
/// Memory is bounded by script.maxMemory over all that the engine library allocates, outside its heap too,
/// and shared by the engines of all threads. A call in which an allocation was refused is stopped.
class ES_Engine {
public:
    /// The time that script code is running. Whatever it sets off shares the outermost run's time limit.
    class Run {
    public:
        explicit Run(ES_Engine& engine);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        ES_Engine& m_engine;
    };

    /// Null, logged, when the engine cannot start.
    [[nodiscard]] static std::shared_ptr<ES_Engine> acquire();
    [[nodiscard]] static ES_Engine& of(JSContext* cx);
    /// The engine of the calling thread; null while it has none.
    [[nodiscard]] static std::shared_ptr<ES_Engine> ofThisThread();

    /// False once the process has begun to exit, when nothing may run any more.
    [[nodiscard]] static bool isAvailable();

    /// Starts the script time of a new frame for the engine of the calling thread, if it has one.
    static void beginFrame();

    /// Whether a script may be called now on the calling thread: inside a run, or while its frame has time.
    /// A call that may not is for the caller to keep for the next frame.
    [[nodiscard]] static bool hasFrameTime();

    explicit ES_Engine(JSContext* cx) : m_cx(cx) {}
    ~ES_Engine();
    ES_Engine(const ES_Engine&) = delete;
    ES_Engine& operator=(const ES_Engine&) = delete;

    [[nodiscard]] JSContext* getContext() const { return m_cx; }

    /// An empty global object in a realm of its own; null on failure, and when there are too many. Whoever
    /// gets one calls releaseRealm() after dropping its last root.
    [[nodiscard]] JSObject* newRealm();
    void releaseRealm();

    /// False when the current run has used up its time (not logged: the host whose script it was says so),
    /// when the process is asked to end, or, logged, when the scripts hold too much storage.
    [[nodiscard]] bool checkLimits();

    /// How many times its bound of processor time a call, or a frame's calls, may last on the wall clock.
    static constexpr int kWaitFactor = 10;

    /// Whether the current outermost run, or the last one, was stopped at its time limit.
    [[nodiscard]] bool hasRunOutOfTime() const { return m_outOfTime; }
    /// Whether that limit was the one of the wall clock, which a call reaches by waiting.
    [[nodiscard]] bool hasWaitedTooLong() const { return m_waitedTooLong; }
    /// Whether an allocation was refused during the current outermost run, or the last one; logged once.
    [[nodiscard]] bool hasRunOutOfStorage();
    [[nodiscard]] double getCallTime() const { return m_callTime.count(); }
    /// The time limit of the current outermost run, or of the last one: less than getCallTime() while calls
    /// have what is left of their frame.
    [[nodiscard]] double getRunTime() const { return m_runTime.count(); }
    /// The same on the wall clock.
    [[nodiscard]] double getRunWallTime() const { return m_runWallTime.count(); }

private:
    bool setUp();
    bool watchStorage();
    [[nodiscard]] bool isOverStorageLimit() const;
    void watchTime();

    JSContext* m_cx;
    JS::PersistentRootedObject m_memoryInfo;
    bool m_hasCollected = false; ///< Since the storage was last measured.
    uint32_t m_liveRealms = 0;
    uint32_t m_releasedRealms = 0; ///< Since the last collection.
    using Clock = OS_ThreadClock;
    using WallClock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    Seconds m_callTime;
    Seconds m_frameTime;
    Clock::time_point m_runStart;
    WallClock::time_point m_runWallStart;
    Seconds m_runTime{0};
    Seconds m_runWallTime{0};
    Clock::time_point m_deadline;
    WallClock::time_point m_wallDeadline;
    Seconds m_frameUsed{0};
    Seconds m_frameWallUsed{0};
    bool m_outOfTime = false;
    bool m_waitedTooLong = false;
    bool m_frameRanOut = false;    ///< Whether a call of the current frame has run out of time.
    bool m_isAfterRunaway = false; ///< Since a call ran out of time, and until a frame's calls end in time.
    uint64_t m_refusals = 0;       ///< Of allocations, when the current run began.
    bool m_storageReported = false;
    bool m_frameReported = false; ///< Whether calls kept for a later frame have been logged.
    bool m_keptCalls = false;     ///< In the current frame.
    OS_InterruptWatch m_interrupts;
    std::atomic<int> m_depth = 0;
    OS_Condition m_stop;
    std::unique_ptr<OS_Thread> m_watchdog;
};
