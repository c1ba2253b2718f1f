// Scenes that come from further streams: Inline, AnimationStream, and BIFS in place of text.

#include "tests/support/Process.h"
#include "tests/support/bifs/BifsWriter.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/player/Player.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

namespace {

// Pixels are compared as 0xRRGGBB, and one that nothing has drawn on reads as 0.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

const std::string kSquare = filledShape("1 0 0", "Rectangle { size 20 20 }");
// With pixel metrics one unit is one pixel and the origin is the middle of the 320 by 240 picture,
// so a square without a translation is centred on column 160, and a translation of 100 puts it on
// 260.
const std::string kPixels = "BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 } ";
const std::string kNormalised =
    "BIFSConfig { pixelMetric FALSE hasSize TRUE pixelWidth 320 pixelHeight 240 } ";

/// Where the red pixels in the middle row are centred, to the nearest pixel edge; -1 without any.
int redColumn(const Player& player)
{
    int sum = 0;
    int count = 0;
    for (int x = 0; x < 320; ++x) {
        if (player.pixel(x, 120) == kRed) {
            sum += x;
            ++count;
        }
    }
    // The mean of the column indices plus one half, rounded down, in whole numbers. A square over
    // columns 150 to 169 has the sum 3190 and the count 20, so (6380 + 20) / 40 gives 160, the
    // edge between its two middle columns.
    return count > 0 ? (2 * sum + count) / (2 * count) : -1;
}

/// A square that is in the middle at first, and 100 pixels to the right from one second on.
const std::string kJumpingSquare =
    R"(Update { action "SCENEREPLACE" node DEF M Transform2D { children )" + kSquare + R"(} }
       Update { time 1000 action "REPLACE" what "FIELD" ID "M.translation" value "100 0" })";

class SubScenes : public testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { m_player.folder().write(name, text); }

    Player m_player;
    LogCapture m_log;
};

using Inlines = SubScenes;

TEST_F(Inlines, SkipAMissingFileAndShowAVideo)
{
    const std::string clip = m_player.folder().path("a.mp4");
    // The test pattern changes from picture to picture, so a high PSNR later on also shows that
    // the right moment of the clip is on screen.
    ffmpeg("-f lavfi -i testsrc2=s=320x240:r=25:d=2 -c:v mpeg4 -q:v 2 -skip_iods 0 " + clip);
    m_player.showScene(R"(Group { children Inline { url [ "missing.mp4" "" "a.mp4" ] } })");
    EXPECT_TRUE(m_log.contains("open failed for url missing.mp4"));

    // One URL is tried in each frame, so the clip is two frames behind.
    m_player.stepTo(1.1);
    keepPicture("inline", m_player.frame());
    // At 25 pictures a second the picture at 1 s lasts until 1.04 s. The step to 1.1 rather than
    // to 1 makes up for the late start.
    EXPECT_GT(psnr(m_player.frame(), decodePicture("-ss 1 -i " + clip, 320, 240)), 40);
}

// A host that steps faster than real time, as "lumisto-play --step" does, moves the inlined clip with it.
TEST(SteppedInlines, KeepToTheHostsTimeAndNotToTheWallClock)
{
    Player player(Player::Clock::kReal);
    const std::string clip = player.folder().path("a.mp4");
    ffmpeg("-f lavfi -i testsrc2=s=320x240:r=25:d=3 -c:v mpeg4 -q:v 2 -skip_iods 0 " + clip);
    const auto clipAt = [&](int number) {
        return decodePicture(UT_format("-ss %g -i %s", number * Player::kFrameDuration, clip.c_str()), 320,
                             240);
    };
    player.showScene(R"(Inline { url "a.mp4" })");
    // Steps while the frame is still black all over. The limit of one second ends the loop if the
    // clip never shows, and the check of the start time then fails.
    while (player.frame().count(0) == player.frame().pixels.size() && player.time() < 1)
        player.step();
    // The clip's clock starts in one frame, and its first picture may show in the next.
    const Picture first = player.frame();
    // Compares the first visible picture with the clip's pictures 0 and 1 and takes the nearer
    // one. If it is picture 1, the clip began one frame before the player's present time.
    const int shown = psnr(first, clipAt(0)) > psnr(first, clipAt(1)) ? 0 : 1;
    const double begun = player.time() - shown * Player::kFrameDuration;
    EXPECT_LE(begun, 0.2);
    // The numbers count frames from the clip's start and rise, as the player is stepped forward
    // from one to the next. The clip has 75 pictures, so it has not ended at the last of them.
    for (const int number : {10, 30, 60}) {
        player.stepTo(begun + number * Player::kFrameDuration);
        EXPECT_GT(psnr(player.frame(), clipAt(number)), 40) << number;
    }
}

TEST_F(Inlines, FollowTheirStreamAndGoOnAfterAPause)
{
    // Set before the scene is shown, and kept until the end of the test, so that it holds while
    // the inlined scene is opened and closed.
    const ScopedConfig dump("inlinedump.output", m_player.folder().path("dump.xml"));
    write("inner.wrl", kPixels + kJumpingSquare);
    m_player.showScene(R"(Inline { url "inner.wrl" })");
    m_player.stepTo(0.9);
    EXPECT_EQ(redColumn(m_player), 160);
    m_player.stepTo(1.1);
    EXPECT_EQ(redColumn(m_player), 260);

    m_player.pause();
    m_player.play(1.1);
    m_player.stepTo(1.5);
    EXPECT_EQ(redColumn(m_player), 260) << "the inlined scene is not built again";
    // The dump is read after the close, when the inlined scene has been finished as well.
    ASSERT_EQ(m_player.call(&CL_HostBlock::close), kOk);
    EXPECT_THAT(readText(m_player.folder().path("dump.xml")), testing::HasSubstr("Transform2D"));
}

TEST_F(Inlines, CanBeKeptToTheirFirstUpdate)
{
    const ScopedConfig frozen("presenter.onlyFirstUpdate", "TRUE");
    write("inner.wrl", kPixels + kJumpingSquare);
    m_player.showScene(R"(Inline { url "inner.wrl" })");
    m_player.stepTo(1.5);
    // The replacement at 1000 ms has passed by now. Column 160 rather than 260 shows that it was
    // left out.
    EXPECT_EQ(redColumn(m_player), 160);
}

TEST_F(Inlines, InPixelsAreScaledIntoANormalisedScene)
{
    write("inner.wrl", kPixels + "Transform2D { translation 200 0 children " + kSquare + "}");
    m_player.showScene(kNormalised + R"(Inline { url "inner.wrl" })");
    m_player.stepTo(0.1);
    // Column 260 is 100 pixels from the middle, so the inner translation of 200 comes out halved.
    // Unscaled, the square would be centred on column 360, beyond the right edge, and redColumn()
    // would give -1.
    EXPECT_NEAR(redColumn(m_player), 260, 1);
}

TEST_F(Inlines, HaveTheirOwnNamesAndRoutesAndGoWithTheirPixels)
{
    // Gives the rest of a scene from inside the children of a Transform2D in a Group: after the
    // Conditional, its brackets close both of these before the ROUTE. The callers therefore open
    // them and leave them open.
    const auto button = [](const char* color, const char* field, const char* value) {
        return "DEF S TouchSensor { } " + filledShape(color, "Rectangle { size 20 20 }")
               + UT_format(R"(DEF C Conditional { buffer "Update { action \"REPLACE\" what \"FIELD\")"
                           R"( ID \"M.%s\" value \"%s\" }" } ] } ] } ROUTE S.isActive TO C.activate)",
                           field, value);
    };
    write("inner.wrl", kPixels + "Group { children [ DEF M Transform2D { children [ "
                           + button("1 0 0", "translation", "50 0"));
    // The outer scene uses the names M, S and C again. Here M is the Inline, while in inner.wrl it
    // is the Transform2D around the red square, so each button must reach the M of its own scene.
    m_player.showScene(R"(Group { children [ DEF M Inline { url "inner.wrl" }
        Transform2D { translation -100 0 children [ )"
                       + button("0 1 0", "url", "[ ]"));
    m_player.stepTo(0.1);
    m_player.click(160, 120);
    // The inner button moved its own M by 50, from 160 to 210. The outer button below empties the
    // url of the outer M, which takes the red square away and leaves the green one.
    EXPECT_EQ(redColumn(m_player), 210);
    m_player.move(0, 0);
    m_player.click(60, 120);
    EXPECT_EQ(redColumn(m_player), -1);
    EXPECT_EQ(m_player.pixel(60, 120), kGreen);
}

TEST_F(Inlines, TakeTheirBackgroundWithThemInTheMiddleOfAFrame)
{
    write("inner.wrl", kPixels + "Background2D { backColor 0 1 0 }");
    // A whichChoice of -1 selects no child, so at 200 ms the Inline leaves the picture while its
    // scene is running. The checks at 0.16 and 0.4 lie on either side of that.
    m_player.showScene(R"(Update { action "SCENEREPLACE"
            node DEF W Switch { whichChoice 0 choice Inline { url "inner.wrl" } } }
        Update { time 200 action "REPLACE" what "FIELD" ID "W.whichChoice" value "-1" })");
    m_player.stepTo(0.16);
    EXPECT_EQ(m_player.pixel(10, 10), kGreen);
    m_player.stepTo(0.4);
    EXPECT_EQ(m_player.pixel(10, 10), 0u);
}

TEST_F(Inlines, WorkWhenAnInsertionMakesThemTheChoice)
{
    write("inner.wrl", kPixels + kSquare);
    // At first index 1 is the empty Group. The insertion at position 0 moves the Inline from index
    // 0 to 1, so it becomes the choice although whichChoice itself does not change.
    m_player.showScene(R"(Update { action "SCENEREPLACE"
            node DEF W Switch { whichChoice 1 choice [ Inline { url "inner.wrl" } Group { } ] } }
        Update { time 100 action "INSERT" what "INDEXEDVALUE" ID "W.choice" position 0 value "Group { }" })");
    m_player.stepTo(0.4);
    EXPECT_EQ(redColumn(m_player), 160);
}

TEST_F(Inlines, ShowNothingOfAStreamThatIsNoScene)
{
    ffmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 " + m_player.folder().path("red.jpg"));
    m_player.showScene(R"(Inline { url "red.jpg" })");
    m_player.step();
    m_player.step();
    // A count of one after two steps shows that the message is not repeated in each frame.
    EXPECT_EQ(m_log.count("[error:media] Inline at scene line 2: \"red.jpg\" holds no scene ("), 1u)
        << m_log.text();
}

TEST_F(Inlines, DoNotNestInThemselves)
{
    // The scene inlines its own file, moved by 50. The first copy puts a red square at 210, and a
    // second copy inside that one would put another at 260, which must stay black.
    m_player.showScene(R"(Group { children [ MediaControl { url "http://127.0.0.1:1/a.mp4" }
        Transform2D { translation 50 0 children Inline { url "scene.wrl" } } )"
                       + kSquare + "] }");
    m_player.stepTo(1);
    EXPECT_EQ(m_log.count("scene.wrl is not inlined again inside itself"), 1u);
    EXPECT_EQ(m_player.pixel(210, 120), kRed);
    EXPECT_EQ(m_player.pixel(260, 120), 0u);
    EXPECT_EQ(m_player.call(&CL_HostBlock::close), kOk);
    EXPECT_FALSE(m_log.contains("child still open"));
}

TEST_F(Inlines, ThatAllHoldEachOtherStayBounded)
{
    // The chains of one to eight different files number 8 + 56 + 336 + 1680 + 6720 + 20160 + 40320
    // + 40320 = 109,600. A check against repeated files alone would therefore not keep the scene
    // small.
    constexpr int kFiles = 8; // Nearly 110,000 chains of them repeat no file.
    std::string scene = kPixels + "Group { children [ ";
    for (int file = 0; file < kFiles; ++file)
        scene += UT_format(R"(Inline { url "%d.wrl" } )", file);
    scene += "] }";
    // Each file holds the same text as the main scene, so each one inlines all eight, itself
    // included.
    for (int file = 0; file < kFiles; ++file)
        write(UT_format("%d.wrl", file), scene);
    m_player.showScene(scene);
    m_player.stepTo(0.6);
    // This capture begins after 0.6 s, so it tells whether files are still being opened then,
    // apart from the many messages already in m_log.
    const LogCapture later;
    m_player.stepTo(0.8);
    EXPECT_LT(m_log.count("open failed"), 40'000u);
    EXPECT_FALSE(later.contains("open failed"));
    // The bound that they meet is the number of presentations, at thousands of Inlines: said once.
    EXPECT_EQ(m_log.count("are not inlined: a presentation opens at most 4096 others"), 1u);
    EXPECT_FALSE(m_log.contains("nest only"));
}

// The scene gives this identifier to the Transform2D, and the animation mask names the same one.
// They have to agree for the stream to move the square.
constexpr uint32_t kMover = 1;

// Writes the binary counterpart of kSquare, a filled red square of 20 by 20, as one complete
// Shape. The caller must already be inside a field that takes a node, and goes on with the
// returned writer to close its own nodes.
BifsWriter& writeSquare(BifsWriter& out)
{
    out.node("Shape").field("appearance").node("Appearance").field("material").node("Material2D");
    out.field("emissiveColor").floats({1, 0, 0}).field("filled").bits("1").end().end();
    return out.field("geometry").node("Rectangle").field("size").floats({20, 20}).end().end();
}

Bytes sceneFile(const BifsWriter& scene)
{
    BifsWriter configuration; // Identifiers of ten bits, commands, pixel metrics and a size.
    configuration.bits("00 01010 01010 01010  1 1 1").value(320, 16).value(240, 16);
    return makeSceneMMF(2, configuration.bytes(), {{.isRandomAccessPoint = true, .bytes = scene.bytes()}});
}

/// BIFS-Anim that puts the mover 10 pixels further to the right every tenth of a second, for one second.
Bytes animationFile()
{
    BifsWriter mask;
    mask.bits("01010 01010 0 1  1").id(kMover).bits("00001  0010");
    // Lower bounds of 0 and upper bounds of 255, with eight bits for each coordinate, make one
    // coded step exactly one pixel, so the frames can write positions as plain whole numbers.
    for (const float bound : {0.0f, 0.0f, 255.0f, 255.0f})
        mask.bits("0").floats({bound});
    mask.value(8, 5).value(254, 9).value(254, 9).value(2, 4).bits("0");

    std::vector<Unit> frames;
    // Frame i is due at 100 * i ms and puts the mover at 10 * i: 50 at 500 ms, which is column
    // 210, and 100 in the eleventh frame at 1000 ms, which is column 260.
    for (uint32_t i = 0; i <= 10; ++i)
        frames.push_back(
            {100 * i, 100 * i, true, BifsWriter().bits("1 1 0 0 0  0").value(10 * i, 8).value(0, 8).bytes()});
    return makeSceneMMF(1, mask.bytes(), frames);
}

class BinaryScenes : public SubScenes {
protected:
    /// The stream comes before the square that it moves, so it writes after the first pass and before the
    /// square is drawn.
    void writeAnimated(std::initializer_list<const char*> urls, double start, double stop, bool loop)
    {
        BifsWriter out;
        out.scene().node("Group").field("children").list(2).node("AnimationStream");
        out.field("loop").value(loop, 1).field("startTime").time(start).field("stopTime").time(stop);
        out.field("url").list(static_cast<uint32_t>(urls.size()));
        for (const char* url : urls)
            out.bits("0").string(url);
        // The first end() closes the AnimationStream, so that the Transform2D becomes the second
        // of the two children announced for the Group.
        out.end().node("Transform2D", kMover).field("children").list(1);
        m_player.folder().write("scene.mmf", sceneFile(writeSquare(out).end().end().endScene()));
        m_player.folder().write("animation.mmf", animationFile());
    }

    void start(const char* name)
    {
        // The step of length 0 produces a first picture without moving the time on, so a test can
        // look at the frame straight after start().
        m_player.start(m_player.folder().path(name));
        m_player.step(0);
    }

    // Steps the player forward before it measures, so the calls in a test must come in rising
    // order of time.
    int columnAt(double time)
    {
        m_player.stepTo(time);
        return redColumn(m_player);
    }
};

/// A red square whose TouchSensor fires a Conditional that deletes the square.
void writeButton(const TempDir& folder)
{
    constexpr uint32_t kButton = 1;
    constexpr uint32_t kSensor = 2;
    constexpr uint32_t kConditional = 3;
    // The command names the inner Group, which holds the sensor and the Conditional as well as the
    // square. The Conditional thus deletes itself while it is carrying out its own buffer.
    const BifsWriter deletion = BifsWriter().bits("01 00").id(kButton).bits("0");
    BifsWriter out;
    out.scene().node("Group").field("children").list(1).node("Group", kButton).field("children").list(3);
    out.node("TouchSensor", kSensor).end();
    out.node("Conditional", kConditional).field("buffer").string(UT_asText(deletion.bytes())).end();
    // The two end() calls close both Groups. The route comes after the nodes, as it refers to the
    // sensor and the Conditional by their identifiers, and its bits take the place of endScene().
    writeSquare(out).end().end().bits("1 1  0").outField(kSensor, "TouchSensor", "isActive");
    out.inField(kConditional, "Conditional", "activate").bits("0  0");
    folder.write("scene.mmf", sceneFile(out));
}

TEST_F(BinaryScenes, AConditionalDeletesTheButtonThatFiresIt)
{
    writeButton(m_player.folder());
    start("scene.mmf");
    EXPECT_EQ(redColumn(m_player), 160);
    m_player.click(160, 120);
    EXPECT_EQ(redColumn(m_player), -1);
}

// Playing on where the scene paused does not build it again from its stream.
TEST_F(BinaryScenes, WhatAClickDeletedStaysDeletedWhenThePlayGoesOnAfterAPause)
{
    writeButton(m_player.folder());
    start("scene.mmf");
    m_player.stepTo(0.4);
    m_player.click(160, 120);
    m_player.stepTo(1.0);
    m_player.pause();
    m_player.play(1.0);
    m_player.stepTo(1.2);
    // The file's single unit still contains the square, so a scene built again from it would show
    // red at column 160.
    EXPECT_EQ(redColumn(m_player), -1);
}

TEST_F(BinaryScenes, AnAnimationStreamKeepsToItsTimeRange)
{
    ffmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 " + m_player.folder().path("image.jpg"));
    // The first URL does not exist and the second holds an image, so the stream has to get past
    // both to reach the animation.
    writeAnimated({"missing.mmf", "image.jpg", "animation.mmf"}, 1, 1.7, false);
    start("scene.mmf");
    EXPECT_EQ(columnAt(0.96), 160);
    // The animation is 0.6 s in, which is column 220 at the latest. The tolerance allows for a
    // start up to two moves late.
    EXPECT_NEAR(columnAt(1.6), 210, 10);
    // The stream stopped at 1.7 s, and the square must stay where it was then, neither going on
    // nor returning to the middle.
    const int last = columnAt(1.8);
    EXPECT_EQ(columnAt(2.5), last);
    // Exactly 400 red pixels means that the whole square is there and that nothing of the red
    // image was drawn.
    EXPECT_EQ(m_player.frame().count(kRed), 20u * 20);
}

TEST_F(BinaryScenes, AnAnimationStreamLoops)
{
    // A stopTime that is not later than the startTime does not stop the stream, so it runs on in a
    // loop.
    writeAnimated({"animation.mmf"}, 0, 0, true);
    start("scene.mmf");
    EXPECT_NEAR(columnAt(1), 245, 10);
    // Without the loop the square would have stayed at 260 after the first pass. Near 205 it is on
    // its way through the second.
    EXPECT_NEAR(columnAt(1.7), 205, 15);
}

TEST_F(BinaryScenes, AnAnimationStreamOnTheScenesClockAlsoPlaysInAnInline)
{
    // The url names object descriptor 5 of the movie below, which leads to track 3. Tracks 2 and 3
    // both take their clock from track 1.
    writeAnimated({"od:5"}, 0, 0, false);
    write("movie.mtx", R"(<mp4movie duration="1000" timescale="1000">
        <initialobjectdescriptor id="1"> <ESDescriptor id="1"/> <ESDescriptor id="2"/> </initialobjectdescriptor>
        <track id="1"> <media type="odsm"/> <ObjectDescriptor id="5"><ESDescriptor id="3"/></ObjectDescriptor> </track>
        <track id="2" dependsOn="1" ocrDependsOn="1"> <media src="scene.mmf"/> </track>
        <track id="3" ocrDependsOn="1"> <media src="animation.mmf"/> </track> </mp4movie>)");
    write("outer.wrl", kPixels + R"(Inline { url "movie.mtx" })");
    for (const char* name : {"movie.mtx", "outer.wrl"}) {
        start(name);
        // Column 210 is the position of the animation's unit at 500 ms. It is expected exactly,
        // whether the movie is the main scene or inlined.
        EXPECT_EQ(columnAt(0.6), 210) << name << m_log.text();
    }
}

TEST_F(SubScenes, AnAnimationStreamChangesTheNamedNodesOfItsScene)
{
    // The command file defines no M of its own. The name is looked up in the scene that holds the
    // AnimationStream, unlike in an Inline, which has its own names.
    write("commands.wrl", kPixels + R"(Update { time 500 action "REPLACE" what "FIELD" ID "M.translation"
        value "100 0" })");
    m_player.showScene(R"(Group { children [ AnimationStream { url "commands.wrl" }
        DEF M Transform2D { children )"
                       + kSquare + "} ] }");
    m_player.stepTo(0.4);
    EXPECT_EQ(redColumn(m_player), 160);
    m_player.stepTo(0.9);
    EXPECT_EQ(redColumn(m_player), 260);
    EXPECT_FALSE(m_log.contains("Can't access node"));
}

TEST_F(SubScenes, AnAnimationStreamMayBeMutedOrReplaceItsOwnScene)
{
    write("commands.wrl", kPixels + R"(Update { time 500 action "SCENEREPLACE" node )" + kSquare + "}");
    // The MediaControl mutes the same url that the AnimationStream plays, so the replacement due
    // at 500 ms has no effect at 0.9 s. Once the mute ends at 1000 ms it is carried out, and it
    // removes the very AnimationStream that brought it.
    m_player.showScene(R"(Update { action "SCENEREPLACE" node Group { children [
            AnimationStream { url "commands.wrl" } DEF C MediaControl { url "commands.wrl" mute TRUE } ] } }
        Update { time 1000 action "REPLACE" what "FIELD" ID "C.mute" value "FALSE" })");
    m_player.stepTo(0.9);
    EXPECT_EQ(redColumn(m_player), -1);
    m_player.stepTo(1.2);
    EXPECT_EQ(redColumn(m_player), 160);
}

} // namespace
