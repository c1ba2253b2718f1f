#include "player/presenter/ScriptNode/ES_Engine.h"

#include "general/os/OS_AllocationBound.h"
#include "general/os/OS_Config.h"

#include <algorithm>
#include <js/Initialization.h>
#include <js/Promise.h>
#include <mutex>

namespace {

constexpr uint32_t kHeapLimit = 8 << 20;
/// The heap grows by what the classes of each realm take, or 300 idle scripts would fill it.
constexpr uint32_t kHeapPerRealm = 32 << 10;
constexpr uint32_t kMaxRealms = 2048;
/// What the engine may allocate outside the heap, the contents of arrays, strings and buffers among it.
constexpr double kMaxMemoryMegabytes = 128;
constexpr size_t kStackLimit = 2 << 20;
constexpr double kCallTimeSeconds = 1;
constexpr double kFrameTimeSeconds = 0.1;
constexpr std::chrono::duration<double> kShortestRun{0.001};
constexpr float kWatchPeriodSeconds = 0.125f;

const JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

std::atomic<bool> g_available = false;
/// Orders the engine's shut-down, when a host exits or unloads the library, after each watchdog's request to
/// interrupt a script: the request locks a mutex that the shut-down destroys, and a host may exit while the
/// watchdogs run on. Constant-initialised and never destroyed, it outlasts them.
std::mutex g_shutdown;
std::atomic<bool> g_bounded = false; ///< Whether every allocation of the engine is counted.

/// A script runs only when the scene calls it, so the reactions of promises are dropped. To keep them would
/// be to keep their realm, also after its Script node has gone.
class NoJobQueue final : public JS::JobQueue {
    JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }
    bool enqueuePromiseJob(JSContext*, JS::HandleObject, JS::HandleObject, JS::HandleObject,
                           JS::HandleObject) override
    {
        return true;
    }
    void runJobs(JSContext*) override {}
    [[nodiscard]] bool empty() const override { return true; }
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext*) override { return nullptr; }
};

NoJobQueue g_jobQueue;

thread_local std::weak_ptr<ES_Engine> t_engine;
std::atomic<bool> g_interruptReported = false;

/// In whole megabytes, as it is reported.
int maxMemoryMegabytes()
{
    constexpr double kLeast = 1;
    constexpr double kMost = 1 << 20;
    return static_cast<int>(
        std::clamp(OS_getConfigDouble("script.maxMemory", kMaxMemoryMegabytes), kLeast, kMost));
}

size_t maxMemory()
{
    return static_cast<size_t>(maxMemoryMegabytes()) << 20;
}

/// The engine starts once in a process, and must stop its threads before its own statics go. A static that
/// is made on first use is destroyed before those, whether the engine was linked in or loaded later.
struct Library {
    Library()
    {
        // Before the engine allocates, so that what it frees later was counted when it was taken.
        g_bounded = OS_boundAllocations(reinterpret_cast<const void*>(&JS_NewContext), maxMemory());
        if (!g_bounded)
            OS_LOG_WARNING("script", "the engine's allocations cannot be counted: only what its collector "
                                     "sees is bounded by script.maxMemory");
        // Scripts come from strangers and are short: they get no machine code.
        JS::DisableJitBackend();
        g_available = JS_Init();
    }

    ~Library()
    {
        bool wasAvailable = false;
        {
            const std::scoped_lock lock(g_shutdown);
            wasAvailable = g_available.exchange(false);
        }
        if (wasAvailable)
            JS_ShutDown();
        OS_unboundAllocations();
    }
};

/// Leaves at least half of the thread's stack to the scene that a script calls into.
size_t stackQuota()
{
    size_t size = kStackLimit;
    if (pthread_attr_t attributes; pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return std::min(size / 2, kStackLimit);
}

} // namespace

ES_Engine::Run::Run(ES_Engine& engine) : m_engine(engine)
{
    if (engine.m_depth++ != 0)
        return;
    engine.m_runStart = Clock::now();
    engine.m_runWallStart = WallClock::now();
    engine.m_runTime = engine.m_callTime;
    engine.m_runWallTime = engine.m_callTime * kWaitFactor;
    // After a call that ran out of time, more are likely to follow: each may have what the frame has left.
    if (engine.m_isAfterRunaway) {
        engine.m_runTime =
            std::clamp(engine.m_frameTime - engine.m_frameUsed, kShortestRun, engine.m_callTime);
        engine.m_runWallTime = std::clamp(engine.m_frameTime * kWaitFactor - engine.m_frameWallUsed,
                                          kShortestRun * kWaitFactor, engine.m_runWallTime);
    }
    engine.m_deadline = engine.m_runStart + std::chrono::duration_cast<Clock::duration>(engine.m_runTime);
    engine.m_wallDeadline =
        engine.m_runWallStart + std::chrono::duration_cast<WallClock::duration>(engine.m_runWallTime);
    engine.m_outOfTime = false;
    engine.m_waitedTooLong = false;
    engine.m_refusals = OS_getAllocationRefusals();
    engine.m_storageReported = false;
}

ES_Engine::Run::~Run()
{
    if (--m_engine.m_depth != 0)
        return;
    m_engine.m_frameUsed += Clock::now() - m_engine.m_runStart;
    m_engine.m_frameWallUsed += WallClock::now() - m_engine.m_runWallStart;
}

std::shared_ptr<ES_Engine> ES_Engine::acquire()
{
    static const Library library;
    std::weak_ptr<ES_Engine>& shared = t_engine;

    if (!isAvailable()) {
        ES_ERROR("JS Engine Runtime not initialized!\n");
        return nullptr;
    }
    if (auto engine = shared.lock())
        return engine;
    JSContext* cx = JS_NewContext(kHeapLimit);
    auto engine = cx ? std::make_shared<ES_Engine>(cx) : nullptr;
    if (!engine || !engine->setUp()) {
        ES_ERROR("JS Engine Context not initialized!\n");
        return nullptr;
    }
    shared = engine;
    return engine;
}

ES_Engine& ES_Engine::of(JSContext* cx)
{
    return *static_cast<ES_Engine*>(JS_GetContextPrivate(cx));
}

std::shared_ptr<ES_Engine> ES_Engine::ofThisThread()
{
    return t_engine.lock();
}

bool ES_Engine::isAvailable()
{
    return g_available;
}

void ES_Engine::beginFrame()
{
    if (const auto engine = t_engine.lock()) {
        engine->m_frameUsed = Seconds(0);
        engine->m_frameWallUsed = Seconds(0);
        // A frame whose calls have all ended in time gives the next one its full time again.
        if (!std::exchange(engine->m_frameRanOut, false))
            engine->m_isAfterRunaway = false;
        // One line for a run of frames that each kept calls back.
        if (!std::exchange(engine->m_keptCalls, false))
            engine->m_frameReported = false;
    }
}

bool ES_Engine::hasFrameTime()
{
    const auto engine = t_engine.lock();
    if (!engine || engine->m_depth > 0)
        return true;
    const bool hasRun = engine->m_frameUsed >= engine->m_frameTime;
    if (!hasRun && engine->m_frameWallUsed < engine->m_frameTime * kWaitFactor)
        return true;
    engine->m_keptCalls = true;
    if (std::exchange(engine->m_frameReported, true))
        return false;
    if (hasRun)
        ES_ERROR(
            "the scripts of this frame have run for %.3f s (script.frameTime is %g): the other calls wait "
            "for the next frame",
            engine->m_frameUsed.count(), engine->m_frameTime.count());
    else
        ES_ERROR("the scripts of this frame have taken %.3f s on the clock, %d times script.frameTime (%g), "
                 "while they ran for %.3f s: the other calls wait for the next frame",
                 engine->m_frameWallUsed.count(), kWaitFactor, engine->m_frameTime.count(),
                 engine->m_frameUsed.count());
    return false;
}

ES_Engine::~ES_Engine()
{
    OS_conditionSignal(m_stop);
    OS_threadJoin(m_watchdog);
    m_memoryInfo.reset();
    if (isAvailable())
        JS_DestroyContext(m_cx);
}

bool ES_Engine::setUp()
{
    // Past an hour a deadline could overflow the clock.
    constexpr double kLongest = 3600;
    m_callTime = Seconds(
        std::clamp(OS_getConfigDouble("script.callTime", kCallTimeSeconds), kShortestRun.count(), kLongest));
    m_frameTime =
        Seconds(std::clamp(OS_getConfigDouble("script.frameTime", kFrameTimeSeconds), 0.0, kLongest));
    OS_setAllocationBound(maxMemory());
    JS_SetContextPrivate(m_cx, this);
    JS_SetNativeStackQuota(m_cx, stackQuota());
    JS::SetJobQueue(m_cx, &g_jobQueue);
    // By default a full heap is collected once a minute, and garbage would fail the allocations in between.
    JS_SetGCParameter(m_cx, JSGC_MIN_LAST_DITCH_GC_PERIOD, 0);
    if (!JS::InitSelfHostedCode(m_cx) || !watchStorage()
        || !JS_AddInterruptCallback(m_cx, [](JSContext* cx) { return of(cx).checkLimits(); }))
        return false;
    m_watchdog = OS_threadCreate([this] { watchTime(); });
    return m_watchdog != nullptr;
}

JSObject* ES_Engine::newRealm()
{
    if (m_liveRealms >= kMaxRealms)
        return nullptr;
    JS_SetGCParameter(m_cx, JSGC_MAX_BYTES, kHeapLimit + (m_liveRealms + 1) * kHeapPerRealm);
    // One zone for all realms: a zone apiece would spend the heap on half-empty arenas.
    JS::RealmOptions options;
    options.creationOptions().setNewCompartmentInSystemZone();
    JSObject* global = JS_NewGlobalObject(m_cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, options);
    m_liveRealms += global ? 1 : 0;
    return global;
}

void ES_Engine::releaseRealm()
{
    // A collection visits every realm, so among many it waits until a fair share of them has gone.
    constexpr uint32_t kShare = 8;
    if (++m_releasedRealms > --m_liveRealms / kShare && isAvailable())
        JS_GC(m_cx);
}

// Growing storage sets off a collection, and what is left after one is what the scripts hold.
bool ES_Engine::watchStorage()
{
    const JS::RootedObject global(m_cx, newRealm());
    if (!global)
        return false;
    const JSAutoRealm realm(m_cx, global);
    m_memoryInfo.init(m_cx, js::gc::NewMemoryInfoObject(m_cx));
    const auto onCollection = [](JSContext* cx, JSGCStatus status, JS::GCReason, void*) {
        if (status != JSGC_END)
            return;
        of(cx).m_hasCollected = true;
        of(cx).m_releasedRealms = 0;
        JS_RequestInterruptCallback(cx);
    };
    JS_SetGCCallback(m_cx, onCollection, nullptr);
    return m_memoryInfo != nullptr;
}

bool ES_Engine::hasRunOutOfStorage()
{
    if (!g_bounded || OS_getAllocationRefusals() == m_refusals)
        return false;
    if (!std::exchange(m_storageReported, true))
        ES_ERROR("script stopped at %d MB of storage", maxMemoryMegabytes());
    return true;
}

bool ES_Engine::isOverStorageLimit() const
{
    const JSAutoRealm realm(m_cx, m_memoryInfo);
    const JS::AutoSaveExceptionState scriptException(m_cx);
    JS::RootedValue bytes(m_cx);
    const bool measured = JS_GetProperty(m_cx, m_memoryInfo, "mallocBytes", &bytes) && bytes.isNumber();
    JS_ClearPendingException(m_cx);
    return !measured || bytes.toNumber() > static_cast<double>(maxMemory());
}

// Polling keeps the cost of a call down to reading the clock.
void ES_Engine::watchTime()
{
    constexpr float kShortestPeriod = 0.01f;
    constexpr double kLooksPerCall = 8; // so that a call overruns its limit by an eighth at most
    // A call may have no more than the frame's script time.
    const Seconds shortestCall = m_frameTime > Seconds(0) ? std::min(m_callTime, m_frameTime) : m_callTime;
    const float period = std::clamp(static_cast<float>(shortestCall.count() / kLooksPerCall), kShortestPeriod,
                                    kWatchPeriodSeconds);
    while (OS_conditionTimedWait(m_stop, period) == OS_WaitResult::kTimedOut) {
        if (m_depth == 0)
            continue;
        const std::scoped_lock lock(g_shutdown);
        if (isAvailable())
            JS_RequestInterruptCallback(m_cx);
    }
}

bool ES_Engine::checkLimits()
{
    if (m_depth == 0)
        return true;
    if (OS_isInterruptRequested()) {
        if (!g_interruptReported.exchange(true))
            ES_ERROR("scripts stopped: the process is asked to end");
        return false;
    }
    if (!m_outOfTime) {
        const bool hasRunOut = Clock::now() >= m_deadline;
        m_waitedTooLong = !hasRunOut && WallClock::now() >= m_wallDeadline;
        m_outOfTime = hasRunOut || m_waitedTooLong;
    }
    if (m_outOfTime) {
        m_frameRanOut = true;
        m_isAfterRunaway = true;
        return false;
    }
    if (hasRunOutOfStorage())
        return false;
    // Without the count of every allocation, what is left after a collection is what the scripts hold.
    if (g_bounded || !std::exchange(m_hasCollected, false) || !isOverStorageLimit())
        return true;
    JS_GC(m_cx); // It may have become garbage since.
    return !isOverStorageLimit() || ES_FAIL("script stopped at %d MB of storage", maxMemoryMegabytes());
}
