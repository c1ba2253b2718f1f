#pragma once

#include "tests/support/Process.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

/// Runs the current test again in a network namespace of its own, where the loopback interface is the only
/// one and carries multicast, and takes over its result. Skips the test where namespaces are not allowed.
inline void rerunInPrivateNetwork()
{
    const std::string enter =
        "unshare -rn sh -c 'PATH=$PATH:/usr/sbin:/sbin && ip link set lo up multicast on && "
        "ip route add 224.0.0.0/4 dev lo && exec \"$@\"' - ";
    if (runCommand(enter + "true 2>&1").exitStatus != 0)
        GTEST_SKIP() << "network namespaces are not allowed here";

    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    std::string program(4096, '\0');
    program.resize(static_cast<size_t>(
        std::max<ssize_t>(readlink("/proc/self/exe", program.data(), program.size()), 0)));
    const CommandResult result =
        runCommand(enter + "env LUMISTO_PRIVATE_NETWORK=1 '" + program
                   + "' --gtest_filter=" + test.test_suite_name() + "." + test.name() + " 2>&1");
    EXPECT_EQ(result.exitStatus, 0) << result.output;
}

/// The first statement of a test that needs multicast or fixed port numbers.
#define RUN_IN_PRIVATE_NETWORK()                                                                             \
    if (!std::getenv("LUMISTO_PRIVATE_NETWORK"))                                                             \
    return rerunInPrivateNetwork()
