#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"
#include "tests/support/net/StreamClip.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

using testing::HasSubstr;

namespace {

struct Tone {
    double frames = 0; ///< of 44100 a second
    double level = 0;  ///< root mean square
    double pitch = 0;  ///< Hz, from the upward crossings of 0
};

/// The first channel of 16-bit stereo. Only what sounds is measured, since a busy machine leaves gaps.
Tone measureTone(const Bytes& bytes)
{
    constexpr double kRate = 44100;
    double energy = 0, count = 0, crossings = 0;
    int16_t previous = 0, sample = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4, previous = sample) {
        std::memcpy(&sample, &bytes[i], sizeof sample);
        energy += sample * sample;
        count += sample != 0 || previous != 0;
        crossings += previous < 0 && sample >= 0;
    }
    if (count == 0)
        return {};
    return {count, std::sqrt(energy / count), crossings * kRate / count};
}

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
    std::string m_clip = m_folder.path("a.mp4");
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

/// The pictures that ffmpeg decodes from a file, with the times at which it shows them.
struct ShownPictures {
    ShownPictures(const std::string& path, int width, int height)
        : pictures(decodePictures("-i " + path + " -map 0:v -fps_mode passthrough", width, height))
    {
        std::istringstream lines(runCommand("ffprobe -v error -select_streams v -show_entries "
                                            "frame=best_effort_timestamp_time -of csv=p=0 "
                                            + path)
                                     .output);
        for (std::string line; std::getline(lines, line);)
            times.push_back(std::stod(line));
    }

    /// The last one due by then; -1 before the first.
    [[nodiscard]] int at(double time) const
    {
        return static_cast<int>(std::ranges::upper_bound(times, time + 1e-6) - times.begin()) - 1;
    }

    std::vector<Picture> pictures;
    std::vector<double> times;
};

// Files with B-frames carry an edit that hides the first frame's delay, as do cut files, which also hide
// pictures and sound before the cut. Nothing may be shown before a track's first picture.
TEST_F(Host, ShowsEachPictureWhenFfmpegDoesAndSeeksToIt)
{
    const std::string whole = makeClip(3, "-skip_iods 0 -bf 2");
    const std::string cut = m_folder.path("cut.mp4");
    const std::string hidden = m_folder.path("hidden.mp4");
    const std::string negative = m_folder.path("negative.mp4");
    ffmpeg("-ss 0.9 -i " + whole + " -c copy -skip_iods 0 " + cut);
    // This one starts with a key frame that is decoded but never shown.
    ffmpeg("-ss 1 -i " + whole + " -c copy -skip_iods 0 " + hidden);
    m_clip = negative;
    makeClip(3, "-skip_iods 0 -bf 2 -movflags +negative_cts_offsets");

    for (const std::string& path : {whole, cut, hidden, negative}) {
        const ShownPictures expected(path, 320, 240);
        ASSERT_EQ(expected.times.size(), expected.pictures.size());
        for (const double start : {0.0, 1.37}) {
            SCOPED_TRACE(path + UT_format(" from %.2f", start));
            ASSERT_EQ(play(UT_format("--headless --start %.2f --step 0.04 --frames ", start) + m_frames + " "
                           + path)
                          .exitStatus,
                      0);
            const std::vector<Picture> shown = frames();
            ASSERT_GE(shown.size(), 15u);
            for (size_t k = 0; k < shown.size(); ++k) {
                const int due = expected.at(start + 0.04 * static_cast<double>(k));
                if (due < 0) {
                    EXPECT_EQ(shown[k].count(0), shown[k].pixels.size()) << k;
                    continue;
                }
                const double likeness = psnr(shown[k], expected.pictures[due]);
                EXPECT_GT(likeness, 40.0) << k;
                for (const int other : {due - 1, due + 1}) {
                    if (other >= 0 && other < std::ssize(expected.pictures)) {
                        EXPECT_GT(likeness, psnr(shown[k], expected.pictures[other])) << k;
                    }
                }
            }
        }
    }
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
    };
    for (const auto& [arguments, exitStatus, text] : cases) {
        const CommandResult result = play(arguments);
        EXPECT_EQ(result.exitStatus, exitStatus) << arguments;
        EXPECT_THAT(result.output, HasSubstr(text));
    }

    const ScopedVariable realDisplay("SDL_VIDEODRIVER", std::nullopt);
    EXPECT_THAT(play(m_clip).output, HasSubstr("use --headless"));
}

// Each input that the player refuses gets one line: the input, what is wrong with it, and what would play.
TEST_F(Host, SaysWhatWouldPlayInsteadOfWhatItRefuses)
{
    makeClip(1);
    const auto copy = [&](const std::string& name) {
        std::filesystem::copy_file(m_clip, m_folder.path(name));
        return m_folder.path(name);
    };
    const std::string fragmented = m_folder.path("fragmented.mp4");
    ffmpeg("-i " + m_clip + " -c copy -skip_iods 0 -movflags frag_keyframe+empty_moov " + fragmented);
    const std::string mp3 = m_folder.path("tone.mp3");
    ffmpeg("-f lavfi -i sine=d=1 " + mp3);
    const std::string withoutIod = m_folder.path("plain.mp4");
    ffmpeg("-i " + m_clip + " -c copy " + withoutIod);
    const std::string picture = m_folder.path("picture.jpg");
    ffmpeg("-f lavfi -i color=red:s=64x48 -frames:v 1 " + picture);
    const std::string plainSdp = m_folder.write("plain.sdp", "v=0\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                                             "m=video 5004 RTP/AVP 96\r\n");

    const std::pair<std::string, const char*> cases[] = {
        {m_folder.path(), "i/o error; a folder, not a file; the player opens an .mp4, .wrl"},
        {m_folder.write("notes.txt", "hello\n"),
         "by its name and opens an .mp4, .wrl, .sdp, .mtx or .m4e file"},
        {mp3, "make an .mp4 of other media with: ffmpeg -i INPUT -c:v mpeg4"},
        {copy("clip.mov"),
         "an MP4 file named .mov, and the player tells a file's kind by its name: rename it"},
        {copy("clip.m4v"), "an MP4 file named .m4v"},
        {copy("clip"), "an MP4 file without an extension"},
        {fragmented,
         "bad parameter (MP4); a fragmented MP4, which the player cannot read; write it whole with: "
         "ffmpeg -i INPUT -c copy -skip_iods 0 OUTPUT.mp4"},
        {withoutIod,
         "invalid media (MP4); the player needs MPEG-4 video, AAC and an initial object descriptor"},
        {m_folder.write("empty.sdp", ""),
         "internal error; no MPEG-4 Systems presentation in this description"},
        {m_folder.write("noise.sdp", "\x01\x7f\xfe garbage =\n"), "with its a=mpeg4-iod line"},
        {plainSdp, "with its a=mpeg4-iod line"},
        {"http://127.0.0.1:9/a.mp4", "bad URL format (DL); the player streams rtsp: URLs only"},
        {"/no/such.mp4", "file not found (MP4)"},
        {picture, "internal error; a picture alone has no scene to be shown in; name it in the url of an "
                  "ImageTexture"},
    };
    for (const auto& [source, advice] : cases) {
        const CommandResult result = play("--headless " + source);
        EXPECT_EQ(result.exitStatus, 1) << source;
        EXPECT_THAT(result.output, testing::StartsWith("lumisto-play: " + source + ": "));
        EXPECT_THAT(result.output, HasSubstr(advice));
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
        EXPECT_LT(result.cpuSeconds, 1.0) << source;
    }

    // GStreamer's server, with its own description, which is no MPEG-4 Systems presentation.
    const StreamClip stream({.seconds = 1});
    const GStreamerServer server(stream, GStreamerServer::Description::kStock);
    const std::pair<std::string, const char*> streams[] = {
        {server.url(), "RTSP bad content type (DL); the server describes no MPEG-4 Systems presentation; its "
                       "SDP needs the a=mpeg4-iod"},
        {server.url() + "-not", "RTSP response 404 file not found (DL); the server has nothing at that path"},
    };
    for (const auto& [source, advice] : streams) {
        const CommandResult result = play("--headless --set network.protocol=tcp " + source);
        EXPECT_EQ(result.exitStatus, 1) << source;
        EXPECT_THAT(result.output, testing::StartsWith("lumisto-play: " + source + ": " + advice));
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
    }

    // What the advice says works.
    const std::string whole = m_folder.path("whole.mp4");
    ffmpeg("-i " + fragmented + " -c copy -skip_iods 0 " + whole);
    const std::string converted = m_folder.path("tone.mp4");
    ffmpeg("-i " + mp3 + " -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 " + converted);
    for (const std::string& source : {whole, converted})
        EXPECT_EQ(play("--headless --until 0.2 " + source).exitStatus, 0) << source;
}

// The library writes nothing to a host's standard output, and logs only what its configuration asks for.
TEST_F(Host, LeavesTheTerminalToTheHost)
{
    for (const auto& entry : std::filesystem::directory_iterator(sourcePath("examples"))) {
        if (entry.path().extension() != ".wrl")
            continue;
        const CommandResult result = play("--headless --until 0.3 " + entry.path().string());
        EXPECT_EQ(result.exitStatus, 0) << entry.path();
        EXPECT_EQ(result.output, "") << entry.path();
    }
    const std::string shapes = sourcePath("examples/shapes.wrl");
    EXPECT_THAT(play("--headless --verbose --until 0.1 " + shapes).output,
                HasSubstr("[trace:TextParser] SG_Parser::pushDataInputSource : 0x"));

    // Its lexer, values, nodes and commands all log as the parser, so that one rule reaches them all.
    const std::string faulty = m_folder.write("faulty.wrl", R"(Group { children [
        Shape { geometry Circle { radius "big" } }
        = ;
    ] }
    ROUTE A.b TO C.d
    REPLACE X.y BY 3
    )");
    const ScopedVariable errorsOnly("MPEG4_CONFIG",
                                    m_folder.write("errors.cfg", "trace.off=*\nwarning.off=*\ninfo.off=*\n"));
    const std::string errors = play("--headless --until 0.1 " + faulty).output;
    EXPECT_GE(std::ranges::count(errors, '\n'), 5) << errors;
    size_t parserLines = 0;
    for (size_t at = errors.find("\nSG_Parser.cpp("); at != std::string::npos;
         at = errors.find("\nSG_Parser.cpp(", at + 1))
        ++parserLines;
    EXPECT_TRUE(errors.starts_with("SG_Parser.cpp(")) << errors;
    EXPECT_EQ(parserLines + 1, static_cast<size_t>(std::ranges::count(errors, '\n'))) << errors;

    const ScopedVariable rule("MPEG4_CONFIG",
                              m_folder.write("rule.cfg", "trace.off=*\nwarning.off=*\ninfo.off=*\n"
                                                         "error.off=SG_Parser\n"));
    EXPECT_EQ(play("--headless --until 0.1 " + faulty).output, "");
}

TEST_F(Host, PlaysTheToneAtItsPitchAndLevel)
{
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk"), delay("SDL_DISKAUDIODELAY", "46"),
        file("SDL_DISKAUDIOFILE", m_frames);
    ASSERT_EQ(play("--headless " + makeClip(3)).exitStatus, 0);

    const Tone tone = measureTone(readFile(m_frames));
    ASSERT_GT(tone.frames, 22050);
    EXPECT_NEAR(tone.level, 2044, 100);
    EXPECT_NEAR(tone.pitch, 1000, 30);
}

TEST_F(Host, EndsCleanlyOnAnInterrupt)
{
    Process process(m_player + "--headless --until 1000 --frames " + m_frames + " " + makeClip(1));
    ASSERT_TRUE(waitUntil([&] { return fileExists(m_frames); }));
    process.sendSignal(SIGINT);
    EXPECT_EQ(process.wait().exitStatus, 0);
}

TEST_F(Host, EndsWithinASecondOfATerminationAlsoInsideAScript)
{
    std::string scripts;
    for (int i = 0; i < 100; ++i)
        scripts += R"(Script { url "javascript: function initialize() {
            Browser.loadURL(new MFString('looping'), new MFString()); for (;;) {} }" })";
    const std::string scene = m_folder.write("scene.wrl", "Group { children [" + scripts + "] }");
    Process process(m_player + "--headless --until 1000 " + scene + " 2>&1");
    while (process.readLine().find("looping") == std::string::npos) {
    }
    const auto start = std::chrono::steady_clock::now();
    process.sendSignal(SIGTERM);
    const CommandResult result = process.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.output, HasSubstr("scripts stopped: the process is asked to end"));
}

TEST_F(Host, EndsWithinASecondOfATerminationWhileReadingOrDrawingALargeScene)
{
    // Reading it takes a fraction of a second, and drawing it several seconds a frame.
    const std::string text(20'000'000, 'x');
    const std::string scene = m_folder.write(
        "scene.wrl", "Group { children [ Shape { geometry Text { string \"" + text + "\" } } ] }");
    for (const auto delay : {std::chrono::milliseconds(100), std::chrono::milliseconds(1500)}) {
        Process process(m_player + "--headless --until 1000 " + scene + " 2>&1");
        std::this_thread::sleep_for(delay);
        const auto start = std::chrono::steady_clock::now();
        process.sendSignal(SIGTERM);
        const CommandResult result = process.wait();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << delay.count();
        EXPECT_EQ(result.exitStatus, 0) << result.output;
    }
}

TEST_F(Host, KeepsAHugeSceneWithinTheMemoryOfTheScenes)
{
    // A quarter of what a scene file may be, against a quarter of the bound.
    constexpr long kBoundMegabytes = 64;
#ifdef LUMISTO_SANITIZED
    constexpr long kMarginMegabytes = 256;
    constexpr const char* kSanitizer = "ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=0 ";
#else
    constexpr long kMarginMegabytes = 64; // The player's own.
    constexpr const char* kSanitizer = "";
#endif
    const ScopedVariable configuration(
        "MPEG4_CONFIG",
        m_folder.write("bound.cfg", "trace.off=*\ninfo.off=*\nwarning.off=*\nscene.maxMemory=64\n"));
    std::string texts;
    for (int i = 0; i < 2'500'000; ++i)
        texts += "\"xx\" ";
    std::string indices;
    for (int i = 0; i < 625'000; ++i)
        indices += "0 1 2 -1 ";
    const std::string hidden =
        "Switch { whichChoice -1 choice Shape { geometry Text { string [" + texts + "] } } }";
    m_folder.write("a.wrl", hidden);
    m_folder.write("b.wrl", hidden);
    const struct {
        const char* name;
        std::string scene;
    } cases[] = {
        // What the fields hold, though nothing draws them.
        {"texts", hidden},
        // What the presenter builds to draw a list that fits.
        {"faces", "Shape { geometry IndexedFaceSet2D { coord Coordinate2D { point [ 0 0 9 0 9 9 ] }"
                  " coordIndex ["
                      + indices + "] } }"},
        // Scenes that each would fit share the one bound.
        {"inlines", "Group { children [ Inline { url \"a.wrl\" } Inline { url \"b.wrl\" } ] }"},
    };
    for (const auto& [name, scene] : cases) {
        SCOPED_TRACE(name);
        const std::string path = m_folder.write(UT_format("%s.wrl", name), scene);
        const CommandResult result =
            runCommand(kSanitizer + m_player + "--headless --step 0.05 --until 0.5 " + path + " 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_THAT(result.output, HasSubstr("as much as scene.maxMemory allows"))
            << result.output.substr(0, 500);
        EXPECT_LT(result.peakKilobytes, (kBoundMegabytes + kMarginMegabytes) << 10);
    }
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
    EXPECT_EQ(runCommand(program + " " + m_clip + " 2>&1").output, m_clip + ": no error\n");

    // A window that a host in C makes, and the statistics overlay that it reads.
    const std::string windowHost = m_folder.path("window_host");
    ASSERT_EQ(runCommand(C_COMPILER " -Wall -Wextra -Werror " + sourcePath("tests/host/window_host.c")
                         + sanitizers + " $(pkg-config --cflags --libs lumisto) -o " + windowHost)
                  .exitStatus,
              0);
    const ScopedVariable overlay("MPEG4_CONFIG",
                                 m_folder.write("overlay.cfg", "trace.off=*\nwarning.off=*\n"
                                                               "info.off=*\nmedia.debugger=true\n"));
    const CommandResult drawn = runCommand(windowHost + " " + m_clip + " 0.5 " + m_frames + " 2>&1");
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.output;
    double shown = 0;
    int areas = 0;
    char line[64] = {};
    ASSERT_EQ(std::sscanf(drawn.output.c_str(), "%*s no error at %lf, %d areas, overlay: %63[^\n]", &shown,
                          &areas, line),
              3)
        << drawn.output;
    EXPECT_GT(areas, 5);
    EXPECT_STRNE(line, "none");
    const Picture window = frames().at(0);
    keepPicture("window-in-c", window);
    // The frame that is due at the time shown, give or take one of 25 a second.
    double best = 0;
    for (const double due : {shown - 0.04, shown, shown + 0.04})
        best = std::max(best, psnr(window, reference(std::max(due, 0.0))));
    EXPECT_GT(best, 35.0) << shown;

    // Audio services of a host in C, which hears the tone at its pitch.
    const std::string soundHost = m_folder.path("sound_host");
    ASSERT_EQ(runCommand(C_COMPILER " -Wall -Wextra -Werror " + sourcePath("tests/host/sound_host.c")
                         + sanitizers + " $(pkg-config --cflags --libs lumisto sdl) -o " + soundHost)
                  .exitStatus,
              0);
    const CommandResult heard = runCommand(soundHost + " " + m_clip + " 0.9 " + m_frames + " 2>&1");
    ASSERT_EQ(heard.exitStatus, 0) << heard.output;
    EXPECT_THAT(heard.output, testing::StartsWith("stream: 2 channels, 16 bits, 44100 Hz\n")) << heard.output;
    const Tone tone = measureTone(readFile(m_frames));
    EXPECT_GT(tone.frames, 22050);
    EXPECT_NEAR(tone.level, 2044, 100);
    EXPECT_NEAR(tone.pitch, 1000, 30);
    EXPECT_EQ(runCommand(listing).output, before);
}

} // namespace
