#include "tests/support/Files.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

/// A small tree in the player's shape, with the layering check beside it: the utilities over the platform
/// functions, the media layer over the utilities, and a host that links the devices' shared library, which
/// links the utilities privately and includes FreeType as FreeType asks; the diagram of the architecture
/// draws each.
class CheckIncludes : public testing::Test {
protected:
    CheckIncludes()
    {
        std::filesystem::create_directories(m_tree.path(".ci"));
        std::filesystem::copy_file(sourcePath(".ci/check-includes"), m_tree.path(".ci/check-includes"));
        m_tree.write("CMakeLists.txt", kTop);
        m_tree.write("general/os/CMakeLists.txt", "lumisto_component(os DEPENDS Threads::Threads)\n");
        m_tree.write("general/util/CMakeLists.txt", "lumisto_component(util DEPENDS os)\n");
        m_tree.write("player/media/CMakeLists.txt", "lumisto_component(media DEPENDS util)\n");
        m_tree.write("platform/CMakeLists.txt", "add_library(lmsplatform SHARED ${sources})\n"
                                                "target_link_libraries(lmsplatform PUBLIC lumisto_headers "
                                                "PRIVATE util PkgConfig::SDL)\n");
        m_tree.write("host/CMakeLists.txt", "# The host knows the player only through include/lumisto.\n"
                                            "add_executable(lumisto-play ${sources})\n"
                                            "target_link_libraries(lumisto-play PRIVATE lumisto_headers "
                                            "lmsplatform)\n");
        m_tree.write("include/lumisto/client.h", "");
        m_tree.write("general/os/OS_Log.h", "");
        m_tree.write("general/util/UT_Text.h", "#include \"general/os/OS_Log.h\"\n");
        m_tree.write("player/media/ML_MediaObject.h", "#include <general/util/UT_Text.h>\n");
        m_tree.write("platform/PL_Device.h", "");
        m_tree.write("tests/support/Files.h", "");
        m_tree.write("platform/PL_Device.cpp", "#include \"general/util/UT_Text.h\"\n#include <SDL.h>\n"
                                               "#include <ft2build.h>\n#include FT_FREETYPE_H\n");
        m_tree.write("host/Link.cpp", "#include \"lumisto/client.h\"\n#include \"platform/PL_Device.h\"\n"
                                      "#include <string>\n");
        m_tree.write("general/util/UT_Text.cpp", "");
        m_tree.write("examples/host.c", "#include <lumisto/client.h>\n#include <stdio.h>\n");
        m_tree.write("docs/architecture.md",
                     "# Layers\n\n```\nmedia -> util -> os\nmedia -> platform -> util\n"
                     "host -> platform\n```\n");
    }

    static constexpr const char* kTop = "add_subdirectory(general/os)\nadd_subdirectory(general/util)\n"
                                        "add_subdirectory(player/media)\nadd_subdirectory(platform)\n"
                                        "add_subdirectory(host)\nif(LUMISTO_TESTS)\n"
                                        "    add_subdirectory(tests/support)\nendif()\n";

    CommandResult check() const
    {
        return runCommand("python3 " + m_tree.path(".ci/check-includes") + " 2>&1");
    }

    const TempDir m_tree;
};

TEST_F(CheckIncludes, LetsEachComponentIncludeWhatItLinksAndWhatThatPassesOn)
{
    const CommandResult result = check();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

// The compiler finds a header of the tree whether it is named in quotes or in angle brackets, and a target's
// PRIVATE links are no dependency of those that link it.
TEST_F(CheckIncludes, FindsAnIncludeUpALayerOrThroughAPrivateLink)
{
    const std::tuple<const char*, const char*, const char*> faults[] = {
        {"general/util/UT_Text.h", "#include \"player/media/ML_MediaObject.h\"\n",
         "general/util/UT_Text.h:2: util includes player/media/ML_MediaObject.h of media"},
        {"general/util/UT_Text.h", "#include <player/media/ML_MediaObject.h>\n",
         "general/util/UT_Text.h:2: util includes player/media/ML_MediaObject.h of media"},
        {"host/Link.cpp", "#include \"general/util/UT_Text.h\"\n",
         "host/Link.cpp:4: lumisto-play includes general/util/UT_Text.h of util"},
        {"host/Link.cpp", "#  include <general/os/OS_Log.h>\n",
         "host/Link.cpp:4: lumisto-play includes general/os/OS_Log.h of os"},
        {"general/util/UT_Text.h", "#include \"../../tests/support/Files.h\"\n",
         "general/util/UT_Text.h:2: util includes tests/support/Files.h, which is in no component of the "
         "player"},
        // A link up a layer would let the include pass.
        {"general/util/CMakeLists.txt", "lumisto_component(util DEPENDS media)\n",
         "general/util/CMakeLists.txt: the links of util come back to it: util -> media -> util; a "
         "component links only those below it"},
        // A link up that closes no loop, which would let the host include the media layer, is caught by the
        // architecture's diagram.
        {"host/CMakeLists.txt", "target_link_libraries(lumisto-play PRIVATE media)\n",
         "host/CMakeLists.txt: lumisto-play links media, which the diagram of docs/architecture.md does not "
         "put below lumisto-play"},
        // The host may include the devices' headers, but not what these bring in of a library that they link
        // privately.
        {"platform/PL_Device.h", "#include \"general/util/UT_Text.h\"\n",
         "host/Link.cpp:2: lumisto-play includes platform/PL_Device.h of lmsplatform, which brings in "
         "general/util/UT_Text.h of util"},
        // The check cannot follow a macro: only FreeType's, which its own header defines, passes.
        {"general/util/UT_Text.cpp", "#define MEDIA \"player/media/ML_MediaObject.h\"\n#include MEDIA\n",
         "general/util/UT_Text.cpp:2: #include MEDIA: an include through a macro, which this check cannot "
         "follow"},
        {"general/util/UT_Text.cpp",
         "#define FT_MEDIA_H \"player/media/ML_MediaObject.h\"\n#include FT_MEDIA_H\n",
         "general/util/UT_Text.cpp:2: #include FT_MEDIA_H: an include through a macro"},
        // A folder of media on the include path would let <ML_MediaObject.h> pass for a header of the system.
        {"general/util/CMakeLists.txt",
         "target_include_directories(util PRIVATE ${PROJECT_SOURCE_DIR}/player/media)\n",
         "general/util/CMakeLists.txt:2: an include folder of its own; include by the path from the root"},
        // The search for the sources that a changed header reaches looks for its path from the root.
        {"general/util/UT_Text.cpp", "#include \"UT_Text.h\"\n",
         "general/util/UT_Text.cpp:1: \"UT_Text.h\" is named from its own folder; name it from the root: "
         "\"general/util/UT_Text.h\""},
        {"include/lumisto/client.h", "#include \"general/os/OS_Log.h\"\n",
         "include/lumisto/client.h:1: a header for hosts includes general/os/OS_Log.h; it knows the player "
         "only "
         "through include/lumisto"},
        {"examples/host.c", "#include \"../general/os/OS_Log.h\"\n",
         "examples/host.c:3: a host in C includes general/os/OS_Log.h; it knows the player only through "
         "include/lumisto"},
    };
    for (const auto& [file, line, expected] : faults) {
        SCOPED_TRACE(line);
        const std::string original = readText(m_tree.path(file));
        m_tree.write(file, original + line);
        const CommandResult result = check();
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.output, testing::HasSubstr(expected));
        EXPECT_THAT(result.output, testing::HasSubstr("1 fault in the layering of includes"));
        m_tree.write(file, original);
    }
}

// An include through a symbolic link is judged by the file where the link leads, and one that leads out of
// the tree is a fault, as is such a file.
TEST_F(CheckIncludes, JudgesAnIncludeThroughALinkByWhereItLeads)
{
    std::filesystem::create_symlink("../../player/media/ML_MediaObject.h",
                                    m_tree.path("general/util/UT_Media.h"));
    std::filesystem::create_symlink(sourcePath(".ci/check-includes"),
                                    m_tree.path("general/util/UT_Outside.h"));
    m_tree.write("general/util/UT_Text.cpp", "#include \"general/util/UT_Media.h\"\n"
                                             "#include <general/util/UT_Outside.h>\n");
    const CommandResult result = check();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.output, testing::HasSubstr("general/util/UT_Text.cpp:1: util includes "
                                                  "player/media/ML_MediaObject.h of media"));
    EXPECT_THAT(result.output, testing::HasSubstr("general/util/UT_Outside.h: a link out of the tree, to "));
    EXPECT_THAT(result.output, testing::HasSubstr("general/util/UT_Text.cpp:2: \"general/util/UT_Outside.h\" "
                                                  "leads out of the tree, to "));
    EXPECT_THAT(result.output, testing::HasSubstr("3 faults in the layering of includes"));
}

// A folder of the player is one that the top CMakeLists.txt adds, so a new one is checked as the others.
TEST_F(CheckIncludes, ChecksAFolderThatTheTopListAdds)
{
    m_tree.write("services/CMakeLists.txt", "lumisto_component(services DEPENDS util)\n");
    m_tree.write("services/SV_Service.cpp", "#include \"player/media/ML_MediaObject.h\"\n");
    EXPECT_EQ(check().exitStatus, 0);
    m_tree.write("CMakeLists.txt", std::string(kTop) + "add_subdirectory(services)\n");
    const CommandResult result = check();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.output, testing::HasSubstr("services/SV_Service.cpp:1: services includes "
                                                  "player/media/ML_MediaObject.h of media"));
    EXPECT_THAT(result.output, testing::HasSubstr("services: services is not in the diagram of "
                                                  "docs/architecture.md"));
    EXPECT_EQ(runCommand("python3 " + m_tree.path(".ci/check-includes") + " --folders").output,
              "general\nplayer\nplatform\nhost\nservices\n");
}

} // namespace
