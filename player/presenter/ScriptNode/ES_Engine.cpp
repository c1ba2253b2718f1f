#include "player/presenter/ScriptNode/ES_Engine.h"

#include <algorithm>
#include <js/Initialization.h>

namespace {

constexpr uint32_t kHeapLimit = 8 << 20;
constexpr size_t kStackLimit = 2 << 20;
constexpr int kTimeLimitSeconds = 5;
constexpr float kWatchPeriodSeconds = 0.25f;

std::atomic<bool> g_available = false;

/// The engine starts once in a process, and must stop its threads before its own statics go. A static that
/// is made on first use is destroyed before those, whether the engine was linked in or loaded later.
struct Library {
    Library()
    {
        // Scripts come from strangers and are short: they get no machine code.
        JS::DisableJitBackend();
        g_available = JS_Init();
    }

    ~Library()
    {
        if (g_available.exchange(false))
            JS_ShutDown();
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
    if (engine.m_depth++ == 0)
        engine.m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
}

std::shared_ptr<ES_Engine> ES_Engine::acquire()
{
    static const Library library;
    thread_local std::weak_ptr<ES_Engine> shared;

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

bool ES_Engine::isAvailable()
{
    return g_available;
}

ES_Engine::~ES_Engine()
{
    OS_conditionSignal(m_stop);
    OS_threadJoin(m_watchdog);
    if (isAvailable())
        JS_DestroyContext(m_cx);
}

bool ES_Engine::setUp()
{
    JS_SetContextPrivate(m_cx, this);
    JS_SetNativeStackQuota(m_cx, stackQuota());
    // Promise jobs are never run, but the engine needs a queue to put them in.
    if (!js::UseInternalJobQueues(m_cx) || !JS::InitSelfHostedCode(m_cx)
        || !JS_AddInterruptCallback(m_cx, [](JSContext* cx) { return of(cx).checkTime(); }))
        return false;
    m_watchdog = OS_threadCreate([this] { watch(); });
    return m_watchdog != nullptr;
}

// Polling keeps the cost of a call down to reading the clock.
void ES_Engine::watch()
{
    while (OS_conditionTimedWait(m_stop, kWatchPeriodSeconds) == OS_WaitResult::kTimedOut) {
        if (m_depth > 0 && isAvailable())
            JS_RequestInterruptCallback(m_cx);
    }
}

bool ES_Engine::checkTime() const
{
    return m_depth == 0 || std::chrono::steady_clock::now() < m_deadline
           || ES_FAIL("script stopped after %d seconds", kTimeLimitSeconds);
}
