#include "general/os/OS_Config.h"
#include "general/os/OS_Library.h"
#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/Rerun.h"

#include <gmock/gmock.h>

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

namespace {

class Probe : public testing::Test {
protected:
    /// What the probe prints and logs under that configuration.
    std::string run(const std::string& configuration, const std::string& commands)
    {
        const CommandResult result =
            runCommand("MPEG4_CONFIG=" + m_folder.write("cfg", configuration) + " timeout 60 "
                       + buildPath("tests/os_probe") + " " + commands + " 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        return result.output;
    }

    TempDir m_folder;
};

std::string repeated(const char* format, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += UT_format(format, i);
    return text;
}

TEST_F(Probe, ReadsSettingsLineByLine)
{
    EXPECT_EQ(run("# a=comment\n a = two words \r\na=second\nbare\n #b=1\ntab=\tx\n",
                  "get=a get=A get=bare 'get=#b' get=tab"),
              "[two words]\n[absent]\n[]\n[1]\n[\tx]\n");
}

TEST_F(Probe, ReportsWhatDoesNotFitAfterItsSetUp)
{
    const std::string lines = run(repeated("k%d=v\n", 70), "threads get=k64 get=k65");
    EXPECT_THAT(lines, HasSubstr("Assert: config_lines < MAX_CONFIG_LINES"));
    EXPECT_THAT(lines, HasSubstr("[v]\n[absent]\n"));

    const std::string pool = run("a=1\n" + repeated("k%06000d=v\n", 3), "threads get=a");
    EXPECT_THAT(pool, HasSubstr("Assert: s < end"));
    EXPECT_THAT(pool, HasSubstr("[1]\n"));

    const std::string rules = run(repeated("trace.off=f%d\n", 17) + "info.off=*\n", "threads");
    EXPECT_THAT(rules, HasSubstr("[error:assert] Assert: 0 ("));
    EXPECT_THAT(rules, HasSubstr("[info:thread] started"));
}

TEST_F(Probe, WritesOneLineWithPlaceAndTime)
{
    EXPECT_THAT(
        run("", "warn="),
        MatchesRegex(R"(dir/OS_Utils.cpp\(7\) : \[warning:\?\] 100% %s \(... ... .. ..:..:.. 2...\).)"));

    // A long message is cut, and that is no failure.
    const std::string cut = run("", "long");
    EXPECT_THAT(cut, testing::Not(HasSubstr("Assert")));
    EXPECT_EQ(cut.size(), 4095u);
    EXPECT_TRUE(cut.ends_with("   [cut]\n")) << cut.substr(cut.size() - 20);
}

TEST_F(Probe, TheFirstMatchingRuleDecides)
{
    const std::pair<const char*, bool> cases[] = {
        {"warning.off=*", false},
        {"error.off=*", true},
        {"warning.on=os_utils\nwarning.off=*", true},
        {"warning.off=OS_Util", true},
        {"warning.off=OS_Util*", false},
        {"warning.off=* data.*", false},
        {"warning.off=OS_Utils data.rtcp", true},
        {"warning.off=OS_Utils.data.rtp", false},
        {"warning.OFF=*", true},
    };
    for (const auto& [rules, written] : cases)
        EXPECT_EQ(!run(rules, "warn=data.rtp").empty(), written) << rules;
}

TEST_F(Probe, RotatesLogFilesAndTracesOnlyIntoAnExistingFolder)
{
    const std::string log = m_folder.path("log");
    EXPECT_EQ(run("log.max=1\nwarning.output=" + log, repeated("warn=%d ", 20)), "");
    EXPECT_GT(readText(log + ".bak").size(), 1024u);
    EXPECT_THAT(readText(log), HasSubstr("[warning:20]"));

    const ScopedVariable home("XDG_CONFIG_HOME", m_folder.path());
    EXPECT_EQ(run("warning.output=console", "warn=lost"), "");
    EXPECT_FALSE(fileExists(m_folder.path("Quorvan/trace")));
    const std::string trace = m_folder.write("Quorvan/trace/trace.txt", "");
    EXPECT_THAT(run("", "warn=kept"), HasSubstr("kept"));
    EXPECT_THAT(readText(trace), HasSubstr("[warning:kept]"));
}

TEST_F(Probe, LoadsPlugInsFromTheMakersFolderOrThePathAlone)
{
    EXPECT_EQ(runCommand("cd / && env -i " + buildPath("tests/os_probe") + " load=vedev4ever").output, "0\n");
    EXPECT_EQ(run("path=/nowhere;;" + buildPath("lib/Quorvan"), "load=vedev4ever"), "0\n");
    EXPECT_THAT(run("path=/nowhere", "load=vedev4ever"),
                ContainsRegex("Load library failed: vedev4ever .*\n1006\n"));
}

TEST(Configuration, ReadsFlagsAndNumbersAndCanBeChanged)
{
    {
        const ScopedConfig yes("yes", "TRUE"), no("no", "False"), other("other", "2.5x");
        EXPECT_TRUE(OS_getConfigFlag("yes", false));
        EXPECT_FALSE(OS_getConfigFlag("no", true));
        EXPECT_TRUE(OS_getConfigFlag("other", true));
        EXPECT_FALSE(OS_getConfigFlag("other", false));
        EXPECT_EQ(OS_getConfigDouble("other", 1.0), 2.5);
        EXPECT_EQ(OS_getConfigDouble("yes", 1.0), 0.0);
    }
    EXPECT_EQ(OS_getConfig("yes"), nullptr);
    EXPECT_FALSE(OS_setConfig("huge", std::string(16384, 'x').c_str()));
}

// The registry keeps its rows for the life of the process, and this test fills it: in a program of its own,
// it holds in a program run whole or repeated, and leaves room for the tests after it.
TEST(Registry, FindsTheFirstRowOfAnEntryPointInAnyLibrary)
{
    RUN_IN_A_PROCESS_OF_ITS_OWN();
    using Function = int();
    ASSERT_EQ(OS_registerInternalLibrary(
                  "one", "entry", +[] { return 1; }),
              kOk);
    for (int row = 2; row <= 32; ++row)
        ASSERT_EQ(OS_registerInternalLibrary(
                      "two", "entry", +[] { return 2; }),
                  kOk);
    EXPECT_EQ(OS_registerInternalLibrary(
                  "three", "entry", +[] { return 3; }),
              kInternalError);
    EXPECT_FALSE(OS_isInternalLibrary("three"));

    const LogCapture log;
    OS_Library library;
    Function* function = nullptr;
    ASSERT_EQ(OS_loadLibrary("two", library), kOk);
    ASSERT_EQ(OS_getSymbol(library, "entry", function), kOk);
    EXPECT_EQ(function(), 1);
    EXPECT_THAT(log.text(), Not(HasSubstr("failed")));
    EXPECT_EQ(OS_getSymbol(library, "Entry", function), kLibraryError);
    EXPECT_THAT(log.text(), HasSubstr("Get proc failed: Entry"));
}

} // namespace
