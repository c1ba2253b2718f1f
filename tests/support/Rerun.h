#pragma once

#include "tests/support/Process.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

/// Runs the current test again in a program of its own, which `prefix` starts with `marker` set in its
/// environment, and takes over its result. The inner run writes to this one's standard error as it goes, so
/// that a run stopped from outside, by CTest's time-out say, still shows how far it came and what it found.
inline void rerunThisTest(const std::string& prefix, const char* marker)
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    std::string program(4096, '\0');
    program.resize(static_cast<size_t>(
        std::max<ssize_t>(readlink("/proc/self/exe", program.data(), program.size()), 0)));
    const CommandResult result = runCommand(prefix + "env " + marker + "=1 '" + program + "' --gtest_filter="
                                            + test.test_suite_name() + "." + test.name() + " 1>&2");
    EXPECT_EQ(result.exitStatus, 0) << "the test failed in a program of its own, as it says above";
}

/// The first statement of a test that must start from the state of a fresh process, such as a registry
/// that keeps what it is given for the life of the process.
#define RUN_IN_A_PROCESS_OF_ITS_OWN()                                                                        \
    if (!std::getenv("LUMISTO_PROCESS_OF_ITS_OWN"))                                                          \
    return rerunThisTest("", "LUMISTO_PROCESS_OF_ITS_OWN")
