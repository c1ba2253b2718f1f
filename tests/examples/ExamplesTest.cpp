/*
 * Plays scene files and judges them mostly by the pixels drawn. Scene names come from the examples
 * folder and scene texts from fenced blocks of the documentation, both collected while GoogleTest
 * registers its parameterized tests. A typical test starts a player, steps its clock, keeps a
 * first frame, then moves time or the pointer and compares. The fixed pixel positions below depend
 * on the layout of the scenes.
 */
#include "tests/support/Process.h"
#include "tests/support/player/Player.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> listScenes()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sourcePath("examples"))) {
        // The stem of demo.wrl is demo, to which start() adds the folder and the extension again.
        if (entry.path().extension() == ".wrl")
            names.push_back(entry.path().stem());
    }
    // Directory order is unspecified, so sorting keeps the order of the tests the same from run to
    // run.
    std::ranges::sort(names);
    return names;
}

/// A fenced block of a document. Its info string names the kind of text and, after a blank, the file that
/// the text is.
struct Block {
    std::string kind;
    std::string file;
    std::string text;
};

std::vector<Block> blocksOf(const std::string& document)
{
    std::vector<Block> blocks;
    std::istringstream lines(readText(sourcePath("docs/" + document)));
    for (std::string line; std::getline(lines, line);) {
        // A bare fence is skipped, so a block without an info string yields nothing and its lines
        // pass through this loop as prose.
        if (!line.starts_with("```") || line.size() == 3)
            continue;
        std::istringstream info(line.substr(3));
        Block block;
        info >> block.kind >> block.file;
        // Only a line of exactly three backticks closes a block; an unclosed one runs to the end
        // of the document.
        while (std::getline(lines, line) && line != "```")
            block.text += line + "\n";
        blocks.push_back(std::move(block));
    }
    return blocks;
}

/// The scenes of the guide to text scenes, each a file of its own.
std::vector<std::string> documentedScenes()
{
    std::vector<std::string> scenes;
    for (Block& block : blocksOf("text-scenes.md")) {
        if (block.kind == "wrl")
            scenes.push_back(std::move(block.text));
    }
    return scenes;
}

void start(Player& player, const std::string& name)
{
    player.start(sourcePath("examples/" + name + ".wrl"));
    player.stepTo(0.4);
}

void drag(Player& player, int fromX, int fromY, int toX, int toY)
{
    player.move(fromX, fromY);
    player.press(fromX, fromY);
    player.drag(toX, toY);
    player.release(toX, toY);
}

class Example : public testing::TestWithParam<std::string> {};

TEST_P(Example, PlaysWithoutAnErrorAndShowsLife)
{
    // Declared before the player, the capture is there for its first message and outlives it.
    const LogCapture log;
    Player player;
    start(player, GetParam());
    const Picture first = player.frame();
    keepPicture(GetParam(), first);
    // A blank frame holds a single colour and fails here.
    EXPECT_GT(std::set(first.pixels.begin(), first.pixels.end()).size(), 1u);

    player.click(first.width / 2, first.height / 2);
    player.stepTo(1.5);
    EXPECT_GT(maxDifference(player.frame(), first), 0) << "neither the time nor a click changed anything";

    EXPECT_FALSE(log.contains("[error:")) << log.text();
    EXPECT_FALSE(log.contains("does not seem to be implemented")) << log.text();
}

// The scene's name replaces the usual index in the test's name, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, Example, testing::ValuesIn(listScenes()),
                         [](const auto& info) { return info.param; });

/// The clip that a documented scene may inline: 4 s of a test pattern with a tone, as the README makes one.
std::string writeClip(const TempDir& folder)
{
    const std::string path = folder.path("clip.mp4");
    // 4 s at 25 pictures a second make 100 pictures. ffmpeg leaves the iods atom out unless
    // -skip_iods is 0.
    ffmpeg("-f lavfi -i testsrc2=s=320x240:r=25:d=4 -f lavfi -i sine=f=1000:r=44100:d=4 -c:v mpeg4 -q:v 2 "
           "-c:a aac "
           "-skip_iods 0 "
           + path);
    return path;
}

class DocumentedScene : public testing::TestWithParam<std::string> {};

// Each shows what its text says: something at once, and a change with the time or the pointer.
TEST_P(DocumentedScene, PlaysWithoutAnErrorAndShowsLife)
{
    const LogCapture log;
    const TempDir folder;
    // The clip goes into the folder that scene.wrl is written to, and is made only for scenes that
    // mention it.
    if (GetParam().find("clip.mp4") != std::string::npos)
        writeClip(folder);
    Player player;
    player.start(folder.write("scene.wrl", GetParam()));
    player.stepTo(0.4);
    const Picture first = player.frame();
    // The parameter is the whole text of a scene, so the test's index names the picture:
    // PlaysWithoutAnErrorAndShowsLife/3 gives text-scenes-3.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string picture = "text-scenes-" + name.substr(name.rfind('/') + 1);
    keepPicture(picture, first);
    EXPECT_GT(std::set(first.pixels.begin(), first.pixels.end()).size(), 1u);

    player.move(first.width / 2, first.height / 2);
    player.stepTo(2.0);
    keepPicture(picture + "-later", player.frame());
    EXPECT_GT(maxDifference(player.frame(), first), 0) << "neither the time nor the pointer changed anything";
    EXPECT_FALSE(log.contains("[error:")) << log.text();
}

// Without a name generator GoogleTest numbers the tests from 0, in the order of the blocks in the
// guide.
INSTANTIATE_TEST_SUITE_P(TextScenes, DocumentedScene, testing::ValuesIn(documentedScenes()));

TEST(Examples, TheInlinedClipShowsItsPictures)
{
    const std::vector<std::string> scenes = documentedScenes();
    const auto scene = std::ranges::find_if(scenes, [](const std::string& text) {
        return text.find("Inline { url \"clip.mp4\" }") != std::string::npos;
    });
    ASSERT_NE(scene, scenes.end());
    const TempDir folder;
    const std::string clip = writeClip(folder);
    const std::string frames = folder.path("frames");
    const CommandResult played =
        runCommand(buildPath("bin/lumisto-play") + " --headless --step 0.04 --until 1 --frames " + frames
                   + " " + folder.write("scene.wrl", *scene) + " 2>&1");
    ASSERT_EQ(played.exitStatus, 0) << played.output;
    // One second in steps of 0.04 gives 25 pictures, and picture 20 belongs to 20 * 0.04 = 0.8 s,
    // the time at which the clip is decoded for comparison.
    const std::vector<Picture> pictures = splitPictures(readFile(frames), 480, 240);
    ASSERT_EQ(pictures.size(), 25u);
    keepPicture("text-scenes-clip", pictures[20]);
    // The clip is 320 wide in a frame of 480, so only the left part is compared.
    EXPECT_GT(psnr(pictures[20].crop(0, 0, 320, 240), decodePicture("-ss 0.8 -i " + clip, 320, 240)), 40);
}

TEST(Examples, TheMovieDescriptionAndTheURLFileShowTheirPicture)
{
    const LogCapture log;
    const TempDir folder;
    for (const Block& block : blocksOf("movie-files.md"))
        folder.write(block.file, block.text);
    std::filesystem::copy_file(sourcePath("examples/fractal.jpg"), folder.path("picture.jpg"));
    const Picture expected = decodePicture("-i " + folder.path("picture.jpg"), 160, 120);

    // One log serves both players, so an error from either fails the check after the loop.
    for (const char* name : {"movie.mtx", "movie.m4e"}) {
        Player player;
        player.start(folder.path(name));
        player.stepTo(1.0);
        keepPicture(name, player.frame());
        EXPECT_GT(psnr(player.frame(), expected), 30.0) << name;
    }
    EXPECT_FALSE(log.contains("[error:")) << log.text();
}

TEST(Examples, TheDemonstrationHasAButtonAndADisc)
{
    Player player;
    start(player, "demo");
    const uint32_t sun = player.pixel(495, 170);
    player.click(55, 200);
    player.stepTo(player.time() + 0.2);
    EXPECT_NE(player.pixel(495, 170), sun);

    // This spot is 5 right of and 5 below the point where the disc is grabbed. The drag moves it
    // by (200, -20), which puts it at (265, 280).
    const uint32_t disc = player.pixel(65, 300);
    drag(player, 60, 295, 260, 275);
    EXPECT_EQ(player.pixel(265, 280), disc);
    EXPECT_NE(player.pixel(65, 300), disc);
}

TEST(Examples, TheControlsWorkTheirLayer)
{
    Player player;
    start(player, "controls");
    EXPECT_EQ(player.title, "Lumisto controls");
    const uint32_t sky = player.pixel(220, 80);
    const uint32_t margin = player.pixel(220, 30);
    const uint32_t outside = player.pixel(220, 10);

    drag(player, 450, 205, 530, 205);
    EXPECT_NE(player.pixel(220, 30), margin) << "zoomed";
    drag(player, 560, 80, 555, 65);
    player.move(220, 100);
    keepPicture("controls-turned", player.frame());
    EXPECT_EQ(player.pixel(220, 10), outside);

    player.click(210, 325);
    player.stepTo(player.time() + 0.6);
    keepPicture("controls-replaced", player.frame());
    EXPECT_NE(player.pixel(220, 80), sky);

    // ElementsAre wants exactly one link, so the earlier clicks and drags must not have opened
    // any.
    player.click(530, 325);
    EXPECT_THAT(player.links, testing::ElementsAre(Player::Link{"demo.wrl"}));
}

} // namespace
