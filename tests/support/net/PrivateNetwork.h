#pragma once

#include "tests/support/Process.h"
#include "tests/support/Rerun.h"

#include <cstdlib>
#include <gtest/gtest.h>

/// Runs the current test again in a network namespace of its own, where the loopback interface is the only
/// one and carries multicast, and takes over its result. Skips the test where namespaces are not allowed.
inline void rerunInPrivateNetwork()
{
    const std::string enter =
        "unshare -rn sh -c 'PATH=$PATH:/usr/sbin:/sbin && ip link set lo up multicast on && "
        "ip route add 224.0.0.0/4 dev lo && exec \"$@\"' - ";
    if (runCommand(enter + "true 2>&1").exitStatus != 0)
        GTEST_SKIP() << "network namespaces are not allowed here";

    rerunThisTest(enter, "LUMISTO_PRIVATE_NETWORK");
}

/// The first statement of a test that needs multicast or fixed port numbers.
#define RUN_IN_PRIVATE_NETWORK()                                                                             \
    if (!std::getenv("LUMISTO_PRIVATE_NETWORK"))                                                             \
    return rerunInPrivateNetwork()
