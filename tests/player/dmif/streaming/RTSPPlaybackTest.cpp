// GStreamer's server through the client's entry points and lumisto-play, with ffmpeg's frames as the judge.

#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/Relay.h"
#include "tests/player/dmif/streaming/Viewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <gmock/gmock.h>
#include <thread>

namespace {

using Block = CL_HostBlock;
using Description = GStreamerServer::Description;
using namespace std::chrono_literals;

class EachTransport : public testing::TestWithParam<const char*> {};

TEST_P(EachTransport, PlaysPausesAndSeeks)
{
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, Description::kComplete);
    Viewer viewer(clip, GetParam());
    Player& player = viewer.player;
    player.start(server.url());
    EXPECT_EQ(player.call(&Block::getDuration), 4.0);
    ASSERT_TRUE(viewer.shows(0, 24));
    keepPicture(std::string("rtsp-") + GetParam(), player.frame());

    // Every picture after the resume, although the packets that were on their way at the pause are dropped:
    // the resuming PLAY asks for them again.
    player.pause();
    EXPECT_EQ(viewer.stepTo(30), 24);
    player.play(1.0);
    ASSERT_TRUE(viewer.shows(25, 74));

    // Between two key frames, and on to the end: the last picture shows once it is due, as nothing follows.
    player.pause();
    ASSERT_EQ(player.call(&Block::seek, 3.0), kOk);
    player.play(3.0);
    ASSERT_TRUE(viewer.shows(75, 99));
    EXPECT_FALSE(viewer.log.contains("[error:")) << viewer.log.text();
}

TEST_P(EachTransport, LumistoPlayShowsTheFramesInTheirOrder)
{
    const StreamClip clip = makeSmallClip(2);
    const GStreamerServer server(clip, Description::kISMA);
    const TempDir folder;
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt);
    const CommandResult result = runCommand(
        UT_format("%s --headless --set network.bufferSize=1 --set network.protocol=%s --frames %s %s 2>&1",
                  buildPath("bin/lumisto-play").c_str(), GetParam(), folder.path("frames").c_str(),
                  server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");

    // It keeps to the clock, so a busy machine makes it leave frames out.
    const std::vector<int> shown = ClipFrames(clip).identifyAll(folder.path("frames"));
    EXPECT_TRUE(std::ranges::is_sorted(shown)) << testing::PrintToString(shown);
    ASSERT_GT(shown.size(), 10u);
    EXPECT_GE(shown.back(), 40);
}

// A stepped run takes its time from the host, and so waits at each step for what a server that sends in real
// time has not sent yet. Before, it ran ahead and wrote a few pictures over and over, and never the last.
TEST_P(EachTransport, LumistoPlayStepsThroughEveryPicture)
{
    const StreamClip clip = makeSmallClip(2);
    const GStreamerServer server(clip, Description::kISMA);
    const TempDir folder;
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt);
    const CommandResult result = runCommand(UT_format(
        "%s --headless --step 0.04 --set network.bufferSize=1 --set network.protocol=%s --frames %s %s 2>&1",
        buildPath("bin/lumisto-play").c_str(), GetParam(), folder.path("frames").c_str(),
        server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");

    const ClipFrames frames(clip);
    const std::vector<Picture> shown =
        splitPictures(readFile(folder.path("frames")), clip.options().width, clip.options().height);
    ASSERT_EQ(static_cast<int>(shown.size()), frames.size());
    for (int number = 0; number < frames.size(); ++number)
        EXPECT_TRUE(frames.matches(shown[number], number))
            << "step " << number << " shows frame " << frames.identify(shown[number], number - 10);
}

// The picture follows its stream's clock, and the host's time that of the scene; a sender report must not
// part them. Each step is judged at the time it was drawn for, however late it came.
TEST_P(EachTransport, ShowsThePictureOfTheScenesTime)
{
    const StreamClip clip = makeSmallClip(3);
    const GStreamerServer server(clip, Description::kComplete);
    Viewer viewer(clip, GetParam());
    EXPECT_EQ(viewer.player.call(&Block::setProperty, "network.bufferSize", "0.5"), kOk);
    viewer.useOwnClock();
    viewer.player.start(server.url());
    constexpr double kSyncTolerance = 0.04;
    const double end = clip.options().seconds - 2 * Player::kFrameDuration;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int judged = 0;
    while (viewer.ownTime < end && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        const int shown = viewer.stepNow();
        if (shown < 0)
            continue; // Nothing yet.
        ++judged;
        // How far the time lies outside the picture's 40 ms.
        const double begins = shown * Player::kFrameDuration;
        const double apart =
            std::max({begins - viewer.ownTime, viewer.ownTime - begins - Player::kFrameDuration, 0.0});
        ASSERT_LE(apart, kSyncTolerance) << "picture " << shown << " at " << viewer.ownTime << " s\n"
                                         << viewer.log.text();
    }
    EXPECT_GT(judged, 10);
}

// A host on the player's own clock that pauses at the time drawn last is told that time while paused, with
// the picture of it, and plays on from there.
TEST_P(EachTransport, ReportsTheTimeOfThePauseWhilePaused)
{
    const StreamClip clip = makeSmallClip(3);
    const GStreamerServer server(clip, Description::kComplete);
    Viewer viewer(clip, GetParam());
    viewer.useOwnClock();
    viewer.player.start(server.url());
    auto drawn = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil(
        [&] {
            drawn = std::chrono::steady_clock::now();
            return viewer.stepNow() >= 0 && viewer.ownTime >= 1.0;
        },
        20s));
    const double paused = viewer.ownTime;
    ASSERT_EQ(viewer.player.call(&Block::pause, paused), kOk);
    // The player's clock runs on until the pause reaches it: by as long as the host took from the frame it
    // drew to the end of its call, which a busy machine stretches, and by a frame at least.
    const double ranOn =
        std::max(Player::kFrameDuration,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - drawn).count());
    for (int step = 0; step < 5; ++step) {
        std::this_thread::sleep_for(20ms);
        const int shown = viewer.stepNow();
        EXPECT_GE(viewer.ownTime, paused - Player::kFrameDuration) << step;
        EXPECT_LE(viewer.ownTime, paused + ranOn) << step;
        // The picture due at the pause, or the one before it, which a busy machine may not have replaced yet.
        const int due = static_cast<int>(std::floor(paused / Player::kFrameDuration));
        EXPECT_TRUE(shown == due || shown == due - 1) << "picture " << shown << " at " << paused;
    }
    viewer.player.play(paused);
    ASSERT_TRUE(waitUntil([&] { return viewer.stepNow() >= 0 && viewer.ownTime >= paused + 0.2; }, 20s));
    EXPECT_LT(viewer.ownTime, paused + 1.0);
}

TEST_P(EachTransport, ClosesPromptlyWhenTheServerIsKilled)
{
    const StreamClip clip = makeSmallClip(10);
    const GStreamerServer server(clip);
    Viewer viewer(clip, GetParam());
    viewer.player.start(server.url());
    ASSERT_TRUE(viewer.shows(0, 4));
    server.process().sendSignal(SIGKILL);
    EXPECT_TRUE(viewer.shows(5, 9)) << "what was buffered still plays";

    // No request may wait for its time-out.
    const auto start = std::chrono::steady_clock::now();
    viewer.player.pause();
    EXPECT_NE(viewer.player.call(&Block::seek, 5.0), kOk);
    EXPECT_EQ(viewer.player.call(&Block::close), kOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// An ISMA presentation sets its streams up, and so has the server send, before the media layer attaches them.
// Before, what came first was dropped, and with it the first key frame.
TEST_P(EachTransport, LumistoPlayKeepsWhatComesBeforeTheStreamsAreAttached)
{
    const StreamClip clip = makeSmallClip(2);
    const GStreamerServer server(clip, Description::kISMA);
    const TempDir folder;
    const LogCapture log;
    const CommandResult result = runCommand(
        UT_format("%s --headless --verbose --until 1 --set network.bufferSize=1 --set network.protocol=%s "
                  "--frames %s %s 2>&1",
                  buildPath("bin/lumisto-play").c_str(), GetParam(), folder.path("frames").c_str(),
                  server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* loss : {"Failed to allocate RTP packet", "Alloc failed for interleaved channel",
                             "non-empty buffer on Attach"})
        EXPECT_FALSE(log.contains(loss)) << loss;

    std::vector<int> shown = ClipFrames(clip).identifyAll(folder.path("frames"));
    std::erase(shown, -1);
    ASSERT_FALSE(shown.empty());
    // A packet lost before the attach would cost the key frame, and with it the whole first group of ten
    // pictures. The first drawing shows picture 0, or, when the machine held it up, the picture due then,
    // which the player says it reached by passing as many pictures, all of them decoded from the first.
    const auto skip = firstSkipOf(log);
    if (!skip || shown.front() == 0) {
        EXPECT_EQ(shown.front(), 0) << testing::PrintToString(shown);
        return;
    }
    const auto [videoTime, passed] = *skip;
    EXPECT_EQ(shown.front(), static_cast<int>(videoTime / Player::kFrameDuration))
        << "at " << videoTime << " s: " << testing::PrintToString(shown);
    EXPECT_EQ(passed, shown.front()) << "pictures passed";
}

// GStreamer's RTP-Info names the AAC priming frame, which the clip's edit list cuts and the server never
// sends. The sound that arrives is ffmpeg's from the same URL, frame for frame, and nothing of it was lost.
// Before, every start warned "QUE es=101 Lost 0-0". The decoder takes those frames in order, each as sent;
// one that a busy machine kept from its time is passed over (at a load of 90, 51 to 66 of 86).
TEST_P(EachTransport, LumistoPlayGetsTheSoundFramesThatFFmpegGetsAndCallsNoneLost)
{
    const StreamClip clip = makeSmallClip(2);
    const GStreamerServer server(clip, Description::kISMA);
    const TempDir folder;
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt);
    const CommandResult result = runCommand(UT_format("%s --headless --verbose --set network.bufferSize=1 "
                                                      "--set network.protocol=%s --set packetdump.output=%s "
                                                      "%s 2>&1",
                                                      buildPath("bin/lumisto-play").c_str(), GetParam(),
                                                      folder.path("dump").c_str(), server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.output.find(" Lost ") != std::string::npos) << result.output;

    // Size and time stamp of each frame: "es=101 ... ct=TICKS/SECONDS ... len=BYTES" against framemd5's
    // "stream, dts, pts, duration, size, hash".
    using Frame = std::pair<int, int>;
    std::vector<Frame> received;
    const std::string dump = readText(folder.path("dump"));
    for (std::string_view rest = dump; !rest.empty();) {
        const std::string_view line = OS_takeField(rest, '\n');
        if (!line.starts_with("es=101 ok="))
            continue;
        const auto field = [&](std::string_view name) {
            const std::string_view value = line.substr(line.find(name) + name.size());
            return OS_parseInteger(value.substr(0, value.find_first_of(" /")));
        };
        received.emplace_back(field("len="), field("ct="));
    }
    // The judge reads the stream inside the RTSP connection, where nothing is lost or comes out of order:
    // over UDP, how many frames a peer gets at the ends of the stream depends on its timing.
    const std::string judged = runCommand("ffmpeg -v error -nostdin -rtsp_transport tcp -i " + server.url()
                                          + " -map 0:a -c copy -f framemd5 - 2>&1")
                                   .output;
    std::vector<Frame> expected;
    for (std::string_view rest = judged; !rest.empty();) {
        std::string_view line = OS_takeField(rest, '\n');
        if (line.empty() || line.starts_with('#'))
            continue;
        for (int skipped = 0; skipped < 2; ++skipped)
            OS_takeField(line, ',');
        const int pts = OS_parseInteger(OS_trim(OS_takeField(line, ',')));
        OS_takeField(line, ',');
        expected.emplace_back(OS_parseInteger(OS_trim(OS_takeField(line, ','))), pts);
    }
    ASSERT_GT(expected.size(), 80u);
    // The session's count of the units that came: "es=101 tx=... au=RECEIVED/...".
    const size_t statistics = dump.rfind("es=101 tx=");
    ASSERT_NE(statistics, std::string::npos) << dump;
    const size_t count = dump.find(" au=", statistics);
    ASSERT_NE(count, std::string::npos) << dump.substr(statistics);
    EXPECT_EQ(OS_parseInteger(std::string_view(dump).substr(count + 4, dump.find('/', count) - count - 4)),
              static_cast<int>(expected.size()))
        << "frames that came: " << dump.substr(statistics, dump.find('\n', statistics) - statistics);
    ASSERT_FALSE(received.empty());
    // GStreamer rounds its time stamps to the tick, ffmpeg to the frame, and ffmpeg's may move by a tick more
    // once a sender report has come.
    constexpr int kTicks = 2;
    size_t next = 0;
    for (size_t i = 0; i < received.size(); ++i) {
        const auto sent = std::find_if(
            expected.begin() + static_cast<std::ptrdiff_t>(next), expected.end(),
            [&](const Frame& frame) { return std::abs(frame.second - received[i].second) <= kTicks; });
        ASSERT_TRUE(sent != expected.end())
            << "frame " << i << " at " << received[i].second << " ticks: none sent then after frame "
            << static_cast<int>(next) - 1;
        next = static_cast<size_t>(sent - expected.begin()) + 1;
        EXPECT_EQ(received[i].first, sent->first) << "frame " << i << ", sent as " << next - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(RTSP, EachTransport, testing::Values("udp", "tcp", "http"),
                         [](const auto& info) { return info.param; });

// Over UDP only: the server's interleaved sender can deadlock when a seek meets a packet on its way.
TEST(RTSP, EndsUpAtTheLastOfSeveralQuickSeeks)
{
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, Description::kComplete);
    Viewer viewer(clip, "udp");
    viewer.player.start(server.url());
    for (const double time : {3.2, 0.4, 2.8, 1.2, 3.6}) {
        viewer.player.pause();
        ASSERT_EQ(viewer.player.call(&Block::playFrom, time, 1u), kOk);
        for (int i = 0; i < time * 5; ++i) // So that each is given up at another point.
            viewer.player.step(time);
    }

    // The request after one that was given up has only a second, which a busy server may miss.
    ASSERT_TRUE(waitUntil([&] {
        viewer.player.pause();
        const OS_Status status = viewer.player.call(&Block::seek, 0.8);
        EXPECT_THAT(status, testing::AnyOf(kOk, kTimedOut));
        return status != kTimedOut;
    }));

    // Once it has been told to play while playing, this server may begin to send ahead of its answer, which
    // then names a later packet and position: the first key frame is lost, and the rest is a little late.
    viewer.player.pause();
    viewer.player.play(2.0);
    const auto isAboutRight = testing::AllOf(testing::Ge(70), testing::Le(75));
    EXPECT_TRUE(waitUntil([&] { return testing::Value(viewer.stepTo(75), isAboutRight); }, 20s))
        << "frame " << viewer.stepTo(75) << " shows";
    EXPECT_FALSE(viewer.log.contains("[error:")) << viewer.log.text();
}

TEST(RTSP, StopsTheClockWhileTheServerStallsAndGoesOnFromThere)
{
    const StreamClip clip = makeSmallClip(10);
    const GStreamerServer server(clip, Description::kComplete);
    Viewer viewer(clip, "tcp");
    viewer.useOwnClock();
    viewer.player.start(server.url());
    ASSERT_TRUE(waitUntil([&] { return viewer.stepNow() >= 5; }));

    // Only a packet that comes late tells the client of the stall.
    server.process().sendSignal(SIGSTOP);
    std::this_thread::sleep_for(1300ms);
    server.process().sendSignal(SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return viewer.player.call(&Block::isFrozen) != 0; }, 10s));
    EXPECT_TRUE(viewer.log.contains("Freezing at"));
    viewer.stepNow();
    const double frozenTime = viewer.ownTime;

    ASSERT_TRUE(waitUntil([&] {
        viewer.stepNow();
        return viewer.player.call(&Block::isFrozen) == 0;
    }));
    EXPECT_NEAR(viewer.ownTime, frozenTime, 0.7);
    const int later = static_cast<int>((frozenTime + 2.0) / Player::kFrameDuration);
    EXPECT_TRUE(waitUntil([&] { return viewer.stepNow() >= later; }, 20s)) << viewer.log.text();
    EXPECT_FALSE(viewer.log.contains("[error:")) << viewer.log.text();
}

// Nothing is sent while paused, nor expected: only a playing stream that stays silent has stalled.
TEST(RTSP, APauseLongerThanTheSilenceTimeOutIsNoStall)
{
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, Description::kComplete);
    Viewer viewer(clip, "tcp");
    ASSERT_EQ(viewer.player.call(&Block::setProperty, "network.silenceTimeout", "2"), kOk);
    viewer.player.start(server.url());
    ASSERT_TRUE(viewer.shows(0, 10));
    viewer.player.pause();
    for (int i = 0; i < 30; ++i) { // 3 s
        viewer.player.step(0.44);
        std::this_thread::sleep_for(100ms);
    }
    viewer.player.play(0.44);
    EXPECT_TRUE(viewer.shows(12, 40));
    // The steps may have run ahead of the data, which the player then waits for.
    OS_Status status = kNotReady;
    EXPECT_TRUE(waitUntil([&] {
        viewer.player.step(40.5 * Player::kFrameDuration);
        return viewer.player.call(&Block::isReady, &status);
    }));
    EXPECT_EQ(status, kOk);
    EXPECT_FALSE(viewer.log.contains("Nothing received")) << viewer.log.text();
}

TEST(RTSP, ReorderedAndRepeatedPacketsChangeNothing)
{
    const StreamClip clip = makeSmallClip(2);
    const GStreamerServer server(clip, Description::kComplete);
    std::array<Relay::Packets, 2> held;
    const Relay relay(server.url(), [&](size_t stream, const std::string& packet) {
        Relay::Packets& group = held.at(stream);
        group.push_back(packet);
        if (group.size() < 3)
            return Relay::Packets{};
        const Relay::Packets packets = std::exchange(group, {});
        return Relay::Packets{packets[2], packets[0], packets[2], packets[1], packets[0]};
    });
    Viewer viewer(clip);
    viewer.player.start(relay.url());
    EXPECT_TRUE(viewer.shows(0, 46)); // The last group may stay short.
    EXPECT_FALSE(viewer.log.contains(" Lost ")) << viewer.log.text();
}

/// Loses every fiftieth RTP packet of the video, the same ones for every client, unless it begins a picture
/// or comes in the last half second. A picture that is lost whole is lost to every player, and ffmpeg then
/// gives the next one its time; and ffmpeg ends at the sender's goodbye without what it holds behind a gap.
class LossyRelay {
public:
    LossyRelay(const std::string& serverURL, double seconds)
        : m_relay(serverURL, [this, seconds](size_t stream, const std::string& packet) {
              constexpr std::string_view kPictureStart("\0\0\1\xB6", 4);
              constexpr size_t kHeaderSize = 12;
              constexpr double kVideoClockRate = 90000;
              const auto time = UT_loadBigEndian<uint32_t>(UT_asBytes(packet).subspan(4));
              if (stream != 0)
                  return Relay::Packets{packet};
              if (m_count++ == 0)
                  m_firstTime = time;
              const bool isLost = m_count % 50 == 0 && (time - m_firstTime) / kVideoClockRate < seconds - 0.5
                                  && !std::string_view(packet).substr(kHeaderSize).starts_with(kPictureStart);
              return isLost ? Relay::Packets{} : Relay::Packets{packet};
          })
    {}

    [[nodiscard]] std::string url() const { return m_relay.url(); }
    [[nodiscard]] int endedStreams() const { return m_relay.endedStreams(); }

private:
    int m_count = 0;
    uint32_t m_firstTime = 0;
    Relay m_relay;
};

// ffmpeg decodes what came of a damaged picture, and the pictures that follow from it; so does the player.
// Before, every loss froze the picture until the next key frame.
TEST(RTSP, AfterALossShowsWhatFFmpegMakesOfTheSameLoss)
{
    const StreamClip clip = makeSmallClip(3);
    const GStreamerServer server(clip, Description::kComplete);
    const int width = clip.options().width;
    const int height = clip.options().height;
    std::vector<Picture> judged;
    {
        const LossyRelay relay(server.url(), clip.options().seconds);
        // Quietly, as what it says of the damage is known.
        judged = decodePictures("-v fatal -rtsp_transport udp -i " + relay.url(), width, height);
    }
    const ClipFrames whole(clip);
    ASSERT_EQ(static_cast<int>(judged.size()), whole.size());
    int damaged = 0;
    for (int number = 0; number < whole.size(); ++number)
        damaged += !whole.matches(judged[number], number);
    EXPECT_GE(damaged, 5);

    const LossyRelay relay(server.url(), clip.options().seconds);
    Viewer viewer(clip);
    viewer.player.start(relay.url());
    // A missing packet is waited for until half a second before it is due, which is 1.5 s after it was sent.
    ASSERT_TRUE(waitUntil([&] { return relay.endedStreams() == 2; }));
    std::this_thread::sleep_for(1500ms);

    for (int number = 0; number < whole.size(); ++number) {
        viewer.player.step((number + 0.5) * Player::kFrameDuration);
        const Picture shown = viewer.player.frame();
        EXPECT_GT(psnr(shown, judged.at(static_cast<size_t>(number))), 40.0)
            << "picture " << number << ", which shows frame " << whole.identify(shown, number - 10)
            << " whole";
    }
}

} // namespace
