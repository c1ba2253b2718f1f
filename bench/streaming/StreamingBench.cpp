// Receiving and depacketizing a stream from GStreamer's server, against ffmpeg doing the same.

#include "bench/support/Ratio.h"
#include "general/util/UT_Properties.h"
#include "general/util/UT_Text.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/net/StreamClip.h"

#include <ctime>

namespace {

using namespace std::chrono_literals;

constexpr int kSeconds = 10;
constexpr uint32_t kBitrate = 20'000'000;

/// The CPU seconds of this process, over all its threads.
double cpuSecondsOf(const std::function<void()>& work)
{
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

/// A presentation over interleaved TCP, with both streams set up.
struct Receiver {
    Receiver(const std::string& url, const UT_Properties& properties)
        : presentation(url, &properties),
          video(presentation.attach(StreamClip::kVideoESID, {.maxBitrate = kBitrate, .bufferTime = 5.0f})),
          audio(presentation.attach(StreamClip::kAudioESID, {.bufferTime = 5.0f}))
    {}

    /// Pulls as often as a host draws, and counts the samples that did not come as they are in the clip.
    size_t playAndCountLost(std::span<const StreamClip::Sample> samples)
    {
        presentation.play(0.0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kSeconds);
        size_t received = 0;
        size_t intact = 0;
        while (received < samples.size() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(16667us);
            for (const Unit& unit : pullUnits(video, samples.size() - received))
                intact += unit.bytes == samples[received++].bytes;
            pullUnits(audio);
        }
        return samples.size() - intact;
    }

    Presentation presentation;
    DL_Channel& video;
    DL_Channel& audio;
};

} // namespace

void runBenchmarks()
{
    const StreamClip clip({.width = 1280,
                           .height = 720,
                           .seconds = kSeconds,
                           .encoder = "-vf noise=alls=12:allf=t -g 25 -b:v 20M -maxrate 21M -bufsize 4M"});
    std::vector<StreamClip::Sample> samples = clip.samples("v");
    samples.pop_back(); // Nothing tells that the last one is whole.
    const GStreamerServer server(clip);
    UT_Properties properties;
    properties.setString("network.protocol", "tcp");

    size_t lost = 0;
    const double ours =
        cpuSecondsOf([&] { lost = Receiver(server.url(), properties).playAndCountLost(samples); });

    // Loading its libraries is not held against ffmpeg.
    const double theirs =
        measureCommand(
            "ffmpeg -v error -nostdin -rtsp_transport tcp -i " + server.url() + " -c copy -f null -", 1)
        - measureCommand("ffmpeg -version");

    const double megabits = static_cast<double>(readFile(clip.path()).size()) * 8e-6 / kSeconds;
    reportRatio(UT_format("%d s at %.1f Mbit/s over interleaved TCP, CPU time / ffmpeg", kSeconds, megabits),
                ours, theirs, 1.0);
    reportFigure("pictures lost or damaged", static_cast<double>(lost), 0.0);

    const Receiver idle(server.url(), properties);
    reportFigure("per cent of a core while the connection is idle",
                 100.0 * cpuSecondsOf([] { std::this_thread::sleep_for(2s); }) / 2.0, 1.0);
}
