#include "tests/support/Environment.h"

#include <gmock/gmock.h>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    isolateEnvironment(true);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<LogPrinter>().release());
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<SkipPrinter>().release());
    return RUN_ALL_TESTS();
}
