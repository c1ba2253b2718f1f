/*
 * Plays one text scene and one generated clip in several output modes and requires the last frame
 * to equal, pixel for pixel, the one that SDL mode gives. One path runs the command-line player as
 * a child process and takes the frame from its dump; the other drives the client interface inside
 * the test process, where display capabilities and failures can be set beforehand. Clip, scene and
 * dump lie in the fixture's temporary folder.
 */
#include "general/os/OS_Clock.h"
#include "lumisto/client.h"
#include "platform/PL_Failures.h"
#include "platform/display/PL_DirectDraw.h"
#include "platform/display/PL_QuickDraw.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The scene text and the ffmpeg call in makeClip repeat these numbers, so they must change
// together.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

constexpr const char* kTextScene =
    R"(BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 }
OrderedGroup { children [ Shape {
    appearance Appearance { material Material2D { emissiveColor 1 1 0 filled TRUE } }
    geometry Text { string "Lumisto" fontStyle FontStyle { size 30 } }
} ] })";

class Modes : public testing::Test {
protected:
    // The profile and the planned failures outlive a test, so overlay flags or unused failures
    // would otherwise reach the next one.
    ~Modes() override
    {
        PL_clearFailures();
        PL_displayProfile() = {};
    }

    /// The fifth frame in the window of lumisto-play.
    Picture play(const std::string& source, int mode)
    {
        const std::string file = folder.path("frames");
        const CommandResult result =
            runCommand(buildPath("bin/lumisto-play") + " --headless --step 0.04 --until 0.2 --mode "
                       + std::to_string(mode) + " --frames " + file + " " + source + " 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << result.output;

        Picture picture(kWidth, kHeight);
        const Bytes frames = readFile(file);
        // A frame takes 320 * 240 * 4 = 307200 bytes, and the last that many in the dump are the
        // newest frame.
        const size_t size = picture.pixels.size() * 4;
        if (frames.size() >= size)
            std::memcpy(picture.pixels.data(), &frames[frames.size() - size], size);
        return picture;
    }

    /// The same from a player in this process, whose devices the test can set up.
    static Picture host(const std::string& source, uint32_t mode, int width, int height)
    {
        OS_ManualClock clock;
        PL_Window window(width, height);
        PL_setPort(&window);
        CL_HostBlock player{.version = CL_INTERFACE_VERSION, .mode = mode};
        EXPECT_EQ(CL_Client_Setup(&player), kOk);
        EXPECT_EQ(player.create(&player), kOk);
        EXPECT_EQ(player.open(&player, source.c_str()), kOk);
        EXPECT_EQ(player.setWindowSize(&player, width, height), kOk);
        EXPECT_EQ(player.init(&player, 0, 0, &window), kOk);
        EXPECT_EQ(player.play(&player, 0.0), kOk);
        // Media times run from 0 to 0.16 s, so at 25 frames a second the last one shows the fifth
        // picture.
        for (int frame = 0; frame < 5; ++frame) {
            clock.advance(40);
            EXPECT_EQ(player.idle(&player, frame * 0.04, nullptr), kOk);
        }
        EXPECT_EQ(player.destroy(&player), kOk);
        const auto* pixels = reinterpret_cast<const uint32_t*>(window.getPixels().data);
        return {width, height, {pixels, static_cast<size_t>(width * height)}};
    }

    std::string makeClip() const
    {
        const std::string clip = folder.path("clip.mp4");
        ffmpeg("-f lavfi -i testsrc=s=320x240:r=25:d=1 -c:v mpeg4 -q:v 2 -skip_iods 0 " + clip);
        return clip;
    }

    TempDir folder;
};

TEST_F(Modes, AllShowWhatSDLShows)
{
    const std::string clip = makeClip();
    const std::string scene = folder.write("scene.wrl", kTextScene);
    const Picture video = play(clip, kModeSDL);
    const Picture text = play(scene, kModeSDL);
    // A blank reference would agree with a mode that draws nothing, so some pixel must differ from
    // 0.
    ASSERT_LT(text.count(0), text.pixels.size());

    for (const int mode : {0, 1, 2, 4}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(maxDifference(play(scene, mode), text), 0);
        EXPECT_EQ(maxDifference(play(clip, mode), video), 0);
    }
}

// Ordinary frames never reach an overlay, so a picture there has come by the direct blit.
TEST_F(Modes, VideoBypassesOnlyAFrameOfItsOwnSize)
{
    // This changes the test's own process, so host() sees overlays while play(), which runs a
    // child process, does not.
    PL_displayProfile().driver.flags |= PL_DDCaps::kOverlay | PL_DDCaps::kOverlayStretch;
    const std::string clip = makeClip();
    const Picture video = play(clip, kModeSDL);
    const LogCapture log;

    EXPECT_EQ(maxDifference(host(clip, kModeDirectDraw, kWidth, kHeight), video), 0);
    EXPECT_EQ(log.count("overlay created"), 1u);

    // The clip is centred unscaled: (320 - 200) / 2 = 60 and (240 - 100) / 2 = 70. The log covers
    // both runs, so a count still at 1 means that this one made no overlay.
    EXPECT_EQ(maxDifference(host(clip, kModeDirectDraw, 200, 100), video.crop(60, 70, 200, 100)), 0);
    EXPECT_EQ(log.count("overlay created"), 1u);
}

TEST_F(Modes, QuickDrawFallsBackToSecureWithoutDirectDraw)
{
    const std::string scene = folder.write("scene.wrl", kTextScene);
    const LogCapture log;
    PL_failNext("DirectDrawCreate", 100);
    EXPECT_EQ(maxDifference(host(scene, kModeQuickDraw, kWidth, kHeight), play(scene, kModeSDL)), 0);
    // One message over five frames means that the failing way is not tried again at each flush.
    EXPECT_EQ(log.count("ERROR during flush! (fastMode=1)"), 1u);
}

} // namespace
