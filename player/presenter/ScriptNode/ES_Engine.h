#pragma once

#include "general/os/OS_Condition.h"
#include "general/os/OS_Thread.h"
#include "player/presenter/ScriptNode/ES_Api.h"

#include <atomic>
#include <chrono>

/// The engine context that the Script nodes of one thread share, with its limits on memory, stack and time.
/// It lasts from the first script host to the last, so a presentation without scripts never starts it.
class ES_Engine {
public:
    /// The time that script code is running. Whatever it sets off shares the outermost run's time limit.
    class Run {
    public:
        explicit Run(ES_Engine& engine);
        ~Run() { --m_engine.m_depth; }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        ES_Engine& m_engine;
    };

    /// Null, logged, when the engine cannot start.
    [[nodiscard]] static std::shared_ptr<ES_Engine> acquire();
    [[nodiscard]] static ES_Engine& of(JSContext* cx);

    /// False once the process has begun to exit, when nothing may run any more.
    [[nodiscard]] static bool isAvailable();

    explicit ES_Engine(JSContext* cx) : m_cx(cx) {}
    ~ES_Engine();
    ES_Engine(const ES_Engine&) = delete;
    ES_Engine& operator=(const ES_Engine&) = delete;

    [[nodiscard]] JSContext* getContext() const { return m_cx; }

    /// An empty global object in a realm of its own; null on failure, and when there are too many. Whoever
    /// gets one calls releaseRealm() after dropping its last root.
    [[nodiscard]] JSObject* newRealm();
    void releaseRealm();

    /// False, logged, when the current run has used up its time or the scripts hold too much storage.
    [[nodiscard]] bool checkLimits();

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
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<int> m_depth = 0;
    OS_Condition m_stop;
    std::unique_ptr<OS_Thread> m_watchdog;
};
