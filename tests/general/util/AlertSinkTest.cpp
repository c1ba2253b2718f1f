/*
 * Checks that removing the global alert sink waits for a post still running in another thread, and
 * that removing an older sink leaves a newer one installed.
 */
#include "general/os/OS_Clock.h"
#include "general/os/OS_Condition.h"
#include "general/os/OS_Thread.h"
#include "general/util/UT_AlertSink.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct SlowSink final : UT_AlertSink {
    void show(std::string_view /*text*/, float /*seconds*/) override
    {
        OS_conditionSignal(entered);
        OS_sleep(50);
        ++shown;
    }

    void showAlert(int32_t /*kind*/, std::string_view text, float seconds) override { show(text, seconds); }

    OS_Condition entered;
    std::atomic<int> shown = 0;
};

TEST(AlertSink, RemovalWaitsForAPostAndSparesANewerSink)
{
    SlowSink older;
    SlowSink sink;
    UT_AlertSink::setInstance(&older);
    UT_AlertSink::setInstance(&sink);
    UT_AlertSink::removeInstance(older);
    ASSERT_EQ(UT_AlertSink::getInstance(), &sink);

    const auto poster = OS_threadCreate([] { UT_AlertSink::post("news", 1); });
    // The signal comes from inside show(), which then sleeps. Removal therefore starts in the
    // middle of the post, and a count of 1 right after it means that it waited.
    OS_conditionWait(sink.entered);
    UT_AlertSink::removeInstance(sink);
    EXPECT_EQ(sink.shown, 1);

    UT_AlertSink::postAlert(0, "unheard", 1);
    EXPECT_EQ(sink.shown, 1);
}

} // namespace
