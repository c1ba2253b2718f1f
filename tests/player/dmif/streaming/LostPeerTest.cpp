// lumisto-play when its server or sender goes away, or never answers: one line and exit 1, or the end.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/Viewer.h"
#include "tests/support/Picture.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// The exit status, what it wrote, and how long it ran.
struct PlayerRun {
    CommandResult result;
    Clock::duration length;
};

/// Plays with a second of buffer and a silence time-out of two seconds, and does `meanwhile` while it runs.
/// A player that does not end by itself is stopped after a minute.
PlayerRun play(const std::string& source, const std::string& options,
               const std::function<void()>& meanwhile = {})
{
    const auto start = Clock::now();
    Process player(UT_format(
        "exec timeout 60 %s --headless --set network.bufferSize=1 --set network.silenceTimeout=2 %s "
        "'%s' 2>&1",
        buildPath("bin/lumisto-play").c_str(), options.c_str(), source.c_str()));
    if (meanwhile)
        meanwhile();
    CommandResult result = player.wait();
    return {std::move(result), Clock::now() - start};
}

class GStreamerGoes : public testing::TestWithParam<const char*> {};

// Before, it played out what it held and stood still until the clip's nominal end, then exited 0; and so it
// did whenever the server went in the last seven seconds, since it might have sent everything by then.
TEST_P(GStreamerGoes, LumistoPlaySaysSoInOneLine)
{
    const StreamClip clip = makeSmallClip(10);
    const std::pair<int, const char*> cases[] = {{SIGKILL, "RTSP broken connection (DL)"},
                                                 {SIGSTOP, "timed out (DL)"}};
    for (const auto& [signalToSend, message] : cases) {
        const int signal = signalToSend; // which a lambda can capture
        const GStreamerServer server(clip);
        const PlayerRun run = play(server.url(), UT_format("--set network.protocol=%s", GetParam()), [&] {
            std::this_thread::sleep_for(4500ms);
            server.process().sendSignal(signal);
        });
        server.process().sendSignal(SIGKILL);
        EXPECT_EQ(run.result.exitStatus, 1) << message;
        EXPECT_EQ(run.result.output, "lumisto-play: " + server.url() + ": " + message + "\n");
        EXPECT_LT(run.length, 11s) << message << ": before the end of the clip";
    }
}

// What came must reach the end of the range. Before, a server that stopped in the last second had not been
// silent for long enough when the clock came to the end, and the presentation ended with exit 0.
TEST_P(GStreamerGoes, InTheLastSecondLumistoPlaySaysSo)
{
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip);
    const PlayerRun run = play(server.url(), UT_format("--set network.protocol=%s", GetParam()), [&] {
        std::this_thread::sleep_for(3800ms);
        server.process().sendSignal(SIGSTOP);
    });
    server.process().sendSignal(SIGKILL);
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_EQ(run.result.output, "lumisto-play: " + server.url() + ": timed out (DL)\n");
}

INSTANTIATE_TEST_SUITE_P(RTSP, GStreamerGoes, testing::Values("udp", "tcp", "http"),
                         [](const auto& info) { return info.param; });

// Before, a server that stalled for longer than was left of the clip let the player end it with exit 0.
TEST(GStreamerStalls, LumistoPlaySaysSoAtTheEndOfTheClip)
{
    const StreamClip clip = makeSmallClip(6);
    const GStreamerServer server(clip);
    const PlayerRun run = play(server.url(), "--set network.silenceTimeout=30", [&] {
        std::this_thread::sleep_for(3s);
        server.process().sendSignal(SIGSTOP);
    });
    server.process().sendSignal(SIGKILL);
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_EQ(run.result.output, "lumisto-play: " + server.url() + ": timed out (DL)\n");
    EXPECT_LT(run.length, 20s) << "at the end of the clip, long before the silence time-out";
}

/// A server of the test's own, which describes a clip and then answers SETUP as it is told.
class SetupAnswer : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(SetupAnswer, FailsTheOpen)
{
    const char* const transport = GetParam().first;
    const std::string message = GetParam().second;
    const StreamClip clip = makeSmallClip(2);
    const std::string description =
        clip.complete(clip.describe("rtp://127.0.0.1:9", "rtp://127.0.0.1:11"), true) + "a=range:npt=0-2\r\n";
    ScriptedServer server;
    std::thread peer([&] {
        ScriptedConnection connection = server.accept();
        connection.serve("Content-Type: application/sdp\r\n", description);
        if (*transport == '\0') {
            std::ignore = connection.readRequest();
            while (!connection.readSome().empty()) { // keeps the connection until the client leaves
            }
        } else {
            connection.serve(UT_format("Transport: %s\r\nSession: 1\r\n", transport));
            while (!connection.readSome().empty()) {
            }
        }
    });
    const PlayerRun run = play(server.url(), "--set network.protocol=tcp");
    peer.join();
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_EQ(run.result.output, "lumisto-play: " + server.url() + ": " + message + "\n");
    // Before, each stream waited for its own SETUP to time out, and then an empty scene played.
    EXPECT_LT(run.length, 19s);
}

INSTANTIATE_TEST_SUITE_P(RTSP, SetupAnswer,
                         testing::Values(std::pair("", "timed out (DL)"),
                                         std::pair("RTP/AVP/TCP;interleaved=9-3",
                                                   "RTSP bad transport header (DL)")),
                         [](const auto& info) { return *info.param.first ? "Garbage" : "None"; });

/// ffmpeg sends to the ports that the player takes first, as the README has it, and says goodbye at its end.
class FFmpegSender {
    static constexpr const char* kSendBye = "-rtpflags send_bye";

public:
    FFmpegSender(const StreamClip& clip, const TempDir& folder, bool loops)
        : m_process(
            UT_format("exec ffmpeg -v error -nostdin -re %s -i %s -sdp_file %s"
                      " -map 0:v -c copy %s -f rtp 'rtp://127.0.0.1:6970?localrtpport=5004'"
                      " -map 0:a -c copy %s -muxdelay 0 -f rtp 'rtp://127.0.0.1:6972?localrtpport=5006'",
                      loops ? "-stream_loop -1" : "", clip.path().c_str(), folder.path("plain.sdp").c_str(),
                      kSendBye, kSendBye))
    {
        const std::string plain = folder.path("plain.sdp");
        EXPECT_TRUE(waitUntil([&] { return fileExists(plain) && !readFile(plain).empty(); }));
        const CommandResult made =
            runCommand(UT_format("%s --sender-port 5004 %s > %s", sourcePath("scripts/complete-sdp").c_str(),
                                 plain.c_str(), folder.path("stream.sdp").c_str()));
        EXPECT_EQ(made.exitStatus, 0) << made.output;
    }

    [[nodiscard]] const Process& process() const { return m_process; }

private:
    Process m_process;
};

/// Whether a UDP socket of this network is bound to the port, as the kernel lists them.
bool isBoundUDPPort(uint16_t port)
{
    const std::string wanted = UT_format(":%04X", port);
    for (const char* list : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(list);
        std::string line, slot, local;
        std::getline(in, line); // the column names
        while (in >> slot >> local && std::getline(in, line))
            if (local.ends_with(wanted))
                return true;
    }
    return false;
}

/// Whether the last whole picture that lumisto-play has written so far shows a frame of the clip.
bool showsTheClip(const ClipFrames& frames, const std::string& path)
{
    const Bytes written = fileExists(path) ? readFile(path) : Bytes();
    constexpr size_t kPictureSize = size_t{176} * 144 * 4;
    if (written.size() < kPictureSize)
        return false;
    const size_t whole = written.size() / kPictureSize * kPictureSize;
    const std::span<const uint8_t> last = std::span(written).subspan(whole - kPictureSize, kPictureSize);
    return frames.identify(splitPictures(last, 176, 144).at(0)) >= 0;
}

// Before, the player ran on for ever, silently, after the sender had stopped. How soon the player starts
// and how many of the pictures it keeps up with depend on the machine's load; what is judged is what the
// sender sent: the sender stops only once pictures show, and after a goodbye the player has shown the
// clip's pictures in order up to the last one sent.
TEST(FFmpegLive, EndsWhenTheSenderStopsOrSaysGoodbye)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(3);
    const ClipFrames frames(clip);
    const TempDir folder;
    {
        const FFmpegSender sender(clip, folder, true);
        const std::string shown = folder.path("looped");
        const PlayerRun run = play(folder.path("stream.sdp"), "--frames " + shown, [&] {
            EXPECT_TRUE(waitUntil([&] { return showsTheClip(frames, shown); }));
            sender.process().sendSignal(SIGSTOP);
        });
        sender.process().sendSignal(SIGKILL);
        EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
        EXPECT_EQ(run.result.output, "");
    }

    // ffmpeg's RTCP BYE at its end ends the presentation before any silence could: the silence time-out
    // alone would take 30 s after the clip's 3. The sender starts once the player's ports are bound, with
    // the description of the first, which is the same: a player that a busy machine starts later than the
    // clip's 3 s would otherwise find only the goodbye.
    const TempDir elsewhere;
    std::optional<FFmpegSender> sender;
    const std::string shown = folder.path("once");
    const PlayerRun run =
        play(folder.path("stream.sdp"), "--set network.silenceTimeout=30 --frames " + shown, [&] {
            EXPECT_TRUE(waitUntil([] { return isBoundUDPPort(6970) && isBoundUDPPort(6972); }));
            sender.emplace(clip, elsewhere, false);
        });
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
    EXPECT_EQ(run.result.output, "");
    EXPECT_LT(run.length, 20s);
    const std::vector<int> numbers = frames.identifyAll(shown);
    ASSERT_FALSE(numbers.empty());
    EXPECT_TRUE(std::ranges::is_sorted(numbers)) << testing::PrintToString(numbers);
    EXPECT_EQ(numbers.back(), frames.size() - 1) << "the last picture sent";
}

// Before, a stepped run of a live source waited for ever for its first step.
TEST(FFmpegLive, StepsEndAtUntil)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(3);
    const TempDir folder;
    const FFmpegSender sender(clip, folder, true);
    const PlayerRun run =
        play(folder.path("stream.sdp"), "--step 0.1 --until 1 --frames " + folder.path("frames"));
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
    EXPECT_EQ(run.result.output, "");
    EXPECT_EQ(readFile(folder.path("frames")).size(), 10u * 176 * 144 * 4) << "a frame for each step";
    EXPECT_LT(run.length, 10s);
}

// Before, a live stream that never sent a packet was waited for without end: a run that wrote its frames
// filled the disk, and a stepped one ended at its --until with exit 0 as though it had played.
TEST(SDP, LumistoPlayGivesUpOnASenderThatNeverSends)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(1);
    const TempDir folder;
    const std::string sdp = folder.write(
        "stream.sdp", clip.complete(clip.describe("rtp://127.0.0.1:5004", "rtp://127.0.0.1:5006"), false));
    for (const char* options : {"", "--step 0.05 --until 3"}) {
        const PlayerRun run = play(sdp, UT_format("%s --frames %s", options, folder.path("frames").c_str()));
        EXPECT_EQ(run.result.exitStatus, 1) << options;
        EXPECT_EQ(run.result.output, "lumisto-play: " + sdp + ": timed out (DL)\n") << options;
        EXPECT_LT(run.length, 20s) << options;
    }
}

// Before, it listened on other ports, where nothing came, and showed black; then it said so twice, once in a
// developer's log line.
TEST(SDP, FailsWhenAnotherProgramHoldsItsPort)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(1);
    const TempDir folder;
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt); // which shows errors
    const std::string sdp = folder.write(
        "stream.sdp", clip.complete(clip.describe("rtp://127.0.0.1:5004", "rtp://127.0.0.1:5006"), false));
    for (const uint16_t port : {6970, 6973}) {
        OS_Socket holder;
        ASSERT_EQ(OS_socketCreate(OS_SocketKind::kDatagram, kLoopbackAddress, port, holder), kOk);
        const PlayerRun run = play(sdp, "");
        EXPECT_EQ(run.result.exitStatus, 1);
        EXPECT_EQ(run.result.output,
                  "lumisto-play: " + sdp
                      + ": address or port number is already in use (OS); another program "
                        "receives on a port that the description's streams need (--verbose "
                        "names it)\n");
        EXPECT_THAT(play(sdp, "--verbose").result.output,
                    testing::HasSubstr(UT_format("on port %d: ", port)));
    }
}

} // namespace
