#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>

using testing::EndsWith;
using testing::HasSubstr;

namespace {

class Host : public testing::Test {
protected:
    std::string makeClip(int seconds, const std::string& options = "-skip_iods 0")
    {
        ffmpeg(UT_format("-f lavfi -i testsrc2=s=320x240:r=25:d=%d -f lavfi -i sine=f=1000:r=44100:d=%d -ac "
                         "2 -c:v mpeg4 -q:v 2 -c:a aac ",
                         seconds, seconds)
               + options + " " + m_clip);
        return m_clip;
    }

    CommandResult play(const std::string& arguments) { return runCommand(m_player + arguments + " 2>&1"); }

    [[nodiscard]] std::vector<Picture> frames() const { return splitPictures(readFile(m_frames), 320, 240); }

    [[nodiscard]] Picture reference(double time) const
    {
        return decodePicture("-i " + m_clip + UT_format(" -ss %f", time), 320, 240);
    }

    const ScopedVariable m_shippedConfiguration{"MPEG4_CONFIG", std::nullopt};
    const TempDir m_folder;
    const std::string m_clip = m_folder.path("a.mp4");
    const std::string m_frames = m_folder.path("frames");
    const std::string m_player = "exec " + buildPath("bin/lumisto-play") + " ";
};

TEST_F(Host, WritesEachSteppedFrameAndSaysNothing)
{
    const CommandResult result = play("--headless --start 0.4 --step 0.2 --frames " + m_frames + " "
                                      + makeClip(2, "-skip_iods 0 -t 2"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
    const std::vector<Picture> pictures = frames();
    ASSERT_GE(pictures.size(), 8u);
    for (const size_t k : {0, 3, 7})
        EXPECT_GT(psnr(pictures[k], reference(0.4 + 0.2 * static_cast<double>(k))), 40.0) << k;

    EXPECT_THAT(
        play("--headless --verbose --step 0.04 --until 0.12 --frames " + m_frames + " " + m_clip).output,
        HasSubstr("[info:?] Opening file:/"));
    EXPECT_EQ(frames().size(), 3u);
}

TEST_F(Host, VideoStraightToTheWindowLooksAsComposedVideo)
{
    makeClip(1);
    const auto framesOf = [&](const std::string& options) {
        EXPECT_EQ(play("--headless --step 0.2 --frames " + m_frames + " " + options + m_clip).exitStatus, 0);
        return readFile(m_frames);
    };
    const Bytes straight = framesOf("");
    const Bytes blitter = framesOf("--mode 1 ");
    const ScopedVariable composed("MPEG4_CONFIG",
                                  m_folder.write("composed.cfg", "presenter.pureAudioVideo=no\n"));
    const Bytes drawn = framesOf("");
    ASSERT_EQ(straight.size(), 5u * 320 * 240 * 4);
    EXPECT_TRUE(straight == drawn);
    EXPECT_TRUE(straight == blitter);
    EXPECT_GT(psnr(splitPictures(straight, 320, 240).at(3), reference(0.6)), 40.0);
}

TEST_F(Host, ExplainsWhatWentWrong)
{
    const std::tuple<std::string, int, const char*> cases[] = {
        {"--version", 0, "lumisto-play 1."},
        {"--help", 0, "--frames FILE"},
        {"", 2, "no file or URL"},
        {"--step 0 a.mp4", 2, "--step needs"},
        {"--start -1 a.mp4", 2, "--start needs"},
        {"a.mp4 --set", 2, "--set needs"},
        {"--headless /no/such.mp4", 1, "lumisto-play: /no/such.mp4: file not found (MP4)\n"},
        {"--headless " + makeClip(1, ""), 1, "-skip_iods 0"},
    };
    for (const auto& [arguments, exitStatus, text] : cases) {
        const CommandResult result = play(arguments);
        EXPECT_EQ(result.exitStatus, exitStatus) << arguments;
        EXPECT_THAT(result.output, HasSubstr(text));
    }

    const ScopedVariable realDisplay("SDL_VIDEODRIVER", std::nullopt);
    EXPECT_THAT(play(m_clip).output, HasSubstr("use --headless"));
}

TEST_F(Host, PlaysTheToneAtItsPitchAndLevel)
{
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk"), delay("SDL_DISKAUDIODELAY", "46"),
        file("SDL_DISKAUDIOFILE", m_frames);
    ASSERT_EQ(play("--headless " + makeClip(3)).exitStatus, 0);

    // Only what sounds is measured, since a busy machine leaves gaps.
    const Bytes bytes = readFile(m_frames);
    double energy = 0, count = 0, crossings = 0;
    int16_t previous = 0, sample = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4, previous = sample) {
        std::memcpy(&sample, &bytes[i], sizeof sample);
        energy += sample * sample;
        count += sample != 0 || previous != 0;
        crossings += previous < 0 && sample >= 0;
    }
    ASSERT_GT(count, 22050);
    EXPECT_NEAR(std::sqrt(energy / count), 2044, 100);
    EXPECT_NEAR(crossings * 44100 / count, 1000, 30);
}

TEST_F(Host, EndsCleanlyOnAnInterrupt)
{
    Process process(m_player + "--headless --until 1000 --frames " + m_frames + " " + makeClip(1));
    ASSERT_TRUE(waitUntil([&] { return fileExists(m_frames); }));
    process.sendSignal(SIGINT);
    EXPECT_EQ(process.wait().exitStatus, 0);
}

class HostInMode : public Host, public testing::WithParamInterface<int> {};

// SDL's own drawing, and that of the platform layer on pixels lent by the host.
INSTANTIATE_TEST_SUITE_P(OnX11, HostInMode, testing::Values(3, 1), testing::PrintToStringParamName());

TEST_P(HostInMode, ShowsAWindowThatSpacePauses)
{
    makeClip(40, "-skip_iods 0 -an");
    Process server("exec Xvfb -displayfd 1 -screen 0 320x240x24 -nolisten tcp -noreset 2>/dev/null");
    const std::string display = ":" + server.readLine();
    const ScopedVariable variable("DISPLAY", display), driver("SDL_VIDEODRIVER", std::nullopt),
        place("SDL_VIDEO_WINDOW_POS", "0,0");
    const auto screenshot = [&] {
        return decodePicture("-f x11grab -draw_mouse 0 -video_size 320x240 -i " + display, 320, 240);
    };
    const auto standsStill = [&] {
        const Picture before = screenshot();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return maxDifference(before, screenshot()) == 0;
    };

    // Xlib does not free two small texts that it copies while SDL opens the window.
    const ScopedVariable leaks("LSAN_OPTIONS", "suppressions=" + m_folder.write("leaks", "leak:libX11.so\n"));
    Process player(m_player + UT_format("--mode %d ", GetParam()) + m_clip);
    const Picture first = reference(0.0);
    ASSERT_TRUE(waitUntil([&] { return psnr(screenshot(), first) > 12.0; }))
        << "the colour bars never showed";
    ASSERT_EQ(runCommand("xdotool search --name a.mp4 mousemove 100 100 key space").exitStatus, 0);
    ASSERT_TRUE(waitUntil(standsStill, std::chrono::seconds(15)));
    keepPicture("window", screenshot());

    runCommand("xdotool key space");
    EXPECT_TRUE(waitUntil([&] { return !standsStill(); }));
    runCommand("xdotool key Escape");
    EXPECT_EQ(player.wait().exitStatus, 0);
    server.sendSignal(SIGTERM);
    server.wait();
}

TEST_F(Host, AnInstalledCopyServesAHostInCAndWritesNothingIntoItself)
{
    const std::string prefix = m_folder.path("prefix");
    ASSERT_EQ(runCommand("cmake --install " + buildPath("") + " --prefix " + prefix).exitStatus, 0);
    const std::string listing = "find " + prefix + " | sort";
    const std::string before = runCommand(listing).output;
    EXPECT_THAT(before, HasSubstr("share/man/man1/lumisto-play.1"));
    EXPECT_EQ(runCommand("nm -D --defined-only --just-symbols " + prefix + "/lib/liblmsmp4core.so").output,
              "CL_Client_Setup\n");
    EXPECT_THAT(runCommand("ldd " + prefix + "/lib/liblmsmp4core.so").output,
                testing::Not(HasSubstr("libav")));

    const CommandResult installed = runCommand(
        "cd / && env -i " + prefix + "/bin/lumisto-play --headless --step 0.4 --until 0.5 --frames "
        + m_frames + " " + makeClip(1) + " 2>&1");
    ASSERT_EQ(installed.output, "");
    EXPECT_GT(psnr(frames().at(1), reference(0.4)), 40.0);

    const ScopedVariable packages("PKG_CONFIG_PATH", prefix + "/lib/pkgconfig");
    const std::string program = m_folder.path("minimal_host");
    const std::string sanitizers =
        *SANITIZERS ? " -fsanitize=" SANITIZERS " -fsanitize-link-c++-runtime -lstdc++" : "";
    ASSERT_EQ(runCommand(C_COMPILER " -Wall -Wextra -Werror " + sourcePath("examples/minimal_host.c")
                         + sanitizers + " $(pkg-config --cflags --libs lumisto sdl) -o " + program)
                  .exitStatus,
              0);
    EXPECT_THAT(runCommand(program + " " + m_clip + " 2>&1").output, EndsWith("a.mp4: no error\n"));
    EXPECT_EQ(runCommand(listing).output, before);
}

} // namespace
