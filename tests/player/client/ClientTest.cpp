/*
 * Drives the player through the function table of its host block and checks what the window, the
 * log and the status codes then show. Video is measured against ffmpeg's decoding of the same
 * generated clip; scenes are checked by the colour of chosen pixels and by the lines their Scripts
 * print. A typical test writes a clip or scene into the Player's folder, starts it, steps the time
 * forward, and then pauses, seeks or plays on. The configuration tests stand apart: they write a
 * settings file into a temporary home and compare what is read from it.
 */
#include "general/util/UT_Text.h"
#include "player/client/CL_Configuration.h"
#include "tests/support/Process.h"
#include "tests/support/player/Player.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

using Block = CL_HostBlock;

// Two seconds at 25 frames a second give pictures 0 to 49, each 0.04 s long. The picture numbers
// expected below rest on this rate.
constexpr const char* kVideo = "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -c:v mpeg4 -q:v 2";
constexpr const char* kRedSquare = "Shape { appearance Appearance { material Material2D { emissiveColor 1 0 "
                                   "0 filled TRUE } } geometry Rectangle { size 50 50 } }";

std::string makeClip(const TempDir& folder)
{
    ffmpeg(std::string(kVideo) + " -skip_iods 0 " + folder.path("a.mp4"));
    return folder.path("a.mp4");
}

// Picture n starts at n * 0.04 s, so number 25 asks for 1.000000. The -ss stands after the input,
// which makes ffmpeg decode from the start and discard what comes earlier, so the result is that
// very picture and not a nearby key frame.
Picture pictureOf(const std::string& clip, int number)
{
    return decodePicture("-i " + clip + UT_format(" -ss %f", number * 0.04), 320, 240);
}

/// Calls every entry that needs something which the block may lack.
void callEverything(Block& block)
{
    // This runs on a block that is only set up, on one that is created but has no media, and after
    // each failed open, so the results checked here must hold in all of these states. Where
    // std::ignore takes the result, the call need only return.
    uint32_t size = 0;
    uint64_t bytes = 0;
    OS_Status status = kOk;
    EXPECT_NE(block.init(&block, 0, 0, nullptr), kOk);
    EXPECT_EQ(block.play(&block, 0.0), kInternalError);
    EXPECT_NE(block.playFrom(&block, 0.0, 0), kOk);
    std::ignore = block.seek(&block, 1.0);
    EXPECT_EQ(block.pause(&block, 0.0), kInternalError);
    std::ignore = block.idle(&block, 0.0, nullptr);
    EXPECT_EQ(block.flush(&block), kInternalError);
    EXPECT_EQ(block.sendMouseEvent(&block, kMousePress, 0, 0, 0, 0, 0), kInternalError);
    EXPECT_EQ(block.sendKeyEvent(&block, 1, 'a', 0, 0), kInternalError);
    EXPECT_EQ(block.setTranslationAndScale(&block, 0, 0, 1, 1), 0u);
    std::ignore = block.setVolume(&block, 1);
    std::ignore = block.getBytesReceived(&block, &bytes);
    block.resetClip(&block, 0);
    // The height may be left out by passing null. Without media the width still gets a value, 352,
    // and does not stay at the 0 set above.
    block.getNaturalSize(&block, &size, nullptr);
    EXPECT_EQ(size, 352u);
    EXPECT_EQ(block.getDuration(&block), -1.0);
    EXPECT_EQ(block.getFrameDuration(&block), 0.05);
    // Ready does not mean playable: the call returns true and reports the failure through the
    // status. A host that idles until the block is ready therefore gets out of its loop, but must
    // look at the status afterwards.
    EXPECT_TRUE(block.isReady(&block, &status));
    EXPECT_NE(status, kOk);
    EXPECT_FALSE(block.isInitialised(&block) || block.isFrozen(&block));
    block.dropMedia(&block);
    EXPECT_FALSE(block.hasMedia(&block));
}

TEST(HostBlock, RefusesOtherVersionsAndSurvivesCallsOutOfOrder)
{
    Block block{.version = 3, .mode = kModeSDL};
    {
        const LogCapture log;
        EXPECT_EQ(CL_Client_Setup(&block), kIncompatibleVersion);
        EXPECT_TRUE(log.contains("the host was built for version 3 of the player interface, and this library "
                                 "has version 4: rebuild the host against this library's lumisto/client.h"))
            << log.text();
    }
    // A refused setup leaves the function table unfilled, so a host has to check the status before
    // it calls through the block. The same block can be set up again once its version is right.
    EXPECT_EQ(block.create, nullptr);

    block.version = CL_INTERFACE_VERSION;
    ASSERT_EQ(CL_Client_Setup(&block), kOk);
    callEverything(block);
    ASSERT_EQ(block.create(&block), kOk);
    // Creating twice in a row is allowed and reports success both times.
    ASSERT_EQ(block.create(&block), kOk);
    callEverything(block);
    // One address fails because the file does not exist, the other because of the kind of URL.
    // Neither failure spoils the block: the second open follows the first without a new create,
    // and destroy still succeeds.
    for (const auto& [url, status] :
         {std::pair("/no/such.mp4", kMP4FileNotFound), std::pair("http://host/a.mp4", kBadURL)}) {
        EXPECT_EQ(block.open(&block, url), status);
        callEverything(block);
    }
    EXPECT_EQ(block.destroy(&block), kOk);
    EXPECT_EQ(block.client, nullptr);
}

TEST(Client, PlaysPausesAndSeeksAsFFmpegDecodes)
{
    Player player;
    const std::string clip = makeClip(player.folder());
    const uint64_t before = OS_getMilliseconds();
    player.start(clip);
    // A start that slept would have moved this clock on, so the two readings must be equal to the
    // millisecond.
    EXPECT_EQ(OS_getMilliseconds(), before) << "a local file needs no sleep";
    EXPECT_EQ(player.call(&Block::getDuration), 2.0);

    // Picture 25 lasts from 1.00 to 1.04 s. The middle of that span is used so that rounding
    // cannot pick a neighbour; 0.62 s does the same for picture 15 below.
    player.stepTo(1.02);
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 25)), 40.0);
    EXPECT_DOUBLE_EQ(player.call(&Block::getFrameDuration), 0.04);

    player.pause();
    // The host's time goes on to 1.5 s, where picture 37 would be due, but a paused player must
    // keep picture 25.
    player.step(1.5);
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 25)), 40.0);

    ASSERT_EQ(player.call(&Block::seek, 0.6), kOk);
    // The seek alone does not resume a paused player; play follows with the same time as the
    // target.
    player.play(0.6);
    player.step(0.62);
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 15)), 40.0);
}

// As a host that keeps no clock of its own sees it: the window shows the target, and the time stays there.
TEST(Client, ASeekWhilePausedShowsTheTargetUntilPlay)
{
    Player player;
    player.call(&Block::setClock, nullptr); // the library's own clock, which the test moves
    const std::string clip = makeClip(player.folder());
    player.start(clip);
    // The limit of 100 steps turns a clock that stands still into a failed check further down
    // instead of an endless loop.
    for (int frame = 0; frame < 100 && player.stepOnItsClock() < 0.5; ++frame) {
    }
    ASSERT_EQ(player.call(&Block::pause, 0.5), kOk);
    ASSERT_EQ(player.call(&Block::seek, 1.6), kOk);
    // No step comes between the seek and this check, so the seek itself has to draw picture 40,
    // which starts at 1.6 s.
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 40)), 40.0);
    // Idling while paused must not move the time off the target, however often the host does it.
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_DOUBLE_EQ(player.stepOnItsClock(), 1.6) << frame;
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 40)), 40.0);

    player.play(1.6);
    for (int frame = 0; frame < 100 && player.stepOnItsClock() < 1.79; ++frame) {
    }
    EXPECT_NEAR(player.time(), 1.8, 0.021);
    // The small addition guards the truncation to int: if 1.8 / 0.04 came out a hair below 45, it
    // would otherwise name picture 44.
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, static_cast<int>(player.time() / 0.04 + 1e-6))), 40.0);

    // Back to where the last play began.
    ASSERT_EQ(player.call(&Block::pause, player.time()), kOk);
    // The target equals the time given to the last play, yet the window has moved on to about 1.8
    // s since. The seek must therefore redraw and cannot be passed over as no change.
    ASSERT_EQ(player.call(&Block::seek, 1.6), kOk);
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 40)), 40.0);
    EXPECT_DOUBLE_EQ(player.stepOnItsClock(), 1.6);
}

// A counting Script, a square that a click lights, and commands at 2 s and 4 s, which a Script hears.
constexpr const char* kStatefulScene = R"(
    Update { action "SCENEREPLACE" node Group { children [
        DEF T TimeSensor { cycleInterval 0.5 loop TRUE }
        Transform2D { translation -80 0 children Shape {
            appearance Appearance { material DEF PAINT Material2D { emissiveColor 1 0 0 filled TRUE } }
            geometry Rectangle { size 60 60 } } }
        Transform2D { translation 80 0 children [ DEF TOUCH TouchSensor {} Shape {
            appearance Appearance { material DEF LAMP Material2D { emissiveColor 0 0 0 filled TRUE } }
            geometry Rectangle { size 60 60 } } ] }
        DEF S Script {
            eventIn SFTime cycle  eventIn SFTime touched  eventIn SFColor painted  eventOut SFColor lamp
            field SFInt32 count 0  field SFBool on FALSE
            url "javascript:
                function initialize() { print('initialize'); }
                function cycle(t) { print('count ' + ++count + ' at ' + t); }
                function painted(c) { print('painted ' + c.r + ' ' + c.g + ' ' + c.b); }
                function touched() { on = !on; lamp = on ? new SFColor(1, 1, 1) : new SFColor(0, 0, 0); }" }
        ] }
        value "ROUTE T.cycleTime TO S.cycle  ROUTE TOUCH.touchTime TO S.touched
               ROUTE S.lamp TO LAMP.emissiveColor  ROUTE PAINT.emissiveColor_changed TO S.painted" }
    Update { action "REPLACE" what "FIELD" time 2000 absoluteTime TRUE ID "PAINT.emissiveColor" value "0 1 0" }
    Update { action "REPLACE" what "FIELD" time 4000 absoluteTime TRUE ID "PAINT.emissiveColor" value "0 0 1" })";

/// The Script's lines that begin with the word.
std::vector<std::string> linesOf(const LogCapture& log, std::string_view word)
{
    // The order of printing is kept, so the callers can check the sequence of lines as well as
    // their number.
    std::vector<std::string> lines = printedLines(log.text());
    std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(word); });
    return lines;
}

/// Writes a scene of 320 by 240 pixels made of these commands, and returns its path.
std::string writeScene(Player& player, std::string_view commands)
{
    // The header makes one scene unit one pixel, with the origin in the middle of the window and y
    // pointing up. A translation of 80 0 thus lands on pixel (240, 120), and one of -80 0 on (80,
    // 120).
    return player.folder().write("scene.wrl",
                                 "BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 }"
                                     + std::string(commands));
}

// Playing on where the media paused goes on with the scene as it stands, however often; a seek while paused
// builds it at the target, once.
TEST(Client, PlaysOnAfterAPauseWithTheSceneAsItStands)
{
    Player player;
    const LogCapture log;
    // A host may pause before it first plays.
    const std::string scene = writeScene(player, kStatefulScene);
    ASSERT_EQ(player.call(&Block::open, scene.c_str()), kOk);
    player.resize(320, 240);
    ASSERT_EQ(player.call(&Block::init, 0u, 0u, nullptr), kOk);
    ASSERT_EQ(player.call(&Block::pause, 0.0), kOk);
    player.play(0.0);
    player.step(0.0);
    player.stepTo(1.2);
    // The click turns the right square white through the Script's own variable. No command in the
    // scene does that, so a white square later proves that the running scene was kept, and a black
    // one that it was built anew.
    player.click(240, 120);
    player.stepTo(3.0);
    EXPECT_EQ(player.pixel(240, 120), 0xFFFFFFu);
    EXPECT_EQ(player.pixel(80, 120), 0x00FF00u);

    // Each round pauses, idles once at the same time and plays on. The zeros make the next pause
    // follow at once, with no time played in between; the four rounds together move the time from
    // 3.0 to 3.4 s.
    for (const double later : {0.0, 0.2, 0.0, 0.2}) {
        const double time = player.time();
        player.pause();
        player.step(time);
        player.play(time);
        player.stepTo(time + later);
    }
    EXPECT_EQ(player.pixel(240, 120), 0xFFFFFFu) << "what the click changed is kept";
    EXPECT_EQ(player.pixel(80, 120), 0x00FF00u);
    player.stepTo(4.2);
    EXPECT_EQ(player.pixel(80, 120), 0x0000FFu);
    // A Script prints this line each time the scene is built, so the number of lines counts the
    // builds: one up to here, two after the seek to 1.0 s and three after the one to 1.9 s.
    EXPECT_THAT(linesOf(log, "initialize"), testing::SizeIs(1));
    EXPECT_THAT(linesOf(log, "painted"), testing::ElementsAre("painted 0 1 0", "painted 0 0 1"));
    // The sensor goes on from where it stood, and the Script counts on.
    EXPECT_THAT(linesOf(log, "count"),
                testing::ElementsAre("count 1 at 0", "count 2 at 0.5", "count 3 at 1", "count 4 at 1.5",
                                     "count 5 at 2", "count 6 at 2.5", "count 7 at 3", "count 8 at 3.5",
                                     "count 9 at 4"));

    player.pause();
    // Building at 1.0 s loses the click and also undoes the command of 2 s, so the left square is
    // red again.
    ASSERT_EQ(player.call(&Block::seek, 1.0), kOk);
    EXPECT_EQ(player.pixel(240, 120), 0x000000u) << "the scene is built again at the target";
    EXPECT_EQ(player.pixel(80, 120), 0xFF0000u);
    player.play(1.0);
    // This passes 2 s a second time, which adds the third painted line expected below. The command
    // of 4 s is not reached again.
    player.stepTo(2.2);
    EXPECT_EQ(player.pixel(80, 120), 0x00FF00u);
    EXPECT_THAT(linesOf(log, "initialize"), testing::SizeIs(2));
    EXPECT_THAT(linesOf(log, "painted"),
                testing::ElementsAre("painted 0 1 0", "painted 0 0 1", "painted 0 1 0"));

    // A target a few tenths before the pause, within the span in which a play would go on, is a seek too.
    player.click(240, 120);
    player.stepTo(2.3);
    ASSERT_EQ(player.pixel(240, 120), 0xFFFFFFu);
    player.pause();
    ASSERT_EQ(player.call(&Block::seek, 1.9), kOk);
    EXPECT_EQ(player.pixel(240, 120), 0x000000u) << "the scene is built again at the target";
    EXPECT_EQ(player.pixel(80, 120), 0xFF0000u) << "the command of 2 s is not due at 1.9 s";
    player.play(1.9);
    player.stepTo(2.1);
    EXPECT_EQ(player.pixel(80, 120), 0x00FF00u);
    EXPECT_THAT(linesOf(log, "initialize"), testing::SizeIs(3));
}

// A host that waits for the buffers itself starts the media elsewhere after a pause to seek, as lumisto-play
// does: a target shortly before the pause is built as it stands at that time, not kept as a resume would.
TEST(Client, StartsTheMediaElsewhereAfterAPauseToSeek)
{
    Player player;
    const std::string scene = writeScene(player, R"(Update { action "SCENEREPLACE" node Shape {
                 appearance Appearance { material DEF PAINT Material2D { emissiveColor 1 0 0 filled TRUE } }
                 geometry Rectangle { size 60 60 } } }
             Update { action "REPLACE" what "FIELD" time 200 absoluteTime TRUE ID "PAINT.emissiveColor"
                 value "0 1 0" })");
    player.start(scene);
    // The order matters: playFrom sets the new start and begins to fill the buffers, idle is
    // called until the block is ready, and only then does play let the time run from the same
    // target. The step lands 0.01 s later, so a command due shortly after the target has not yet
    // acted.
    const auto seekFromThePause = [&](double target) {
        player.pause();
        ASSERT_EQ(player.call(&Block::playFrom, target, 1u), kOk);
        for (int frame = 0; frame < 100 && !player.call(&Block::isReady, nullptr); ++frame)
            ASSERT_EQ(player.call(&Block::idle, CL_OWN_CLOCK, nullptr), kOk);
        player.play(target);
        player.step(target + 0.01);
    };
    player.stepTo(0.3);
    ASSERT_EQ(player.pixel(160, 120), 0x00FF00u);
    seekFromThePause(0.0);
    EXPECT_EQ(player.pixel(160, 120), 0xFF0000u) << "the command of 0.2 s is undone";
    player.stepTo(0.3);
    EXPECT_EQ(player.pixel(160, 120), 0x00FF00u);
    // The pause is at 0.3 s and the target 0.1 s, before the command of 0.2 s. Were the scene
    // merely resumed, the square would still be green.
    seekFromThePause(0.1);
    EXPECT_EQ(player.pixel(160, 120), 0xFF0000u);

    // Where it paused, it goes on.
    player.stepTo(0.3);
    // With the target equal to the paused time, the command of 0.2 s stays in force and the square
    // stays green.
    seekFromThePause(player.time());
    EXPECT_EQ(player.pixel(160, 120), 0x00FF00u);
}

// Built at a seek target, the scene tells a Script of each command that changed the field, in the order of
// play: the commands of 1 s and 2 s, two of them in one unit.
TEST(Client, TellsAScriptOfEachCommandBeforeTheTargetOfASeek)
{
    Player player;
    const LogCapture log;
    const std::string scene = writeScene(player, R"(Update { action "SCENEREPLACE" node Group { children [
                DEF T Transform2D { children Shape { geometry Rectangle { size 20 20 } } }
                DEF S Script { eventIn SFVec2f moved
                    url "javascript: function moved(v) { print('moved ' + v[0]); }" } ] }
                value "ROUTE T.translation_changed TO S.moved" }
            Update { time 1000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "10 0" }
            Update { time 2000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "20 0" }
            Update { time 2000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "30 0" }
            Update { time 3000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "40 0" })");
    player.start(scene);
    player.stepTo(1.5);
    player.pause();
    // By now the Script has printed "moved 10" once. The seek builds the scene again and replays
    // the commands up to 2.5 s, which gives 10, 20 and 30. The two commands of 2 s set the same
    // field, and the first must be heard although the second replaces its value at once.
    ASSERT_EQ(player.call(&Block::seek, 2.5), kOk);
    player.play(2.5);
    player.stepTo(3.2);
    // Once as it played up to the pause, then again as the scene is built at the target.
    EXPECT_THAT(linesOf(log, "moved"),
                testing::ElementsAre("moved 10", "moved 10", "moved 20", "moved 30", "moved 40"));

    player.pause();
    // The other way to start elsewhere must tell the Script the same: 10, 20 and 30 for a target
    // of 2.4 s. The last step, at 2.45 s, stays short of the command of 3 s, so no further 40
    // appears.
    ASSERT_EQ(player.call(&Block::playFrom, 2.4, 1u), kOk);
    for (int frame = 0; frame < 100 && !player.call(&Block::isReady, nullptr); ++frame)
        ASSERT_EQ(player.call(&Block::idle, CL_OWN_CLOCK, nullptr), kOk);
    player.play(2.4);
    player.step(2.45);
    EXPECT_THAT(linesOf(log, "moved"), testing::ElementsAre("moved 10", "moved 10", "moved 20", "moved 30",
                                                            "moved 40", "moved 10", "moved 20", "moved 30"));
}

// A host that plays on a little before its pause has the scene go on as it stands, and the scene's time does
// not run back for it: each cycle of the TimeSensor is told once.
TEST(Client, TellsEachCycleOnceWhenThePlayGoesOnALittleBeforeThePause)
{
    Player player;
    const LogCapture log;
    const std::string scene = writeScene(player, kStatefulScene);
    player.start(scene);
    player.stepTo(2.2);
    player.pause();
    // No seek comes before this play, so the scene is kept, unlike after the seek to 1.9 s in the
    // test further up. The time passes 2 s a second time, but that cycle was already told before
    // the pause at 2.2 s; the next line is the one for 2.5 s.
    player.play(1.9);
    player.stepTo(2.6);
    EXPECT_THAT(linesOf(log, "initialize"), testing::SizeIs(1));
    EXPECT_THAT(linesOf(log, "count"),
                testing::ElementsAre("count 1 at 0", "count 2 at 0.5", "count 3 at 1", "count 4 at 1.5",
                                     "count 5 at 2", "count 6 at 2.5"));
}

TEST(Client, TakesARelativeFileURLFromTheWorkingFolderAsFFmpegDoes)
{
    Player player;
    makeClip(player.folder());
    // The working folder belongs to the whole process. Both the player and ffmpeg have to resolve
    // the relative name while it is changed, and it is put back before the comparison so that
    // later tests start from the usual place.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(player.folder().path());
    player.start("file:a.mp4");
    player.stepTo(0.42);
    const Picture expected = decodePicture("-ss 0.4 -i file:a.mp4", 320, 240);
    std::filesystem::current_path(before);
    EXPECT_GT(psnr(player.frame(), expected), 40.0);
}

TEST(Client, SaysWhyAPictureAloneCannotBeShown)
{
    Player player;
    LogCapture log;
    const std::string picture = player.folder().path("a.jpg");
    ffmpeg("-f lavfi -i color=c=red:s=64x48 -frames:v 1 " + picture);
    // Opening succeeds, since the file itself can be read; that it has no scene to show it in
    // comes out only at init. A host has to check both results.
    ASSERT_EQ(player.call(&Block::open, picture.c_str()), kOk);
    EXPECT_EQ(player.call(&Block::init, 0u, 0u, nullptr), kInternalError);
    EXPECT_TRUE(log.contains("the presentation has no scene: its stream of type 4 plays only in a scene's"));
}

TEST(Client, PlaysTheHostsDataAndLetsGoOfItWhenTheMediaAreDropped)
{
    Player player;
    const std::string clip = makeClip(player.folder());
    // The bytes are held through a pointer so that they can be freed below while the player lives
    // on.
    auto bytes = std::make_unique<Bytes>(readFile(clip));
    // The context is the pointer given to openData, here the whole file in memory. Requests must
    // lie within the size passed along with it, and the return value 1 reports success.
    const DL_ReadFunction read = [](void* context, uint32_t offset, uint32_t count, void* buffer) {
        std::memcpy(buffer, static_cast<Bytes*>(context)->data() + offset, count);
        return 1;
    };
    ASSERT_EQ(player.call(&Block::openData, "name", bytes.get(), read, static_cast<uint32_t>(bytes->size())),
              kOk);
    player.startOpened();
    player.stepTo(0.42);
    EXPECT_GT(psnr(player.frame(), pictureOf(clip, 10)), 40.0);

    // The media must be dropped before the bytes are freed, because the player reads through the
    // callback until then. The calls after this must get by without the data: idling, the mouse
    // and flush still work, while play is refused.
    player.call(&Block::dropMedia);
    bytes.reset();
    player.step();
    std::ignore = player.call(&Block::sendMouseEvent, kMouseMove, 1, 1, 0u, 0u, 0u);
    EXPECT_EQ(player.call(&Block::flush), kOk);
    EXPECT_EQ(player.call(&Block::play, 0.0), kInternalError);
}

TEST(Client, CanBeResizedInitialisedAgainAndReopened)
{
    Player player;
    player.showScene(kRedSquare);
    EXPECT_EQ(player.pixel(160, 120), 0xFF0000u);

    player.resize(100, 400);
    player.step();
    // The square is 50 wide and stays centred: in a window of 100 by 400 it covers 25 to 75 across
    // and 175 to 225 down, so (50, 200) is its middle.
    EXPECT_EQ(player.pixel(50, 200), 0xFF0000u);
    EXPECT_EQ(player.call(&Block::init, 0u, 0u, nullptr), kOk);

    player.showScene(kRedSquare);
    // Column 160 lies outside a window 100 wide, so this check also needs the size to be 320 by
    // 240 again.
    EXPECT_EQ(player.pixel(160, 120), 0xFF0000u);
}

TEST(Client, KeepsSomeInputToItself)
{
    Player player;
    player.showScene(kRedSquare);
    const LogCapture log;
    for (const char key : std::string_view("+0-q"))
        EXPECT_EQ(player.call(&Block::sendKeyEvent, 1u, static_cast<uint32_t>(key), 0u, 0u), kOk);
    // The expression has to match the whole log. Three of the four keys each log a value, and the
    // closing [^=]* demands that q adds no further one.
    EXPECT_THAT(log.text(), testing::MatchesRegex(".*== 26 .*== -1 .*== 25 [^=]*"));
    // A kind of mouse event that is not known is refused with an error status and leaves an
    // assertion in the log.
    EXPECT_NE(player.call(&Block::sendMouseEvent, 6u, 0, 0, 0u, 0u, 0u), kOk);
    EXPECT_TRUE(log.contains("Assert: 0"));
}

TEST(Client, ShowsATextSceneAndItsTimedCommand)
{
    Player player;
    player.showScene(R"(
        Update { action "SCENEREPLACE" node OrderedGroup { children [
            Background2D { backColor 0 0 1 }
            Transform2D { translation 50 40 children Shape {
                appearance Appearance { material DEF PAINT Material2D { emissiveColor 1 0 0 filled TRUE } }
                geometry Rectangle { size 100 60 } } } ] } }
        Update { action "REPLACE" what "FIELD" time 1000 absoluteTime TRUE
                 ID "PAINT.emissiveColor" value "0 1 0" })");

    // The command of 1000 ms must not act at 0.96 s, one frame earlier, but must already act at
    // exactly 1.0 s.
    for (const auto& [time, colour] : {std::pair(0.0, 0xFF0000u), {0.96, 0xFF0000u}, {1.0, 0x00FF00u}}) {
        SCOPED_TRACE(time);
        player.step(time);
        // The centre 50 40 becomes (160 + 50, 120 - 40) = (210, 80), as y points up in the scene
        // and down in the window. The check at (210, 160) would find the rectangle if the picture
        // were upside down.
        EXPECT_EQ(player.pixel(210, 80), colour);
        EXPECT_EQ(player.pixel(10, 10), 0x0000FFu);
        EXPECT_EQ(player.pixel(210, 160), 0x0000FFu);
    }
    keepPicture("rectangle", player.frame());
}

TEST(Examples, TheDemonstrationMovesAndAnswersThePointer)
{
    // The capture is made before the player so that it also hears what is logged while the scene
    // loads.
    const LogCapture log;
    Player player;
    player.start(sourcePath("examples/demo.wrl"));
    player.stepTo(1.5);
    keepPicture("demo", player.frame());
    EXPECT_EQ(player.pixel(490, 55), player.pixel(50, 210)) << "the planet is a quarter round";

    const uint32_t sun = player.pixel(490, 160);
    player.click(50, 210);
    player.stepTo(1.9);
    EXPECT_NE(player.pixel(490, 160), sun);

    // The disc's colour is taken before the drag. Afterwards it must be found 200 pixels to the
    // right and no longer at the old place, which tells a move from a copy or from a drag that did
    // nothing.
    const uint32_t disc = player.pixel(60, 295);
    player.move(60, 295);
    player.press(60, 295);
    player.drag(260, 295);
    player.release(260, 295);
    EXPECT_EQ(player.pixel(260, 295), disc);
    EXPECT_NE(player.pixel(60, 295), disc);
    EXPECT_FALSE(log.contains("[error:")) << log.text();
}

TEST(UserConfiguration, BecomesNetworkProperties)
{
    struct Case {
        // Null means that no settings file is written at all, which brings out the defaults.
        const char* file;
        const char* systemProxy;
        const char* values;
    };
    // The first case gives the defaults. The environment's proxy is used for HTTP, with or without
    // a scheme in front, but not for UDP. Names are matched by case, so "udp" does nothing, nor
    // does a line behind a #, while CRLF line ends and leading equals signs do no harm. NoProxy
    // overrides a named proxy, HTTP=FALSE turns to the RTSP proxy, whose name may hold a space,
    // and the system's proxy wins over the file's: p and 1, not h and 2.
    const Case cases[] = {
        {nullptr, "", "http|false|false|||0.000000|true|false|"},
        {nullptr, "http://p:40000/", "http|true|40000|p||0.000000|true|false|"},
        {"UDP=TRUE\r\nBufferSize=1.5\r\nUseCookies=true\r\n==sendPlayerID=TRUE", "http://p:1",
         "udp|false|false|||1.500000|false|true|"},
        {"udp=TRUE\n#UDP=TRUE\nHTTP=\nNoProxy=TRUE\nHTTPProxyName=h", "",
         "http|false|false|||0.000000|true|false|"},
        {"HTTP=FALSE\nHTTPProxyName=x\nRTSPProxyName=a b\nRTSPProxyPort=554", "",
         "udp|true|554|a b|0.000000|true|false|"},
        {"UseSystemHTTPProxy=TRUE\nHTTPProxyName=h\nHTTPProxyPort=2", "p:1",
         "http|true|1|p||0.000000|true|false|"},
    };
    for (const Case& test : cases) {
        const TempDir home;
        // Both variables are set in each case, the proxy even when empty, so that the settings of
        // the machine running the test cannot leak in. The folder is declared first and thus
        // outlives the variable that points to it.
        const ScopedVariable folder("XDG_CONFIG_HOME", home.path()), proxy("http_proxy", test.systemProxy);
        if (test.file)
            home.write("Quorvan/Lumisto.cfg", test.file);
        CL_Configuration configuration(kModeSDL);
        UT_Properties properties;
        configuration.read();
        configuration.writeProperties(properties);

        std::string values;
        // The loop ends at the first index without an entry. Only values are joined, not names, so
        // the expected text depends on the order in which the properties are written.
        for (size_t i = 0; const auto entry = properties.getEntry(i); ++i)
            values += std::string(entry->value) + "|";
        EXPECT_EQ(values, test.values);
    }
}

TEST(UserConfiguration, ChoosesRenderingOnlyForQuickDraw)
{
    const TempDir home;
    const ScopedVariable folder("XDG_CONFIG_HOME", home.path());
    home.write("Quorvan/Lumisto.cfg", "VideoRendering=Safe\nSoundRendering=QuickTime\nFilter=FALSE");
    for (const CL_Mode mode : {kModeQuickDraw, kModeDirectDraw}) {
        CL_Configuration configuration(mode);
        configuration.read();
        // Safe and QuickTime switch these two off for kModeQuickDraw alone; in kModeDirectDraw
        // both stay on although the same file was read. The texture filter below obeys the file in
        // either mode.
        EXPECT_EQ(configuration.fastQuickDraw, mode != kModeQuickDraw);
        EXPECT_EQ(configuration.directSound, mode != kModeQuickDraw);
        EXPECT_FALSE(configuration.textureFiltering);
    }
}

} // namespace

// An Inline's movie is brought to the target of a seek while paused as the main scene is: the window shows
// the inlined presentation's picture of that time, and play goes on from it. That of a Switch that a command
// turns to it at 0.6 s runs from then.
TEST(Client, ASeekWhilePausedShowsTheInlinedMovieAtTheTarget)
{
    // The number is the picture of the main time at which the movie starts. The Switch shows
    // nothing until 600 ms, and 600 / 40 = 15, so at 0.8 s the movie is at its picture 20 - 15 =
    // 5, at 1.4 s at 20 and at 1.6 s at 25.
    const std::pair<const char*, int> scenes[] = {
        {R"(Update { action "SCENEREPLACE" node Inline { url "a.mp4" } })", 0},
        {R"(Update { action "SCENEREPLACE" node DEF SW Switch { whichChoice -1 choice Inline { url "a.mp4" } } }
            Update { action "REPLACE" what "FIELD" time 600 absoluteTime TRUE ID "SW.whichChoice" value "0" })",
         15}};
    for (const auto& [commands, firstPicture] : scenes) {
        SCOPED_TRACE(commands);
        Player player;
        const std::string clip = makeClip(player.folder());
        player.start(writeScene(player, commands));
        player.stepTo(0.8);
        ASSERT_GT(psnr(player.frame(), pictureOf(clip, 20 - firstPicture)), 40.0);
        player.pause();
        ASSERT_EQ(player.call(&Block::seek, 1.4), kOk);
        // The seek itself must bring up the movie's picture, before any step. The step at 1.4 s
        // that follows, still paused, must leave it there.
        EXPECT_GT(psnr(player.frame(), pictureOf(clip, 35 - firstPicture)), 40.0);
        player.step(1.4);
        EXPECT_GT(psnr(player.frame(), pictureOf(clip, 35 - firstPicture)), 40.0);
        player.play(1.4);
        player.stepTo(1.6);
        EXPECT_GT(psnr(player.frame(), pictureOf(clip, 40 - firstPicture)), 40.0);
    }
}

// An inlined scene's Script links from that scene's own file, and in the frame that brings the scene in, the
// host hears both its link and that of the top scene's Script.
TEST(Client, GivesTheLinkOfAnInlinedScriptResolvedAgainstItsOwnFile)
{
    Player player;
    // The same Script goes into both files, so a difference between the two links can come only
    // from the file each one belongs to.
    constexpr const char* kLinking =
        R"(Script { url "javascript: function initialize() { Browser.loadURL(new MFString('next.wrl'), new MFString()); }" })";
    std::filesystem::create_directory(player.folder().path("parts"));
    player.folder().write("parts/inner.wrl", kLinking);
    player.start(player.folder().write("top.wrl", std::string("Group { children [ ") + kLinking
                                                      + R"( Inline { url "parts/inner.wrl" } ] })"));
    // Both links must come out of this one step, the top scene's first. That one reaches the host
    // as it was written, while the inner one is resolved to the folder parts, where its own file
    // lies.
    player.step(0.0);
    using Link = Player::Link;
    EXPECT_THAT(player.links,
                testing::ElementsAre(Link{"next.wrl", ""},
                                     Link{"file:" + player.folder().path("parts/next.wrl"), ""}));
}
