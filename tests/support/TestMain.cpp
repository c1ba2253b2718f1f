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

} // namespace

int main(int argc, char** argv)
{
    isolateEnvironment(true);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<LogPrinter>().release());
    return RUN_ALL_TESTS();
}
