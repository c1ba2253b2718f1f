#include "tests/support/Environment.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

// The sanitizers have a pthread_create of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMISTO_COUNTS_THREADS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMISTO_COUNTS_THREADS 0
#endif
#endif
#ifndef LUMISTO_COUNTS_THREADS
#define LUMISTO_COUNTS_THREADS 1
#endif

namespace {

/// Shows the end of what the player logged during a test that failed.
class LogPrinter final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& /*test*/) override { m_log = {}; }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        constexpr size_t kShownBytes = 4000;
        if (!test.result()->Failed())
            return;
        const std::string log = m_log.text();
        std::printf("Log of the test:\n%s", log.c_str() + log.size() - std::min(log.size(), kShownBytes));
    }

    LogCapture m_log;
};

/// Says why a test was skipped, in one line that scripts/test collects: a skipped test passes in silence
/// otherwise.
class SkipPrinter final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override
    {
        const testing::TestResult& result = *test.result();
        for (int part = 0; result.Skipped() && part < result.total_part_count(); ++part) {
            if (result.GetTestPartResult(part).skipped())
                std::printf("Skipped because: %s\n", result.GetTestPartResult(part).message());
        }
        std::fflush(stdout);
    }
};

constexpr bool kCountsThreads = LUMISTO_COUNTS_THREADS;
std::atomic<int> g_threadsStarted = 0;

/// ThreadSanitizer runs only the programs that CMake marks THREADS, so one that starts a thread unmarked
/// must fail, here in the plain build, where every test runs.
int checkThreadLabel(int status)
{
    const char* label = std::getenv("LUMISTO_TEST_LABEL");
    if (!kCountsThreads || g_threadsStarted == 0 || !label || std::strcmp(label, "threads") == 0)
        return status;
    std::printf("This test started %d threads: mark its program THREADS in its CMakeLists.txt, so that "
                "ThreadSanitizer checks it.\n",
                g_threadsStarted.load());
    return 1;
}

} // namespace

#if LUMISTO_COUNTS_THREADS
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    ++g_threadsStarted;
    return create(thread, attributes, start, argument);
}
#endif

int main(int argc, char** argv)
{
    isolateEnvironment(true);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<LogPrinter>().release());
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<SkipPrinter>().release());
    return checkThreadLabel(RUN_ALL_TESTS());
}
