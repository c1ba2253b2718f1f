#include "tests/support/Files.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

/// A repository with two sources of the player, their compile commands, and the clang-tidy step of CI.
class Tidy : public testing::Test {
protected:
    Tidy()
    {
        for (const char* file : {".ci/tidy", ".ci/check-includes", ".clang-tidy"}) {
            std::filesystem::create_directories(std::filesystem::path(m_repository.path(file)).parent_path());
            std::filesystem::copy_file(sourcePath(file), m_repository.path(file));
        }
        std::string commands = "[\n";
        for (const char* file : {"general/os/A.cpp", "general/os/B.cpp"}) {
            m_repository.write(file, "int value() { return 0; }\n");
            commands += "{\n  \"directory\": \"" + m_repository.path() + "\",\n  \"command\": \"clang++ "
                        + "-std=c++20 -I. -Iinclude -c " + file + "\",\n  \"file\": \""
                        + m_repository.path(file) + "\"\n},\n";
        }
        commands.resize(commands.size() - 2);
        m_repository.write("build-asan/compile_commands.json", commands + "\n]\n");
        m_repository.write(".gitignore", "build-asan/\n");
        m_repository.write("CMakeLists.txt", "add_subdirectory(general/os)\n");
        m_repository.write("general/os/CMakeLists.txt", "lumisto_component(os)\n");
        m_repository.write("docs/architecture.md", "```\nos\n```\n");
        for (const char* folder : {"codec", "player", "platform", "decoders", "host"})
            std::filesystem::create_directory(m_repository.path(folder));
        git("init -q -b main");
        commit("The start");
    }

    CommandResult git(const std::string& arguments) const
    {
        return runCommand("git -C " + m_repository.path()
                          + " -c user.name=CI -c user.email=ci@localhost -c commit.gpgsign=false " + arguments
                          + " 2>&1");
    }

    void commit(const std::string& message) const
    {
        ASSERT_EQ(git("add -A").exitStatus, 0);
        ASSERT_EQ(git("commit -q -m '" + message + "'").exitStatus, 0);
    }

    /// Merges a branch that changes one file, as a submission lands on main.
    void merge(const std::string& branch, const std::string& file, const std::string& text) const
    {
        ASSERT_EQ(git("checkout -q -b " + branch).exitStatus, 0);
        m_repository.write(file, text);
        commit("Change " + file);
        ASSERT_EQ(git("checkout -q main").exitStatus, 0);
        ASSERT_EQ(git("merge -q --no-ff -m Merge " + branch).exitStatus, 0);
    }

    CommandResult tidy() const { return runCommand(m_repository.path(".ci/tidy") + " 2>&1"); }

    const TempDir m_repository;
};

constexpr const char* kFinding = "int* pointer() { return 0; }\n";

// A submission of two merges: the finding in the first is found on main after the second, and once a run of
// CI has passed, only what came after it is checked again.
TEST_F(Tidy, ChecksEverythingSinceTheLastPassOnMain)
{
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    merge("first", "general/os/A.cpp", kFinding);
    merge("second", "general/os/B.cpp", "int other() { return 1; }\n");
    CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output, testing::HasSubstr("2 sources changed since"));
    EXPECT_THAT(result.output, testing::HasSubstr("A.cpp:1:25: error: use nullptr [modernize-use-nullptr"))
        << result.output;

    m_repository.write("general/os/A.cpp", "int* pointer() { return nullptr; }\n");
    commit("Mend A.cpp");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    result = tidy();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_THAT(result.output, testing::HasSubstr("no source of the player changed since"));
}

// A commit made while .ci/run goes on, after its clang-tidy, was not checked: the run records the commit it
// began with, so that the next run checks the later one.
TEST_F(Tidy, StartsAfterTheCommitThatARunOfCITested)
{
    std::filesystem::copy_file(sourcePath(".ci/run"), m_repository.path(".ci/run"));
    m_repository.write("scripts/format", "#!/bin/sh\n");
    m_repository.write("scripts/test", "#!/bin/sh\n[ \"$1\" = tsan ] && [ -z \"$2\" ] || exit 0\n"
                                       "echo 'int* pointer() { return 0; }' > general/os/B.cpp\n"
                                       "git -c user.name=CI -c user.email=ci@localhost commit -qam Later\n");
    for (const char* script : {"scripts/format", "scripts/test"})
        std::filesystem::permissions(m_repository.path(script), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    commit("The steps of CI");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    const std::string tested = git("rev-parse HEAD").output;

    const CommandResult run = runCommand(m_repository.path(".ci/run") + " 2>&1");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(git("rev-parse refs/worktree/ci-passed").output, tested);
    const CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output, testing::HasSubstr("B.cpp:1:25: error: use nullptr [modernize-use-nullptr"))
        << result.output;
}

// Without a record of a pass, as in a fresh clone, or with one that lies on another line of history, every
// source is checked.
TEST_F(Tidy, ChecksEverySourceWithoutAPassBehindHead)
{
    m_repository.write("general/os/A.cpp", kFinding);
    commit("A finding");
    ASSERT_EQ(git("checkout -q -b beside HEAD^").exitStatus, 0);
    m_repository.write("general/os/B.cpp", "int other() { return 1; }\n");
    commit("Elsewhere");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    ASSERT_EQ(git("checkout -q main").exitStatus, 0);
    ASSERT_EQ(git("branch -q -D beside").exitStatus, 0);
    for (const bool recorded : {true, false}) {
        if (!recorded) {
            ASSERT_EQ(git("update-ref -d refs/worktree/ci-passed").exitStatus, 0);
        }
        const CommandResult result = tidy();
        EXPECT_NE(result.exitStatus, 0) << recorded;
        EXPECT_THAT(result.output, testing::HasSubstr("clang-tidy: all 2 sources")) << recorded;
        EXPECT_THAT(result.output, testing::HasSubstr("[modernize-use-nullptr")) << recorded;
    }
}

// A check turned on holds for every source, whichever the change touches.
TEST_F(Tidy, ChecksEverySourceWhenTheChecksChange)
{
    const std::string checks = readText(m_repository.path(".clang-tidy"));
    m_repository.write(".clang-tidy", "Checks: '-*,misc-unused-using-decls'\n");
    m_repository.write("general/os/A.cpp", kFinding);
    commit("A finding that no check looks at");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    ASSERT_EQ(tidy().exitStatus, 0);

    m_repository.write(".clang-tidy", checks);
    commit("The checks change");
    const CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output, testing::HasSubstr("clang-tidy: all 2 sources"));
    EXPECT_THAT(result.output, testing::HasSubstr("A.cpp:1:25: error: use nullptr [modernize-use-nullptr"))
        << result.output;
}

// So does a folder's own .clang-tidy, when it comes, changes or goes.
TEST_F(Tidy, ChecksEverySourceWhenAFolderChangesItsChecks)
{
    m_repository.write("general/os/.clang-tidy",
                       "Checks: '-*,misc-unused-using-decls'\nInheritParentConfig: false\n");
    m_repository.write("general/os/A.cpp", kFinding);
    commit("A finding that the checks of the folder leave alone");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    ASSERT_EQ(tidy().exitStatus, 0);

    ASSERT_EQ(git("rm -q general/os/.clang-tidy").exitStatus, 0);
    commit("The folder takes the checks of all");
    const CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output, testing::HasSubstr("clang-tidy: all 2 sources"));
    EXPECT_THAT(result.output, testing::HasSubstr("A.cpp:1:25: error: use nullptr [modernize-use-nullptr"))
        << result.output;
}

// A header changed alone brings in the sources that include it, in quotes or in angle brackets, and those
// that include it only through another header, as the headers of templates are.
TEST_F(Tidy, ChecksTheSourcesThatIncludeAChangedHeaderHoweverFarAway)
{
    m_repository.write("general/os/Inner.h", "#pragma once\ninline int* inner() { return nullptr; }\n");
    m_repository.write("general/os/Outer.h",
                       "#pragma once\n#if 1\n#  include <general/os/Inner.h>\n#endif\n");
    m_repository.write("general/os/A.cpp", "#include \"general/os/Outer.h\"\n"
                                           "bool value() { return inner() != nullptr; }\n");
    commit("Headers");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    m_repository.write("general/os/Inner.h", "#pragma once\ninline int* inner() { return 0; }\n");
    commit("A finding in a header alone");
    const CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output, testing::HasSubstr("clang-tidy: 1 sources changed since"));
    EXPECT_THAT(result.output, testing::HasSubstr("Inner.h:2:30: error: use nullptr [modernize-use-nullptr"))
        << result.output;
}

// The findings in a header are shown in every folder that the player's top CMakeLists.txt adds, not only in
// those that .clang-tidy names.
TEST_F(Tidy, ShowsTheFindingsInTheHeadersOfEveryFolderOfThePlayer)
{
    m_repository.write("CMakeLists.txt", "add_subdirectory(general/os)\nadd_subdirectory(services)\n");
    m_repository.write("services/CMakeLists.txt", "lumisto_component(services DEPENDS os)\n");
    m_repository.write("services/SV_Service.h", "#pragma once\ninline int* service() { return 0; }\n");
    m_repository.write("general/os/A.cpp", "#include \"services/SV_Service.h\"\n"
                                           "bool value() { return service() != nullptr; }\n");
    commit("A folder more");
    const CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output,
                testing::HasSubstr("SV_Service.h:2:32: error: use nullptr [modernize-use-nullptr"))
        << result.output;
}

// A C header of include/ is included by its name from there, and brings in its includers as the others do.
TEST_F(Tidy, ChecksTheSourcesThatIncludeAChangedHeaderOfTheHosts)
{
    m_repository.write("include/lumisto/rates.h", "#pragma once\nstatic const double LUMISTO_RATE = 3.0;\n");
    m_repository.write("include/lumisto/client.h", "#pragma once\n#include <lumisto/rates.h>\n");
    m_repository.write("general/os/A.cpp", "#include \"lumisto/client.h\"\n"
                                           "double scaled(double x) { return LUMISTO_RATE / 2 * x; }\n");
    commit("Headers for hosts");
    ASSERT_EQ(git("update-ref refs/worktree/ci-passed HEAD").exitStatus, 0);
    m_repository.write("include/lumisto/rates.h", "#pragma once\nenum { LUMISTO_RATE = 3 };\n");
    commit("The rate is whole");
    const CommandResult result = tidy();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_THAT(result.output, testing::HasSubstr("clang-tidy: 1 sources changed since"));
    EXPECT_THAT(result.output, testing::HasSubstr("A.cpp:2:34: error: result of integer division"))
        << result.output;
}

} // namespace
