// Whole processes: lumisto-play against ffmpeg and GStreamer doing the same work.

#include "bench/support/Ratio.h"
#include "general/util/UT_Text.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

struct Seconds {
    double wall = 0;
    double cpu = 0;
};

/// The wall and CPU time of the run of a command that took the least wall time of a few. A process that
/// never waits for the clock takes about as much of the one as of the other.
Seconds wallAndCPUSeconds(const std::string& command, int runs = 5)
{
    Seconds best{.wall = std::numeric_limits<double>::infinity()};
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const CommandResult result = runCommand(command);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (result.exitStatus != 0)
            throw std::runtime_error("failed: " + command);
        if (wall.count() < best.wall)
            best = {wall.count(), result.cpuSeconds};
    }
    return best;
}

double wallSeconds(const std::string& command)
{
    return wallAndCPUSeconds(command, 10).wall;
}

/// The anonymous memory of a process at its largest, which bounds its heap.
double peakHeapMegabytes(const std::string& command)
{
    const std::string watch =
        command + " & while grep RssAnon /proc/$!/status; do sleep 0.01; done 2>/dev/null";
    return std::stod(
        runCommand("(" + watch + ") | awk '$2 > peak { peak = $2 } END { print peak / 1024 }'").output);
}

} // namespace

void runBenchmarks()
{
    const TempDir folder;
    const std::string clip = folder.path("clip.mp4");
    ffmpeg("-f lavfi -i testsrc2=s=1280x720:r=25:d=20 -f lavfi -i sine=440:r=44100:d=20 -ac 2 -c:v mpeg4 "
           "-q:v 4 -c:a aac -skip_iods 0 "
           + clip);

    const std::string player = buildPath("bin/lumisto-play") + " --headless --step 0.04 " + clip;
    const std::string peer = "ffmpeg -v error -threads 1 -filter_threads 1 -i " + clip + " -pix_fmt bgr0 ";
    const std::string pipeline =
        "gst-launch-1.0 -q filesrc location=" + clip
        + " ! qtdemux name=d"
          " d.video_0 ! queue ! avdec_mpeg4 max-threads=1 ! videoconvert ! video/x-raw,format=BGRx ! fakesink"
          " d.audio_0 ! queue ! avdec_aac ! audioconvert ! audio/x-raw,format=S16LE ! fakesink";

    reportRatio("20 s of 1280 x 720 with sound, CPU time / ffmpeg",
                measureCommandPair(player, peer + "-f null -"), 1.25);
    reportRatio("the same / GStreamer", measureCommandPair(player, pipeline), 1.0);
    reportRatio("the same in mode 1 / mode 3", measureCommandPair(player + " --mode 1", player, 9), 1.0);
    reportRatio("time to the first frame and out / ffmpeg", wallSeconds(player + " --until 0.01"),
                wallSeconds(peer + "-frames:v 1 -an -f null -"), 1.0);

    // Video alone, stepped, against ffmpeg converting each picture as the player does, and ffmpeg decoding
    // alone, which no player can beat.
    for (const auto& [width, height] : {std::pair(640, 360), std::pair(1280, 720), std::pair(1920, 1080)}) {
        const std::string video = folder.path(UT_format("video-%d.mp4", height));
        ffmpeg(
            UT_format("-f lavfi -i testsrc2=s=%dx%d:r=25:d=20 -c:v mpeg4 -q:v 4 -skip_iods 0 ", width, height)
            + video);
        const std::string decoder = "ffmpeg -v error -threads 1 -filter_threads 1 -i " + video;
        reportRatio(UT_format("20 s of %d x %d video, CPU time / ffmpeg to BGRA", width, height),
                    measureCommandPair(buildPath("bin/lumisto-play") + " --headless --step 0.04 " + video,
                                       decoder + " -pix_fmt bgra -f null -"),
                    0.8);
        if (height == 720)
            reportRatio("  ffmpeg decoding alone / to BGRA, below which the row above cannot go",
                        measureCommandPair(decoder + " -f null -", decoder + " -pix_fmt bgra -f null -"),
                        1.0);
    }

    // A stepped run has the host's time and no reason to wait for the wall clock.
    const Seconds scene =
        wallAndCPUSeconds(buildPath("bin/lumisto-play") + " --headless --step 0.04 --until 400 "
                          + sourcePath("examples/demo.wrl"));
    reportRatio("10,000 stepped frames of a scene, wall time / CPU time", scene.wall, scene.cpu, 1.5);
    const Seconds clipSeconds = wallAndCPUSeconds(player);
    reportRatio("the 20 s of 1280 x 720 stepped, wall time / CPU time", clipSeconds.wall, clipSeconds.cpu,
                1.5);

    const double heap = peakHeapMegabytes(player);
    reportFigure("megabytes of heap", heap, 64.0);
    reportRatio("heap over 20 s / over 5 s", heap, peakHeapMegabytes(player + " --until 5"), 1.05);
}
