// What servers decide for themselves, and what the user does while one keeps the player waiting: GStreamer's
// server and ffmpeg, through the client's entry points and lumisto-play.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/Viewer.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using Block = CL_HostBlock;
using Description = GStreamerServer::Description;
using namespace std::chrono_literals;

class ServerRules : public testing::TestWithParam<const char*> {};

// Before, the keep-alive came every 15 s at the soonest, so a session of a few seconds ended in any pause and
// the server answered the resuming PLAY with 454.
TEST_P(ServerRules, APauseOutlastsAShortSessionTimeOut)
{
    constexpr int kTimeout = 2;
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, Description::kComplete, UT_format("RTSP_TIMEOUT=%d", kTimeout));
    Viewer viewer(clip, GetParam());
    viewer.player.start(server.url());
    ASSERT_TRUE(viewer.shows(0, 10));
    viewer.player.pause();
    for (const auto until = std::chrono::steady_clock::now() + 2s * kTimeout + 1s;
         std::chrono::steady_clock::now() < until;) {
        viewer.player.step(0.44);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(viewer.player.call(&Block::play, 0.44), kOk);
    OS_Status status = kNotReady;
    ASSERT_TRUE(viewer.player.call(&Block::isReady, &status));
    ASSERT_EQ(status, kOk) << OS_getErrorString(status);
    EXPECT_TRUE(viewer.shows(12, 40));
}

/// The datagrams that the kernel of this network namespace has dropped for want of room in a socket's buffer.
uint64_t countDatagramsDroppedByTheKernel()
{
    // Two lines begin with "Udp:": the names of the counters, then their values.
    std::ifstream counters("/proc/net/snmp");
    std::vector<std::string> names;
    for (std::string line; std::getline(counters, line);) {
        if (!line.starts_with("Udp: "))
            continue;
        std::istringstream words(line);
        std::vector<std::string> fields{std::istream_iterator<std::string>(words), {}};
        if (names.empty()) {
            names = std::move(fields);
            continue;
        }
        const auto found = std::ranges::find(names, "RcvbufErrors");
        const auto index = static_cast<size_t>(found - names.begin());
        if (found != names.end() && index < fields.size())
            return std::stoull(fields[index]);
    }
    ADD_FAILURE() << "no RcvbufErrors in /proc/net/snmp";
    return 0;
}

// Before, a stream whose key frame did not fit the memory that a channel has before the media layer attaches
// it lost the packets beyond, and with them its first pictures.
TEST_P(ServerRules, LumistoPlayKeepsEveryPacketOfALargePicture)
{
    // Where the kernel's count of datagrams that found the socket full is this test's own.
    const bool isUDP = std::string_view(GetParam()) == "udp";
    if (isUDP && !std::getenv("LUMISTO_PRIVATE_NETWORK"))
        return rerunInPrivateNetwork();
    // Such a frame needs some 500 kB of the kernel's, where a socket can have no more than this setting.
    constexpr uint64_t kLargestSocketBufferNeeded = 1024 * 1024;
    if (uint64_t largest = 0; isUDP && std::ifstream("/proc/sys/net/core/rmem_max") >> largest
                              && largest < kLargestSocketBufferNeeded)
        GTEST_SKIP() << "net.core.rmem_max is " << largest << " bytes, too few for a picture of 287 kB";
    // A little noise makes the first key frame more than twice as large as that memory.
    const StreamClip clip(
        {.width = 1280, .height = 720, .seconds = 2, .encoder = "-vf noise=alls=6 -q:v 2 -g 10"});
    const GStreamerServer server(clip, Description::kISMA);
    const TempDir folder;
    const LogCapture log;
    const uint64_t droppedBefore = isUDP ? countDatagramsDroppedByTheKernel() : 0;
    const CommandResult result = runCommand(
        UT_format("%s --headless --verbose --until 0.2 --set network.bufferSize=1 --set network.protocol=%s "
                  "--frames %s %s 2>&1",
                  buildPath("bin/lumisto-play").c_str(), GetParam(), folder.path("frames").c_str(),
                  server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* loss : {"Alloc failed for interleaved channel", "Failed to allocate RTP packet"})
        EXPECT_EQ(log.count(loss), 0u) << loss;
    // Before, the socket held fewer than a hundred datagrams, and a slow player lost most of the frame there.
    if (isUDP) {
        EXPECT_EQ(countDatagramsDroppedByTheKernel() - droppedBefore, 0u);
    }

    // A busy machine may draw first at any picture of the first group, each of which a packet lost from the
    // key frame would spoil.
    const std::vector<Picture> expected = decodePictures("-i " + clip.path() + " -frames:v 10", 1280, 720);
    const std::vector<Picture> shown = splitPictures(readFile(folder.path("frames")), 1280, 720);
    const auto first =
        std::ranges::find_if(shown, [](const Picture& p) { return p.count(0) < p.pixels.size(); });
    ASSERT_NE(first, shown.end());
    keepPicture(std::string("large-") + GetParam(), *first);
    EXPECT_TRUE(std::ranges::any_of(expected, [&](const Picture& p) { return psnr(*first, p) > 40.0; }));
}

// A host that plays through the blocking entry, as examples/minimal_host.c does. Before, the wait looked at
// the buffers only every 100 ms, while the stream's clock started as soon as they were full: the first
// drawing came at 0.099 s, and pictures 0 and 1 were never shown. Each stream's clock follows its sender from
// when its buffer was full, which the wait sees within its poll on a quiet machine and later on a busy one:
// the first drawing shows picture 0, or the picture due by the video's clock, having passed only the pictures
// whose time had gone by, which the player reports. No clock may have started before the play.
TEST_P(ServerRules, ABlockingPlayDrawsTheFirstPicture)
{
    const StreamClip clip = makeSmallClip(2);
    const GStreamerServer server(clip, Description::kComplete);
    for (const char* buffer : {"0.5", "1"}) {
        Viewer viewer(clip, GetParam());
        ASSERT_EQ(viewer.player.call(&Block::setProperty, "network.bufferSize", buffer), kOk);
        viewer.useOwnClock();
        const auto called = std::chrono::steady_clock::now();
        viewer.player.start(server.url());
        const int shown = viewer.stepNow();
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - called).count();
        EXPECT_LE(viewer.ownTime, since) << "with a buffer of " << buffer << " s";
        const auto skip = firstSkipOf(viewer.log);
        if (!skip) {
            EXPECT_EQ(shown, 0) << "at " << viewer.ownTime << " s with a buffer of " << buffer << " s";
            continue;
        }
        const auto [videoTime, passed] = *skip;
        EXPECT_LE(videoTime, since) << "with a buffer of " << buffer << " s";
        EXPECT_EQ(shown, static_cast<int>(videoTime / Player::kFrameDuration))
            << "at " << videoTime << " s of the video with a buffer of " << buffer << " s";
        EXPECT_EQ(passed, shown) << "pictures passed, with a buffer of " << buffer << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(RTSP, ServerRules, testing::Values("udp", "tcp", "http"),
                         [](const auto& info) { return info.param; });

/// The frames of the video stream that ffmpeg decodes from a URL.
int countFFmpegFrames(const std::string& options, const std::string& url)
{
    const CommandResult result =
        runCommand("ffmpeg -v error -nostdin " + options + " -i " + url + " -map 0:v -f framemd5 - 2>&1");
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    int frames = 0;
    for (std::string_view rest = result.output; !rest.empty();)
        frames += OS_takeField(rest, '\n').starts_with("0,");
    return frames;
}

// Before, the player sent PLAY, PAUSE and PLAY as it started, and GStreamer refuses a second PLAY on a
// multicast session with 455.
TEST(RTSP, PlaysMulticastAsFFmpegDoes)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(2);
    const std::string multicast = "RTSP_MULTICAST=239.255.0.1";
    {
        const GStreamerServer server(clip, Description::kISMA, multicast);
        EXPECT_EQ(countFFmpegFrames("-rtsp_transport udp_multicast", server.url()), 50);
    }
    const GStreamerServer server(clip, Description::kISMA, multicast);
    const TempDir folder;
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt); // which shows errors
    const CommandResult result = runCommand(UT_format(
        "%s --headless --set network.bufferSize=1 --frames %s %s 2>&1", buildPath("bin/lumisto-play").c_str(),
        folder.path("frames").c_str(), server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
    // It keeps to the clock, so a busy machine makes it leave frames out.
    const std::vector<int> shown = ClipFrames(clip).identifyAll(folder.path("frames"));
    EXPECT_TRUE(std::ranges::is_sorted(shown)) << testing::PrintToString(shown);
    ASSERT_GT(shown.size(), 10u);
    EXPECT_GE(shown.back(), 40);
}

// Before, the open waited for its ten seconds whatever the user did, and then said "timed out".
TEST(RTSP, LumistoPlayEndsAnOpenThatWaitsOnASilentServerAtTheFirstSignal)
{
    const ScriptedServer server; // which never even accepts
    const std::string player = buildPath("bin/lumisto-play");
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const std::string& command : {player + " --headless " + server.url(),
                                           "ffmpeg -v error -nostdin -i " + server.url() + " -f null -"}) {
            Process process("exec " + command + " 2>&1");
            std::this_thread::sleep_for(1s);
            const auto start = std::chrono::steady_clock::now();
            process.sendSignal(signal);
            const CommandResult result = process.wait();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << command << ", signal " << signal;
            EXPECT_NE(result.exitStatus, 0) << command;
            if (command.starts_with(player)) {
                EXPECT_EQ(result.exitStatus, 128 + signal);
                EXPECT_EQ(result.output,
                          "lumisto-play: " + server.url() + ": opening media object cancelled (ML)\n");
            }
        }
    }
}

} // namespace
