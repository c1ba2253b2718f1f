#include "tests/support/Files.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

#include <sstream>

namespace {

/// The first line of `after` that differs from the line at its place in `before`, with the line it replaced;
/// empty when the texts are the same.
std::string firstDifference(const std::string& before, const std::string& after)
{
    std::istringstream was(before);
    std::istringstream is(after);
    std::string old;
    std::string now;
    while (true) {
        const bool more = static_cast<bool>(std::getline(was, old));
        if (static_cast<bool>(std::getline(is, now)) != more)
            return "the files have different lengths";
        if (!more)
            return "";
        if (old != now)
            return "was: " + old + "\nis:  " + now;
    }
}

// scripts/test configures the build folder again on every run, and .ci/run does so with CI=true: neither may
// change a compile line, or going from one to the other recompiles what the lines cover.
TEST(Configure, GivesTheSameCompileLinesEachTimeWithOrWithoutCI)
{
    const TempDir build;
    const std::string configure = "cmake -S " + sourcePath("") + " --preset release -B " + build.path()
                                  + " --log-level=WARNING -DLUMISTO_TESTS=ON -DLUMISTO_BENCHMARKS=ON 2>&1";
    const std::string commands = build.path("compile_commands.json");
    ASSERT_EQ(runCommand("env -u CI " + configure).exitStatus, 0);
    const std::string first = readText(commands);
    ASSERT_EQ(runCommand("env -u CI " + configure).exitStatus, 0);
    EXPECT_EQ(firstDifference(first, readText(commands)), "");
    ASSERT_EQ(runCommand("env CI=true " + configure).exitStatus, 0);
    EXPECT_EQ(firstDifference(first, readText(commands)), "");
}

} // namespace
