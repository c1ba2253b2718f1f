/*
 * Plays generated clips, still pictures and scene texts through a test stage and compares what
 * appears on its frame, its screen and its sound channels with what ffmpeg decodes from the same
 * file. A typical test writes a clip, builds a stage on it, may replace the scene, advances the
 * clock and then checks pictures, node fields or log lines. The fixture's path ties the two sides
 * together, since the clip maker sets it and the reference decoder reads it. A derived fixture
 * repeats the scheme for media described apart from their scene, and records every output change
 * along the way. Where an output must act in the middle of a frame, a watcher on the field changes
 * the scene from inside the drawing.
 */
#include "general/util/UT_AlertSink.h"
#include "general/util/UT_ConvertPixels.h"
#include "player/presenter/texture/AV_ColorKey.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/player/Player.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace {

// Given as the second argument of a stage, this makes a screen that accepts video directly. A
// stage without it, or one whose screenFormat is reset later, shows video in its frame instead.
constexpr RE_ScreenFormat kScreen{static_cast<uint32_t>(UT_PixelFormat::kRGBA), 32};

/// In a file without a scene of its own, the video is object 3 and the sound object 4.
const std::string kVideo =
    R"(Shape { appearance Appearance { texture DEF V MovieTexture { url "od:3" } } geometry Bitmap { } })";

// The fixture keeps one current clip in m_path. reference() decodes whatever that names at the
// time of the call, so a test that points m_path at another file changes what its later
// comparisons are made against.
class Media : public testing::Test {
protected:
    /// Two seconds, or so many, of a test pattern and of a 1000 Hz tone.
    Stage::File makeClip(const std::string& picture = "testsrc2=s=320x240", int seconds = 2)
    {
        // Each call writes to the same name, so a second clip in one test replaces the first. A
        // test that needs several stages on one clip keeps the returned File and passes it to
        // each.
        m_path = m_folder.path("clip.mp4");
        // The rate of 25 pictures a second is what the tests count by: picture n is due at n *
        // 0.04 s, and two seconds hold pictures 0 to 49. The option -skip_iods 0 makes ffmpeg
        // write the MPEG-4 object descriptor box, which it leaves out by default.
        ffmpeg(
            UT_format("-f lavfi -i %s:r=25:d=%d -f lavfi -i sine=f=1000:r=44100:d=%d -ac 2 -c:v mpeg4 -q:v 2 "
                      "-c:a aac -skip_iods 0 %s",
                      picture.c_str(), seconds, seconds, m_path.c_str()));
        return {m_path};
    }

    Picture reference(int number, int width = 320, int height = 240) const
    {
        // The number counts from 0 and becomes a seek time: 25 gives "-ss 1", the picture that
        // begins at one second. It holds only for clips of 25 pictures a second.
        return decodePicture(UT_format("-ss %g -i %s", number * 0.04, m_path.c_str()), width, height);
    }

    static void playTo(Stage& stage, double time)
    {
        // Takes whole frames while another 0.04 s still falls short of the target, then lands on
        // the target itself. From 0 to 1.02 it steps up to 1.00 and then draws at 1.02. Tests like
        // such times because they lie in the middle of a picture, here number 25 from 1.00 to
        // 1.04, where rounding cannot pick a neighbour. A target earlier than the scene's time
        // skips the loop and is drawn at once.
        while (stage.scene().getTime() + 0.04 < time)
            stage.next();
        stage.at(time);
    }

    TempDir m_folder;
    std::string m_path;
    // One capture serves the whole test, so its counts add up over every stage that the test
    // builds. A test that cares about one stage alone has to take the count before it and compare.
    LogCapture m_log;
};

TEST_F(Media, AFilePlaysItsPicturesAndItsSound)
{
    Stage stage(makeClip());
    EXPECT_TRUE(m_log.contains("replace scene: ISMA scene: YES"));
    // Pictures are compared by their signal-to-noise ratio, not bit by bit, so that small rounding
    // differences between two decoders or colour conversions do not matter.
    EXPECT_GT(psnr(stage.picture(), reference(0)), 40);
    playTo(stage, 1.02);
    keepPicture("video", stage.picture());
    EXPECT_GT(psnr(stage.picture(), reference(25)), 40);

    ASSERT_EQ(stage.sound.channels.size(), 1u);
    const TestChannel& channel = stage.sound.channels.front();
    EXPECT_TRUE(channel.playing);
    EXPECT_FALSE(channel.stream->isUnsynchronised());
    // The loop below reads up to sample 39999, so a shorter recording has to end the test here.
    ASSERT_GT(channel.samples.size(), 40000u);
    double power = 0;
    // The root mean square measures how loud the tone is. The first 20000 samples are left out;
    // with two interleaved channels at 44100 Hz that is about 0.23 s, so the start of the stream
    // has no part in the result.
    for (size_t i = 20000; i < 40000; ++i)
        power += channel.samples[i] * channel.samples[i] / 20000.0;
    EXPECT_NEAR(std::sqrt(power), 2044, 40);

    ASSERT_EQ(stage.scene().stop(), kOk);
    EXPECT_FALSE(channel.playing);
}

TEST_F(Media, AFileMayLackItsSoundOrItsVideo)
{
    makeClip();
    // The option is both the ffmpeg switch that drops a stream, -an for sound or -vn for video,
    // and the name of the new file. Streams are copied, not encoded again, so the pictures stay
    // those of m_path and reference() still applies.
    const auto without = [this](const std::string& option) {
        const std::string path = m_folder.path(option + ".mp4");
        ffmpeg("-i " + m_path + " -" + option + " -c copy -skip_iods 0 " + path);
        return Stage::File{path};
    };
    // Either has nothing to say of what the file lacks.
    Stage silent(without("an"));
    EXPECT_GT(psnr(silent.next(), reference(1)), 40);
    EXPECT_TRUE(silent.sound.channels.empty());
    EXPECT_FALSE(m_log.contains("plays nothing")) << m_log.text();

    // The log still holds whatever the silent stage wrote, so the second half compares against
    // this count and not against zero.
    const size_t errors = m_log.count("[error");
    Stage dark(without("vn"));
    EXPECT_EQ(dark.next().count(0), dark.picture().pixels.size());
    ASSERT_EQ(dark.sound.channels.size(), 1u);
    EXPECT_FALSE(dark.sound.channels.front().samples.empty());
    EXPECT_EQ(m_log.count("[error"), errors) << m_log.text();
}

TEST_F(Media, EverySpellingOfAUrlLeadsToOneContext)
{
    Stage stage(makeClip());
    AV_ContextHandle lower;
    AV_ContextHandle upper;
    ASSERT_EQ(stage.scene().createMediaObject("od:3", lower), AV_MediaResult::kDone);
    ASSERT_EQ(stage.scene().createMediaObject("OD:3", upper), AV_MediaResult::kDone);
    EXPECT_EQ(lower, upper);
    // A weak pointer watches the object without keeping it alive. The steps below then let go of
    // its users one by one: the scene, the first handle, and finally the second.
    const std::weak_ptr<ML_MediaObject> video = lower->getMediaObject().weak_from_this();

    stage.graph().setRootNode(nullptr);
    lower.reset();
    EXPECT_FALSE(video.expired());
    // An object that does not exist makes the call fail, and the handle passed in loses what it
    // held. As upper was the last owner, the video is gone right after the failed call.
    EXPECT_EQ(stage.scene().createMediaObject("od:9", upper), AV_MediaResult::kFailed);
    EXPECT_TRUE(video.expired());
}

TEST_F(Media, VideoGoesStraightToAScreenThatAllowsIt)
{
    Stage stage(makeClip(), kScreen);
    playTo(stage, 0.42);
    EXPECT_TRUE(stage.scene().isDirectBlitActive());
    // While the blit is active the picture is on the screen, and the frame that the scene would
    // draw into stays empty. Both are checked, since a video drawn in both places would pass the
    // first check alone.
    EXPECT_GT(psnr(stage.display.screen, reference(10)), 40);
    EXPECT_EQ(stage.picture().count(0), stage.picture().pixels.size());

    // Taking the format away in the middle of playing must bring the video back into the frame
    // without losing its place: 0.62 s is picture 15.
    stage.display.screenFormat.reset();
    playTo(stage, 0.62);
    EXPECT_FALSE(stage.scene().isDirectBlitActive());
    EXPECT_GT(psnr(stage.picture(), reference(15)), 40);

    // The setting has to be in force before the stage is built, and it lasts to the end of the
    // scope. The stage here is a second one on the same clip, with a screen that would otherwise
    // take the video.
    const ScopedConfig never("presenter.pureAudioVideo", "no");
    EXPECT_FALSE(Stage({m_path}, kScreen).scene().isDirectBlitActive());
}

TEST_F(Media, VideoLeavesTheScreenWhileThePanelShowsAText)
{
    // Seven seconds, because the test plays on to 6.0 and the video must still be running when the
    // direct blit returns.
    Stage stage(makeClip("testsrc2=s=320x240", 7), kScreen);
    playTo(stage, 0.42);
    ASSERT_TRUE(stage.scene().isDirectBlitActive());

    UT_AlertSink::post("A text from the player", 2);
    playTo(stage, 1.6);
    EXPECT_FALSE(stage.scene().isDirectBlitActive());
    const Picture frame = stage.picture();
    keepPicture("video-with-panel", frame);
    // The upper 120 rows must still be the video's, while the lowest 40, rows 200 to 239, must
    // differ clearly from it. The rows between are left open, so the check does not depend on the
    // exact height of the bar.
    EXPECT_GT(psnr(frame.crop(0, 0, 320, 120), reference(40).crop(0, 0, 320, 120)), 40);
    EXPECT_LT(psnr(frame.crop(0, 200, 320, 40), reference(40).crop(0, 200, 320, 40)), 20)
        << "the bar is there";

    playTo(stage, 6.0); // it has slid out again
    EXPECT_TRUE(stage.scene().isDirectBlitActive());
}

TEST_F(Media, VideoOfAnotherSizeThanTheSceneFallsBackToTheFrame)
{
    Stage stage(makeClip(), kScreen);
    ASSERT_TRUE(stage.display.resize(100, 50));
    stage.next(); // switches the decoder back to texels, and shows the picture of that frame
    EXPECT_FALSE(stage.scene().isDirectBlitActive());
    // The video stays at its own size and is centred, so a frame of 100x50 begins (320 - 100) / 2
    // = 110 pixels from its left and (240 - 50) / 2 = 95 from its top. The crop of 99x49 leaves
    // out the last column and row.
    EXPECT_GT(psnr(stage.picture().crop(0, 0, 99, 49), reference(1).crop(110, 95, 99, 49)), 40)
        << "a smaller frame shows the middle of it";

    ASSERT_TRUE(stage.display.resize(320, 240));
    // With the frame back at 320x240, a video of 176x144 is asked about directly and refused.
    // After both mismatches the message stands in the log once.
    EXPECT_FALSE(stage.scene().checkDirectBlit(176, 144));
    EXPECT_EQ(m_log.count("The video is drawn in the scene: its size differs from the scene's"), 1u);
    playTo(stage, 0.22);
    EXPECT_GT(psnr(stage.picture(), reference(5)), 40);
}

TEST_F(Media, AMovieCopesWithAFormatThatItDidNotAskFor)
{
    Stage stage(makeClip(), kScreen);
    AV_ContextHandle other;
    // The URL leads to the context that the movie uses too, so setting the format through this
    // handle changes the movie's pictures behind its back. The movie must still reach the screen.
    ASSERT_EQ(stage.scene().createMediaObject("od:3", other), AV_MediaResult::kDone);
    ASSERT_EQ(other->set<kPropertyPictureFormat>(kPictureFormatTexels), kOk);
    playTo(stage, 0.22);
    EXPECT_GT(psnr(stage.display.screen, reference(5)), 40);

    // With a background beside it the video is looked for in the frame and no longer on the
    // screen. The new movie takes over the same media, so picture 10 is due at 0.42 as before.
    stage.replaceScene("Group { children [ Background2D { } " + kVideo + "] }");
    playTo(stage, 0.42);
    EXPECT_GT(psnr(stage.picture(), reference(10)), 40);
}

TEST_F(Media, ADecoderWithoutPlanarOutputFallsBackToTheFrame)
{
    const std::string image = m_folder.path("red.jpg");
    ffmpeg("-f lavfi -i color=c=red:s=320x240 -frames:v 1 " + image);
    // Set before the stage is built, so that it applies to the decoder which that stage opens.
    const ScopedConfig unthreaded("media.threadedDecoder", "false");
    Stage stage(R"(Shape { geometry Bitmap { } appearance Appearance { texture MovieTexture { startTime 0.001
        url "file:)"
                + image + R"(" } } })");
    stage.display.screenFormat = kScreen;
    // The image arrives some frames after the scene, so the test runs until it shows. Pixels are
    // 0xRRGGBB: anything above 0xF00000 has a red of at least 0xF0, which neither black nor a pure
    // blue or green reaches.
    EXPECT_TRUE(stage.runUntil([&] { return stage.picture().at(100, 100) > 0xF00000; }));
    EXPECT_FALSE(stage.scene().isDirectBlitActive());
    EXPECT_EQ(m_log.count("is drawn in the scene: its video decoder gives no YUV pictures"), 1u);
}

/// The colour in the middle of a picture, as ffmpeg decodes the file at that time.
uint32_t middleAt(const std::string& path, double time)
{
    return decodePicture(UT_format("-ss %g -i %s", time, path.c_str()), 64, 48).at(32, 24);
}

bool isNear(uint32_t a, uint32_t b)
{
    // Allows a difference of up to 4, which absorbs the rounding of two decoders, while red, lime
    // and blue stay far apart.
    return maxDifference(Picture(1, 1, a), Picture(1, 1, b)) <= 4;
}

// ffmpeg's still-picture tracks state their size only in each picture, and their scene takes it from the
// first. Each picture must show in the frame in which it is due, on a screen that takes video and on one
// that does not.
TEST_F(Media, StillPicturesOfAnotherSizeShowWhenTheyAreDue)
{
    const ScopedConfig unthreaded("media.threadedDecoder", "false");
    for (const char* codec : {"mjpeg", "jpeg2000"}) {
        m_path = m_folder.path(std::string(codec) + ".mp4");
        // Three sources of one picture each, at one picture a second, are joined to red at 0 s,
        // lime at 1 s and blue at 2 s. A picture shown one place too early or too late is thus a
        // wrong colour and not a slight difference.
        ffmpeg("-f lavfi -i color=c=red:s=64x48:r=1:d=1 -f lavfi -i color=c=lime:s=64x48:r=1:d=1 -f lavfi -i "
               "color=c=blue:s=64x48:r=1:d=1 -filter_complex [0][1][2]concat=n=3 -c:v "
               + std::string(codec) + " -skip_iods 0 " + m_path);
        for (const std::optional<RE_ScreenFormat> screen : {std::optional<RE_ScreenFormat>(), {kScreen}}) {
            SCOPED_TRACE(std::string(codec) + (screen ? " on a screen" : ""));
            Stage stage({m_path, 64, 48}, screen);
            // ffmpeg makes a picture only from the time at which one begins.
            for (const auto& [time, begun] :
                 {std::pair(0.0, 0.0), {0.5, 0.0}, {1.0, 1.0}, {2.0, 2.0}, {2.96, 2.0}})
                EXPECT_TRUE(isNear(stage.at(time).at(32, 24), middleAt(m_path, begun))) << time;
            EXPECT_FALSE(stage.scene().isDirectBlitActive());
        }
    }

    // A seek starts the stream again, with the picture that is due then.
    Player player;
    player.start(m_path);
    player.stepTo(2.2);
    // Both seeks go backwards from 2.2, so the picture due is one that has already been shown and
    // has to be decoded again: 1.5 falls to the lime one from 1 s and 0.5 to the red one from 0 s.
    // m_path is still the last file of the loop above.
    for (const double time : {1.5, 0.5}) {
        player.pause();
        ASSERT_EQ(player.call(&CL_HostBlock::seek, time), kOk);
        player.play(time);
        player.step(time);
        EXPECT_TRUE(isNear(player.pixel(32, 24), middleAt(m_path, std::floor(time)))) << time;
    }

    m_path = m_folder.path("one.mp4");
    ffmpeg("-f lavfi -i color=c=yellow:s=64x48 -frames:v 1 -c:v mjpeg -skip_iods 0 " + m_path);
    Stage stage({m_path, 64, 48}, kScreen);
    EXPECT_TRUE(isNear(stage.picture().at(32, 24), middleAt(m_path, 0)));
    keepPicture("still", stage.picture());
    // Long after the single picture's own time has passed, it must still be there.
    EXPECT_TRUE(isNear(stage.at(5).at(32, 24), middleAt(m_path, 0)));
}

TEST_F(Media, ALoopingMovieStartsAgainAtItsEnd)
{
    Stage stage(makeClip());
    stage.replaceScene(kVideo);
    playTo(stage, 2.1);
    // The clip has run out at 2 s and the movie does not loop, so turning the clock back to 0.1
    // does not revive it: its last picture, 49, stays. With loop set, the same kind of step back
    // below starts it again, and 0.22 shows picture 5.
    EXPECT_GT(psnr(stage.at(0.1), reference(49)), 40);
    stage.field<SG_SFBool>("V.loop").setValue(true);
    stage.at(2.2);
    stage.at(0);
    playTo(stage, 0.22);
    EXPECT_GT(psnr(stage.picture(), reference(5)), 40);
}

// The video shares its session with the scene, which plays on.
TEST_F(Media, AMovieInTheFileOfItsSceneEndsWithItsMedia)
{
    Stage stage(makeClip());
    stage.replaceScene("Group { children [ " + kVideo + R"(DEF M MediaSensor { url "od:3" } ] })");
    playTo(stage, 1.5);
    EXPECT_TRUE(stage.field<SG_SFBool>("M.isActive").getValue());
    playTo(stage, 2.5);
    EXPECT_FALSE(stage.field<SG_SFBool>("V.isActive").getValue());
    EXPECT_FALSE(stage.field<SG_SFBool>("M.isActive").getValue());
    // The scene is at 2.5 by now, but the media time must stop at the end of the two-second clip.
    EXPECT_LE(stage.field<SG_SFTime>("M.mediaCurrentTime").getValue(), 2);
    EXPECT_GT(psnr(stage.picture(), reference(49)), 40);
}

TEST_F(Media, SoundPlaysOnAFrameOfNoSize)
{
    Stage stage(makeClip());
    // Nothing can be drawn on a frame without pixels, yet each step has to go on feeding the
    // sound. The pan must stay at 0.5, the centre, though there is no width to place a sound in.
    ASSERT_TRUE(stage.display.resize(0, 0));
    const size_t before = stage.sound.channels.front().samples.size();
    stage.next();
    EXPECT_GT(stage.sound.channels.front().samples.size(), before);
    EXPECT_EQ(stage.sound.channels.front().pan, 0.5f);
}

TEST_F(Media, AnOccluderThatGoesInTheMiddleOfAFrameHidesNothing)
{
    const Stage::File clip = makeClip();
    // A movie sends its output in the first pass, and a sensor in the second.
    for (const char* output : {"V.isActive", "M.isActive"}) {
        Stage stage(clip);
        // The red square of 200 hides the green one of 140 behind it, so a renderer may skip the
        // green one. If red is destroyed after that choice, the middle of the frame would be left
        // empty. The last shape has no geometry and is there for its movie's output.
        stage.replaceScene(
            R"(Group { children [ DEF M MediaSensor { url "od:3" } )"
            + filledShape("0 1 0", "Rectangle { size 140 140 }") + "DEF TOP "
            + filledShape("1 0 0", "Rectangle { size 200 200 }")
            + R"(Shape { appearance Appearance { texture DEF V MovieTexture { url "od:3" } } } ] })");
        // The watcher runs inside next(), while the frame is being drawn. That very frame must
        // already show green.
        const FieldWatcher watcher(stage.field<SG_SFBool>(output), [&] { stage.node("TOP").destroy(); });
        EXPECT_EQ(stage.next().at(160, 120), 0x00FF00u) << output;
    }
}

TEST_F(Media, MovieKeepsToItsTimeRangeAndTriesItsUrlsInOrder)
{
    Stage stage(makeClip());
    stage.replaceScene(
        R"(Group { children [ Shape { geometry Bitmap { scale 0.5 0.5 } appearance Appearance { texture
        DEF V MovieTexture { url [ "od:9" "od:4" "od:3" ] startTime 0.3 stopTime 0.9 } } }
        MediaSensor { url [ "od:3" "od:4" ] } ] })");
    const auto isActive = [&] { return stage.field<SG_SFBool>("V.isActive").getValue(); };
    playTo(stage, 0.25);
    EXPECT_FALSE(isActive());
    EXPECT_EQ(stage.picture().count(0), stage.picture().pixels.size());

    playTo(stage, 0.8);
    EXPECT_TRUE(isActive());
    EXPECT_EQ(m_log.count(
                  R"([error:media] MovieTexture V: "od:4" is a sound stream, not a video or picture stream)"),
              1u)
        << m_log.text();
    EXPECT_NEAR(stage.field<SG_SFTime>("V.duration_changed").getValue(), 2, 0.05);
    // Column 79 lies just outside the video's left edge at 80 and column 81 just inside it.
    EXPECT_EQ(stage.picture().at(79, 120), 0u);
    EXPECT_NE(stage.picture().at(81, 170), 0u);

    playTo(stage, 1);
    const Picture last = stage.picture();
    EXPECT_FALSE(isActive());
    playTo(stage, 1.2);
    // The movie has stopped at 0.9 but goes on showing its last picture. A full redraw, 0.2 s
    // later, must give the same pixels.
    EXPECT_EQ(maxDifference(stage.redraw(), last), 0);
}

// A movie tells once that it becomes active and once that it stops, also while its media are not there yet,
// or never come.
TEST_F(Media, AMovieSaysOnceThatItIsActiveAndOnceThatItStops)
{
    for (const char* url : {"od:3", "nothere.mp4"}) {
        Stage stage(makeClip());
        stage.replaceScene(UT_format(R"(Group { children [ Shape { geometry Bitmap { } appearance Appearance {
            texture DEF V MovieTexture { url "%s" startTime 0.2 stopTime 0.6 } } } ] })",
                                     url));
        std::vector<bool> told;
        SG_SFBool& isActive = stage.field<SG_SFBool>("V.isActive");
        // The watcher is set before the startTime of 0.2, so it sees the start as well as the
        // stop. A repeated report of the same value would make the list longer and fail, even
        // though the field's final value is right.
        const FieldWatcher watcher(isActive, [&] { told.push_back(isActive.getValue()); });
        playTo(stage, 1.0);
        EXPECT_EQ(told, (std::vector<bool>{true, false})) << url;
    }
}

TEST_F(Media, WhatCannotBeOpenedIsSaidOnceWithItsUrlAndWhy)
{
    const std::string broken = m_folder.write("broken.jpg", "not a picture");
    const std::string garbage = m_folder.write("garbage.png", "not a picture either");
    Stage stage(UT_format(R"(Group { children [
        Shape { appearance Appearance { texture ImageTexture { url "missing.png" } } geometry Rectangle {} }
        Shape { appearance Appearance { texture DEF B ImageTexture { url "%s" } } geometry Rectangle {} }
        Shape { appearance Appearance { texture ImageTexture { url "%s" } } geometry Rectangle {} }
        Shape { appearance Appearance { texture MovieTexture { url "nothere.mp4" } } geometry Rectangle {} }
        Inline { url [ "nothere.wrl" "%s" ] }
    ] })",
                          broken.c_str(), garbage.c_str(), broken.c_str()));
    // Ten frames give a node that retries its URL the chance to log the failure again, which the
    // counts of 1 below would catch.
    for (int frame = 0; frame < 10; ++frame)
        stage.next();
    // One broken file is used both as an image and as an inline scene, and each user must give its
    // own reason: it cannot be decoded, or it holds no scene.
    for (const std::string& line :
         {std::string(R"(ImageTexture at scene line 3: "missing.png" cannot be opened: file not found)"),
          "ImageTexture B: \"" + broken + "\" cannot be decoded: ",
          "ImageTexture at scene line 5: \"" + garbage + "\" cannot be opened: ",
          std::string(R"(MovieTexture at scene line 6: "nothere.mp4" cannot be opened: file not found)"),
          std::string(R"(Inline at scene line 7: "nothere.wrl" cannot be opened: file not found)"),
          "Inline at scene line 7: \"" + broken + "\" holds no scene ("})
        EXPECT_EQ(m_log.count("[error:media] " + line), 1U) << line << "\n" << m_log.text();
}

TEST_F(Media, ASharedMovieOutlivesItsFirstPlace)
{
    Stage stage(makeClip());
    // The movie is defined inside a Switch that names no choice and so shows nothing, and it is
    // visible through the USE in the second shape. Destroying the Switch takes away the place of
    // definition, but the shape still holds the texture.
    stage.replaceScene("Group { children [ DEF S Switch { choice " + kVideo + R"(}
        Shape { appearance Appearance { texture USE V } geometry Bitmap { } } MediaSensor { url "od:3" } ] })");
    playTo(stage, 0.22);
    EXPECT_GT(psnr(stage.picture(), reference(5)), 40);
    stage.node("S").destroy();
    playTo(stage, 0.42);
    EXPECT_GT(psnr(stage.picture(), reference(10)), 40);
}

TEST_F(Media, AMatteKeepsUpWithAVideoOnAnyOfItsSurfaces)
{
    const Stage::File clip = makeClip();
    // A matte that cannot be computed shows its last source.
    for (const char* fields : {R"(operation "SCALE" parameter [ 1 1 1 1 ] surfaceA)", "alphaSurface"}) {
        Stage stage(clip);
        stage.replaceScene(
            UT_format(R"(Group { children [ MediaSensor { url "od:3" } Shape { appearance Appearance {
            material Material2D { filled TRUE } texture MatteTexture { %s MovieTexture { url "od:3" } } }
            geometry Rectangle { size 320 240 } } ] })",
                      fields));
        playTo(stage, 0.42);
        // The crop takes two pixels off each side, 320 - 4 by 240 - 4, so that the edges of the
        // rectangle do not count.
        EXPECT_GT(psnr(stage.picture().crop(2, 2, 316, 236), reference(10).crop(2, 2, 316, 236)), 40)
            << fields;
    }
}

TEST_F(Media, AnOutputMayDeleteItsOwnNodeInTheMiddleOfAFrame)
{
    const Stage::File clip = makeClip();
    for (const char* output :
         {"V.isActive", "V.duration_changed", "A.isActive", "M.isActive", "M.mediaCurrentTime"}) {
        for (const bool wholeScene : {false, true}) {
            SCOPED_TRACE(output);
            Stage stage(clip);
            stage.replaceScene("DEF G Group { children [ " + kVideo
                               + R"(Sound2D { source DEF A AudioClip { url "od:4" } }
                DEF M MediaSensor { url [ "od:3" "od:4" ] } ] })");
            // An output is written as a node name of one letter, a dot and the field: for
            // "V.isActive" the first character finds the node and the text from the third on,
            // output + 2, names the field.
            SG_Node& sender = stage.node(std::string_view(output, 1));
            bool sent = false;
            const FieldWatcher watcher(*sender.getFieldByName(output + 2), [&] {
                // The exchange lets the deletion happen once. Some outputs are sent on every
                // frame, and a deletion may itself change an output, so without it the callback
                // could use the sender after it is gone.
                if (!std::exchange(sent, true))
                    wholeScene ? stage.graph().setRootNode(nullptr) : sender.destroy();
            });
            playTo(stage, 0.2);
            EXPECT_TRUE(sent);
        }
    }
}

TEST_F(Media, AChangeMadeWhileDrawingShowsInTheNextFrame)
{
    Stage stage(makeClip());
    stage.replaceScene(R"(Group { children [ DEF M MediaSensor { url "od:3" } DEF T Transform2D { children )"
                       + filledShape("1 0 0", "Rectangle { size 10 10 }") + "} ] }");
    // The callback moves the square by 100 pixels for each second of media time, while the frame
    // that reports the time is being drawn. At 0.25 it sets 25, at 0.5 it sets 50, and the frame
    // at 0.75 is drawn with that 50.
    const FieldWatcher watcher(stage.field<SG_SFTime>("M.mediaCurrentTime"), [&] {
        stage.field<SG_SFVec2f>("T.translation")
            .setValue(100 * stage.field<SG_SFTime>("M.mediaCurrentTime").getValue(), 0);
    });
    stage.at(0.25);
    stage.at(0.5);
    EXPECT_TRUE(stage.field<SG_SFBool>("M.isActive").getValue());
    // The square's centre is then at 160 + 50 = 210. Column 185, which is 160 + 25, is where it
    // stood a frame earlier and must be empty again.
    EXPECT_EQ(stage.at(0.75).at(210, 120), 0xFF0000u);
    EXPECT_EQ(stage.picture().at(185, 120), 0u);
}

TEST_F(Media, OneControlAtATimeMutesItsMedia)
{
    Stage stage(makeClip());
    stage.replaceScene("Group { children [ " + kVideo
                       + R"(DEF A MediaControl { url "od:3" } DEF B MediaControl { url "od:3" }
        DEF C MediaControl { url "od:3" enabled FALSE preRoll TRUE } ] })");
    // A and B both start enabled on the same object, and the later one wins, which turns A's own
    // field to FALSE. C begins disabled, so it takes nothing from B until B is gone and C is
    // switched on.
    EXPECT_FALSE(stage.field<SG_SFBool>("A.enabled").getValue());
    EXPECT_TRUE(stage.field<SG_SFBool>("B.enabled").getValue());
    stage.node("B").destroy();
    stage.field<SG_SFBool>("C.enabled").setValue(true);
    EXPECT_TRUE(stage.field<SG_SFBool>("C.enabled").getValue());

    playTo(stage, 0.22);
    EXPECT_TRUE(stage.field<SG_SFBool>("C.isPreRolled").getValue());
    stage.field<SG_SFBool>("C.mute").setValue(true);
    playTo(stage, 0.42);
    // While muted the video stays at picture 5, the one shown when the mute was set, even in a
    // full redraw. Its time runs on meanwhile, so after the mute ends 0.62 shows picture 15 and
    // not one that continues from 5.
    EXPECT_GT(psnr(stage.redraw(), reference(5)), 40);
    stage.field<SG_SFBool>("C.mute").setValue(false);
    playTo(stage, 0.62);
    EXPECT_GT(psnr(stage.picture(), reference(15)), 40);
}

TEST_F(Media, AKeyCutsItsColourOutOfAVideo)
{
    Stage stage(makeClip("color=c=lime:s=320x240"));
    stage.replaceScene(
        R"(Group { children [ Background2D { backColor 0 0 1 } Shape { geometry Bitmap { } appearance Appearance {
        material DEF K MaterialKey { keyColor 0 1 0 lowThreshold 0.1 highThreshold 0.1 } texture MovieTexture { url "od:3" } } } ] })");
    playTo(stage, 0.1);
    EXPECT_EQ(stage.picture().at(100, 100), 0x0000FFu);
    stage.node("K").destroy();
    playTo(stage, 0.2);
    // Shifting right by 8 and masking leaves the green byte of 0xRRGGBB, which is high once the
    // lime video is visible again.
    EXPECT_GT(stage.picture().at(100, 100) >> 8 & 0xFF, 240u);
}

TEST(ColorKey, RampsBetweenItsThresholds)
{
    const auto alphas = [](const AV_ColorKey& key) {
        // The key colour is 0x102030, and the texels differ from it in blue alone, by 0, 10, 20
        // and 207. apply() works in place and may change the alpha byte but not the colour; the
        // lambda then keeps just the alphas.
        std::vector<uint32_t> texels = {0xFF102030, 0xFF10203A, 0xFF102044, 0xFF1020FF};
        key.apply(texels);
        EXPECT_EQ(texels[1] & 0xFFFFFF, 0x10203Au);
        for (uint32_t& texel : texels)
            texel >>= 24;
        return texels;
    };
    using testing::ElementsAre;
    // The fourth argument limits how opaque a texel far from the key can get: 255 - 55 = 200 here,
    // and 0 and 255 in the cases below. The exact key colour is fully transparent in each case,
    // and the texels between show the ramp.
    EXPECT_THAT(alphas({0x10, 0x20, 0x30, 55, 1000, 5000}), ElementsAre(0, 50, 150, 200));
    EXPECT_THAT(alphas({0x10, 0x20, 0x30, 255, 0, 0}), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(alphas({0x10, 0x20, 0x30, 0, 2500, 2600}), ElementsAre(0, 50, 255, 255));
}

TEST_F(Media, ABackgroundShowsItsImageWhenThatArrives)
{
    const std::string image = m_folder.path("red.jpg");
    ffmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 " + image);
    Stage stage(R"(DEF B Background2D { backColor 0 0 1 url [ "missing.jpg" "file:)" + image + R"(" ] })");
    EXPECT_TRUE(stage.runUntil([&] { return stage.picture().at(100, 100) > 0xF00000; }));
    EXPECT_TRUE(m_log.contains("the new image B has size 32x32 and trs=0"));
    // Without the second URL just the missing file is left. The back colour must then show in each
    // of the next ten frames, with no trace of the old image.
    stage.field<SG_MFString>("B.url").removeElement(1);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ(stage.next().at(100, 100), 0x0000FFu) << frame;
    // Once every URL has failed, a new one is still fetched.
    stage.field<SG_MFString>("B.url").setString(0, "file:" + image);
    EXPECT_TRUE(stage.runUntil([&] { return stage.picture().at(100, 100) > 0xF00000; }));
}

TEST_F(Media, SoundFollowsVolumePlaceAndTime)
{
    Stage stage(makeClip());
    stage.replaceScene(R"(Group { children [ DEF FIRST Sound2D { intensity 0.8 location 0.5 0
            source DEF A AudioClip { url [ "od:3" "od:9" "od:4" ] startTime 0.2 stopTime 1 } }
        DEF SECOND Sound2D { intensity 0.8 spatialize FALSE source USE A } MediaSensor { url "od:4" } ] })");
    playTo(stage, 0.15);
    EXPECT_TRUE(stage.sound.channels.empty());
    playTo(stage, 0.3);
    ASSERT_EQ(stage.sound.channels.size(), 1u);
    // A url that opens and is passed over is named, as that of a texture is.
    EXPECT_EQ(
        m_log.count(R"([error:media] AudioClip A: "od:3" is a video or picture stream, not a sound stream)"),
        1u)
        << m_log.text();
    // A location of 0.5 is halfway from the centre, whose pan is 0.5, to the side whose pan is 1,
    // which gives 0.75.
    EXPECT_FLOAT_EQ(stage.sound.channels.front().pan, 0.75f);
    stage.volume(0.5f);
    // The channel's volume is the node's intensity times the stage's volume: 0.8 * 0.5 = 0.4, and
    // 0.2 * 0.5 = 0.1 after the change below, although FIRST stays at 0.8.
    EXPECT_FLOAT_EQ(stage.sound.channels.front().volume, 0.4f);
    stage.field<SG_SFFloat>("SECOND.intensity").setValue(0.2f);
    EXPECT_FLOAT_EQ(stage.sound.channels.front().volume, 0.1f);

    stage.node("FIRST").destroy();
    // Destroying one of the two users closes the channel at once. The clip is still in use by
    // SECOND, so a later frame opens a channel again.
    EXPECT_TRUE(stage.sound.channels.empty());
    playTo(stage, 0.9);
    ASSERT_EQ(stage.sound.channels.size(), 1u);
    EXPECT_TRUE(stage.sound.channels.front().playing);
    // The stop is already in effect at the stopTime itself, not a frame later.
    stage.at(1);
    EXPECT_FALSE(stage.sound.channels.front().playing);
    EXPECT_FALSE(stage.field<SG_SFBool>("A.isActive").getValue());

    // Index 2 is the sound stream, the only URL that could play. The two left are a video and a
    // missing object, and they are the "2 tried" of the message.
    stage.field<SG_MFString>("A.url").removeElement(2);
    playTo(stage, 1.1);
    EXPECT_TRUE(stage.sound.channels.empty());
    EXPECT_EQ(m_log.count("plays nothing: none of its urls could be opened (2 tried)"), 1u);
}

TEST_F(Media, ABufferFollowsTheMediaOfItsChild)
{
    Stage stage(makeClip());
    stage.replaceScene(
        R"(Group { children [ Sound2D { source AudioBuffer { length 11 } } MediaSensor { url "od:4" }
        Sound2D { source DEF B AudioBuffer { length 1.5 startTime 5 children DEF A AudioSource { url "od:4" } } } ] })");
    EXPECT_EQ(m_log.count("Audio buffering should be between 0 and 10 seconds"), 1u);
    stage.next();
    ASSERT_EQ(stage.sound.channels.size(), 1u);
    EXPECT_TRUE(stage.sound.channels.front().buffered);
    EXPECT_EQ(stage.sound.channels.front().length, 1.5f);
    // B starts at 5 s, but its buffer is already being filled in the first frame. The changes of
    // stopTime and startTime below act on the channel immediately, with no frame in between.
    EXPECT_FALSE(stage.sound.channels.front().samples.empty());
    stage.field<SG_SFTime>("B.stopTime").setValue(0);
    EXPECT_FALSE(stage.sound.channels.front().playing);
    stage.field<SG_SFTime>("B.startTime").setValue(0);
    EXPECT_TRUE(stage.sound.channels.front().playing);

    // Writing the URL counts as a change even though the text is the same: the channel closes at
    // once, and the next frame opens a new one.
    stage.field<SG_MFString>("A.url").setString(0, "od:4");
    EXPECT_TRUE(stage.sound.channels.empty());
    stage.next();
    EXPECT_EQ(stage.sound.channels.size(), 1u);
    stage.node("A").destroy();
    stage.next();
    EXPECT_TRUE(stage.sound.channels.empty());
}

/// A movie on a clock of its own, as a MovieTexture meets one that its scene names: a movie description of a
/// text scene and of ffmpeg's video of a clip, which is object 5.
class OwnClock : public Media {
protected:
    using Changes = std::vector<std::pair<double, bool>>;

    /// The two isActive outputs as they stood at the first frame and every change of them since, the media
    /// times that the sensor reported, and the scene times at which the media time of each loop was 0.
    struct Timeline {
        Changes movie;
        Changes sensor;
        std::vector<double> media;
        std::vector<double> loops;

        /// How long after the first each loop began.
        [[nodiscard]] std::vector<double> loopStarts() const
        {
            std::vector<double> starts;
            // Measured from the first loop, because that need not be at 0. Under a control that
            // starts the media at 1 s, media time 0 would lie at scene time -1, and only the
            // distances between loops matter.
            for (const double loop : loops)
                starts.push_back(loop - loops.front());
            return starts;
        }
    };

    /// ffmpeg's picture at the media time that the sensor reported last.
    [[nodiscard]] Picture pictureOfLastTime(const Timeline& timeline) const
    {
        // Dividing by 0.04 can come out just below a whole number, and floor would then give the
        // picture before. The small addition prevents that: 3.96 s is picture 99. At least one
        // media time must have been recorded.
        return reference(static_cast<int>(std::floor(timeline.media.back() / 0.04 + 1e-6)));
    }

    /// The movie and a sensor on it, after the other nodes.
    Stage::File makeMovie(bool loop, const std::string& nodes = "", double startTime = 0)
    {
        writeVideo();
        m_folder.write(
            "scene.wrl",
            UT_format(R"(BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 }
            Group { children [ %s
                Shape { appearance Appearance {
                    texture DEF V MovieTexture { url "od:5" loop %s startTime %g } } geometry Bitmap { } }
                DEF M MediaSensor { url "od:5" } ] })",
                      nodes.c_str(), loop ? "TRUE" : "FALSE", startTime));
        // Object 5, which the scene's "od:5" names, points to stream 3, the video. Track 2 with
        // the scene depends on track 1, while the video depends on neither. The 30 s of the
        // presentation are longer than any test plays, so what ends is the movie's own media.
        return {m_folder.write("movie.mtx", R"(<mp4movie duration="30000" timescale="1000">
            <initialobjectdescriptor id="1"> <ESDescriptor id="1"/> <ESDescriptor id="2"/> </initialobjectdescriptor>
            <track id="1"> <media type="odsm"/> <ObjectDescriptor id="5"> <ESDescriptor id="3"/> </ObjectDescriptor> </track>
            <track id="2" dependsOn="1"> <media src="scene.wrl"/> </track>
            <track id="3"> <media src="video.mmf"/> </track> </mp4movie>)")};
    }

    /// Draws a frame every `step` seconds up to `until`, after the one at 0 that the stage has drawn, as
    /// lumisto-play --step does.
    static Timeline follow(Stage& stage, double step, double until)
    {
        Timeline timeline;
        double now = 0;
        // Notes the present value first, then every change, with the scene time held in now. The
        // watchers capture now by reference, so it has to be advanced before the frame is drawn.
        const auto watch = [&](const char* name, Changes& changes) {
            SG_SFBool& field = stage.field<SG_SFBool>(name);
            changes.emplace_back(now, field.getValue());
            return std::make_unique<FieldWatcher>(field,
                                                  [&] { changes.emplace_back(now, field.getValue()); });
        };
        const auto movie = watch("V.isActive", timeline.movie);
        const auto sensor = watch("M.isActive", timeline.sensor);
        SG_SFTime& time = stage.field<SG_SFTime>("M.mediaCurrentTime");
        const auto report = [&] {
            // A media time smaller than the last one means that a new loop has begun. Subtracting
            // it from the scene time gives the moment at which the loop's time was 0, even if no
            // frame fell there: 0.25 reported at 4.25 gives 4.0.
            if (timeline.media.empty() || time.getValue() < timeline.media.back())
                timeline.loops.push_back(now - time.getValue());
            timeline.media.push_back(time.getValue());
        };
        // If the sensor is active by the first frame, it has already reported a time before the
        // watcher below exists, so that one is recorded by hand.
        if (timeline.sensor.front().second)
            report();
        const FieldWatcher media(time, report);
        // The time is a product and not a running sum, so errors do not build up over the frames.
        // The 1e-9 makes sure that a frame meant to fall exactly on the end is still drawn.
        for (int frame = 1; (now = frame * step) < until + 1e-9; ++frame)
            stage.at(now);
        return timeline;
    }

private:
    /// Four seconds of pictures, each an access unit of its own, with the headers before the first as the
    /// decoder's configuration.
    void writeVideo()
    {
        m_path = m_folder.path("clip.m4v");
        ffmpeg("-f lavfi -i testsrc2=s=320x240:r=25:d=4 -c:v mpeg4 -q:v 2 -f m4v " + m_path);
        const Bytes stream = readFile(m_path);
        constexpr std::array<uint8_t, 4> kPictureStart{0, 0, 1, 0xB6};
        std::vector<size_t> starts;
        // Collects the offset of each picture's start code. Stepping on by one byte after a match
        // keeps the search from finding the same one again.
        for (auto at = stream.begin();
             (at = std::search(at, stream.end(), kPictureStart.begin(), kPictureStart.end())) != stream.end();
             ++at)
            starts.push_back(static_cast<size_t>(at - stream.begin()));
        ASSERT_EQ(starts.size(), 100u);
        // The end of the stream serves as the start of a picture after the last, so that each unit
        // is the span between two neighbouring offsets.
        starts.push_back(stream.size());
        std::vector<Unit> units;
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            const auto milliseconds = static_cast<int64_t>(i * 40);
            // The two top bits of the byte after the four-byte start code give the picture's
            // coding type, and 0 means that it is coded without reference to others.
            const bool intra = stream[starts[i] + 4] >> 6 == 0;
            units.push_back({milliseconds, milliseconds, intra,
                             Bytes(stream.begin() + starts[i], stream.begin() + starts[i + 1])});
        }
        m_folder.write("video.mmf", makeMMF(1000, Bytes(stream.begin(), stream.begin() + starts[0]), units));
    }
};

// The media begins with the movie, and the end of its stream is seen at the first step after its last
// picture.
TEST_F(OwnClock, AMovieThatDoesNotLoopEndsWithItsMedia)
{
    const Stage::File file = makeMovie(false);
    // Pictures end at 3.96 + 0.04 = 4.0. Steps of 0.04 meet the end at 4.0, having last reported
    // 3.96; steps of 0.25 still report 4.0 and see the end one step later, at 4.25. The times are
    // compared exactly, so they rely on follow() multiplying and not adding.
    for (const auto& [step, end] : {std::pair(0.04, 4.0), {0.25, 4.25}}) {
        Stage stage(file);
        const Timeline timeline = follow(stage, step, 6);
        EXPECT_EQ(timeline.movie, (Changes{{0, true}, {end, false}})) << step;
        EXPECT_EQ(timeline.sensor, (Changes{{0, true}, {end, false}})) << step;
        EXPECT_EQ(timeline.loops.size(), 1u) << step;
        ASSERT_FALSE(timeline.media.empty());
        EXPECT_NEAR(timeline.media.back(), step == 0.04 ? 3.96 : 4.0, 1e-9) << step;
        EXPECT_GT(psnr(stage.picture(), reference(99)), 40) << "the last picture stays, " << step;
    }
}

TEST_F(OwnClock, ALoopingMovieKeepsToThePeriodOfItsMedia)
{
    const Stage::File file = makeMovie(true);
    for (const double step : {0.04, 0.25}) {
        Stage stage(file);
        const Timeline timeline = follow(stage, step, 10);
        EXPECT_EQ(timeline.movie, (Changes{{0, true}})) << step;
        EXPECT_EQ(timeline.sensor, (Changes{{0, true}})) << "no stop at a wrap, " << step;
        // Whatever the step, each loop must begin a whole 4 s after the last. A wrap counted from
        // the frame that noticed it would drift with the step's length.
        EXPECT_THAT(timeline.loopStarts(), testing::Pointwise(testing::DoubleNear(1e-6), {0.0, 4.0, 8.0}))
            << step;
        keepPicture("looped", stage.picture());
        EXPECT_GT(psnr(stage.picture(), pictureOfLastTime(timeline)), 40) << step;
    }
}

// A channel reads ahead of what is heard: a looping sound is one time line to it, each loop read on from the
// end of the last as soon as that has been read, with times that run on from there, so that the channel
// plays the loops back to back as it plays one sound. Begun once the media time had reached the end, the
// next loop came as late as the channel reads ahead; begun when its end was read, with a clock that stepped
// back, it cut the end of each loop by as much.
TEST_F(OwnClock, ALoopingSoundPlaysToItsEndBeforeItBeginsAgain)
{
    const std::string adts = m_folder.path("sound.aac");
    ffmpeg("-f lavfi -i sine=f=1000:r=44100:d=2 -ac 2 -c:a aac -f adts " + adts);
    const Bytes stream = readFile(adts);
    ASSERT_GT(stream.size(), 7u);
    // The AudioSpecificConfig that the first ADTS header describes.
    const int profile = (stream[2] >> 6) + 1, rateIndex = stream[2] >> 2 & 15,
              channels = (stream[2] & 1) << 2 | stream[3] >> 6;
    const Bytes config{static_cast<uint8_t>(profile << 3 | rateIndex >> 1),
                       static_cast<uint8_t>((rateIndex & 1) << 7 | channels << 3)};
    std::vector<Unit> units;
    for (size_t at = 0; at + 7 <= stream.size();) {
        // The frame length is a number of 13 bits across three bytes and counts the header too. So
        // the sound data begin 7 bytes in, and the next header follows length bytes after this
        // one.
        const size_t length =
            static_cast<size_t>((stream[at + 3] & 3) << 11 | stream[at + 4] << 3 | stream[at + 5] >> 5);
        // An AAC block holds 1024 samples per channel, and the track counts in samples at 44100 a
        // second, so block n begins at n * 1024.
        const auto time = static_cast<int64_t>(units.size() * 1024);
        units.push_back({time, time, true,
                         Bytes(stream.begin() + static_cast<ptrdiff_t>(at + 7),
                               stream.begin() + static_cast<ptrdiff_t>(at + length))});
        at += length;
    }
    // The stream consists of whole blocks, so it cannot end at exactly 2 s. The loop length has to
    // be worked out from their number.
    const double streamEnd = static_cast<double>(units.size() * 1024) / 44100;
    m_folder.write("sound.mmf", makeAACMMF(44100, config, units));
    m_folder.write("scene.wrl", R"(BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 }
        Sound2D { source AudioClip { url "od:5" loop TRUE } })");

    // The media end with their last block, or before it where the track is given a shorter duration: the
    // samples past that end are not heard, and the next loop begins there.
    constexpr double kReadAhead = 0.4;
    const struct {
        const char* duration;
        double end;
    } cases[] = {{"", streamEnd}, {R"(duration="1500")", 1.5}};
    for (const auto& [duration, end] : cases) {
        Stage stage(
            Stage::File{m_folder.write("movie.mtx", UT_format(R"(<mp4movie duration="30000" timescale="1000">
            <initialobjectdescriptor id="1"> <ESDescriptor id="1"/> <ESDescriptor id="2"/> </initialobjectdescriptor>
            <track id="1"> <media type="odsm"/> <ObjectDescriptor id="5"> <ESDescriptor id="3"/> </ObjectDescriptor> </track>
            <track id="2" dependsOn="1"> <media src="scene.wrl"/> </track>
            <track id="3" %s> <media src="sound.mmf"/> </track> </mp4movie>)",
                                                              duration))});
        ASSERT_EQ(stage.sound.channels.size(), 1u);
        TestChannel& channel = stage.sound.channels.front();
        channel.readAhead = kReadAhead;
        // Two and a half loops hold two new beginnings. The third is half a loop away at the end,
        // at least 0.75 s, which is more than the channel reads ahead, so it must not turn up.
        playTo(stage, 2.5 * end);

        // Each block follows the one before, but for the first of a loop, which begins where the last loop
        // ended, after its block that reaches the end, and is read before that end is due.
        std::vector<double> loops;
        const double blockSeconds = channel.format.blockDuration();
        for (size_t read = 1; read < channel.reads.size(); ++read) {
            const auto [time, stamp] = channel.reads[read];
            const double follows = channel.reads[read - 1].second + blockSeconds;
            const double loopStart = static_cast<double>(loops.size() + 1) * end;
            // The block before ends short of the loop's end, so this one has to continue it
            // without a gap. Otherwise the old loop is covered and this block must be the first of
            // the next, stamped with the loop's start and not with the time at which the last
            // block ran out.
            if (follows < loopStart - 1e-6) {
                EXPECT_NEAR(stamp, follows, 1e-6) << read << ", " << end;
                continue;
            }
            loops.push_back(time);
            EXPECT_NEAR(stamp, loopStart, 1e-6) << read << ", " << end;
            EXPECT_LT(time, loopStart) << "read no sooner than it was due, " << read << ", " << end;
        }
        EXPECT_EQ(loops.size(), 2u) << testing::PrintToString(loops) << " against media of " << end << " s";
        // No block begins past the end of its loop, and the one that runs over it is silent from there.
        const size_t blockSamples = channel.format.blockBytes() / 2;
        for (size_t read = 0; read < channel.reads.size(); ++read) {
            const double stamp = channel.reads[read].second;
            // The end of the loop in which the block lies. The 1e-9 counts a block stamped exactly
            // at a loop's start to the new loop, even if the division falls just short.
            const double loopEnd = (std::floor(stamp / end + 1e-9) + 1) * end;
            ASSERT_LT(stamp, loopEnd - 1e-6) << read;
            // Works out how many samples of the block come before the loop's end. With an end of
            // 1.5 s and blocks of 1024, block 64 begins at sample 65536 of each channel and the
            // end is at 66150: 614 are heard, and the other 410 must be zero.
            const auto heard = static_cast<size_t>(std::lround((loopEnd - stamp) * channel.format.rate))
                               * static_cast<size_t>(channel.format.channels);
            const auto block = channel.samples.begin() + static_cast<ptrdiff_t>(read * blockSamples);
            if (heard < blockSamples) {
                EXPECT_TRUE(std::all_of(block + static_cast<ptrdiff_t>(heard),
                                        block + static_cast<ptrdiff_t>(blockSamples),
                                        [](int16_t sample) { return sample == 0; }))
                    << "the block at " << stamp << " s runs on past " << loopEnd << " s";
            }
        }
    }
}

TEST_F(OwnClock, AMediaControlPlaysItsRange)
{
    for (const bool loop : {false, true}) {
        Stage stage(makeMovie(loop, R"(MediaControl { url "od:5" mediaStartTime 1 mediaStopTime 3 })"));
        const Timeline timeline = follow(stage, 0.04, 7);
        ASSERT_FALSE(timeline.media.empty());
        EXPECT_NEAR(*std::ranges::min_element(timeline.media), 1, 1e-6) << loop;
        EXPECT_NEAR(*std::ranges::max_element(timeline.media), 3, 1e-6) << loop;
        // The range lasts 2 s, so without a loop the media time reaches 3 at scene time 2.0 and
        // the sensor goes off one step later, at 2.04. With a loop it never goes off, and new
        // loops begin every 2 s instead of every 4.
        EXPECT_EQ(timeline.sensor, (loop ? Changes{{0, true}} : Changes{{0, true}, {2.04, false}})) << loop;
        EXPECT_THAT(timeline.loopStarts(),
                    testing::Pointwise(testing::DoubleNear(1e-6),
                                       loop ? std::vector{0.0, 2.0, 4.0, 6.0} : std::vector{0.0}))
            << loop;
        EXPECT_GT(psnr(stage.picture(), pictureOfLastTime(timeline)), 40) << loop;
    }
}

// Stepping through the scene, each picture is ffmpeg's at the movie's time, from the frame at its startTime
// on; before that, nothing of it shows.
TEST_F(OwnClock, EachPictureIsTheOneDueAtItsTime)
{
    for (const double startTime : {0.0, 0.48}) {
        Stage stage(makeMovie(false, "", startTime));
        const std::vector<Picture> pictures = decodePictures("-i " + m_path, 320, 240);
        // For the later start this is the scene without the movie, the picture expected until
        // 0.48. With a start at 0 it is never compared, since the first step is already past the
        // start.
        const Picture empty = stage.picture();
        for (int frame = 1; frame <= 40; ++frame) {
            const double now = frame * 0.04;
            const Picture picture = stage.at(now);
            if (now < startTime - 1e-9) {
                EXPECT_EQ(maxDifference(picture, empty), 0) << startTime << " at " << now;
                continue;
            }
            // The quotient is a whole number but for rounding errors, hence lround. With a start
            // at 0.48, frame 12 shows picture 0 and frame 40, at 1.6 s, picture 28.
            const int due = static_cast<int>(std::lround((now - startTime) / 0.04));
            if (frame == 20)
                keepPicture(UT_format("due-%d", due), picture);
            EXPECT_GT(psnr(picture, pictures.at(static_cast<size_t>(due))), 40) << startTime << " at " << now;
        }
    }
}

} // namespace
