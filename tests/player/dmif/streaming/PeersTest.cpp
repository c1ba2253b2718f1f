// What the sessions deliver from ffmpeg and GStreamer, with ffprobe as the judge.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/SessionRig.h"
#include "tests/player/dmif/streaming/Viewer.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kVideo = StreamClip::kVideoESID;
constexpr uint32_t kAudio = StreamClip::kAudioESID;

TEST(FFmpegUnicast, DeliversEverySampleOfACompletedDescription)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    const StreamClip clip({.seconds = 2});
    std::optional<std::array<UDPPeer, 4>> reserved(std::in_place);
    std::array<int, 4> ports{};
    std::ranges::transform(*reserved, ports.begin(), &UDPPeer::port);

    // In a unicast description the port is the one that the sender sends from.
    const std::string plain =
        clip.describe(UT_format("rtp://127.0.0.1:%d", ports[0]), UT_format("rtp://127.0.0.1:%d", ports[2]));
    const TempDir folder;
    EXPECT_EQ(Presentation("file:" + folder.write("plain.sdp", plain)).initStatus(), kInternalError);
    Presentation presentation("file:" + folder.write("clip.sdp", clip.complete(plain, false)));
    ASSERT_EQ(presentation.initStatus(), kOk);
    EXPECT_EQ(presentation.channelIDs(), (std::vector<uint32_t>{1, 2, kVideo, kAudio}));
    std::pair<uint32_t, uint32_t> size;
    EXPECT_TRUE(presentation->detectVideoSize(size.first, size.second));
    EXPECT_EQ(size, std::pair(320u, 240u));

    DL_Channel& video = presentation.attach(kVideo, continuousStream());
    DL_Channel& audio = presentation.attach(kAudio, continuousStream());
    ASSERT_EQ(presentation.play(0.0).result, kOk);
    const auto urlOf = [&](const DL_Channel& channel, size_t first) {
        return UT_format("rtp://127.0.0.1:%d?localrtpport=%d&localrtcpport=%d", localPortOf(channel),
                         ports.at(first), ports.at(first + 1));
    };
    reserved.reset();
    ASSERT_EQ(runCommand(clip.sendCommand(urlOf(video, 0), urlOf(audio, 2))).exitStatus, 0);

    // The player holds the last picture back, and ffmpeg the last sound.
    for (const auto& [channel, track, duration] : {std::tuple(&video, "v", 3600), {&audio, "a", 1024}}) {
        const std::vector<StreamClip::Sample> samples = clip.samples(track);
        EXPECT_TRUE(areSamples(awaitUnits(*channel, samples.size() - 1), samples, duration)) << track;
    }
}

/// As the README has it. The ports are those of a new process that is alone on its network.
TEST(FFmpegUnicast, PlaysWithSoundInAPlayerThatJoinsLate)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(2);
    const TempDir folder;
    const std::string plain = folder.path("plain.sdp");
    const Process sender(
        UT_format("exec ffmpeg -v error -nostdin -re -stream_loop -1 -i %s -sdp_file %s"
                  " -map 0:v -c copy -f rtp 'rtp://127.0.0.1:6970?localrtpport=5004'"
                  " -map 0:a -c copy -muxdelay 0 -f rtp 'rtp://127.0.0.1:6972?localrtpport=5006'",
                  clip.path().c_str(), plain.c_str()));
    ASSERT_TRUE(waitUntil([&] { return fileExists(plain) && !readFile(plain).empty(); }));

    const ScopedVariable driver("SDL_AUDIODRIVER", "disk"), delay("SDL_DISKAUDIODELAY", "46"),
        file("SDL_DISKAUDIOFILE", folder.path("sound"));
    const CommandResult result = runCommand(
        UT_format("cd %s && %s --sender-port 5004 plain.sdp > stream.sdp && "
                  "%s --headless --set network.bufferSize=1 --until 2.5 --frames frames stream.sdp 2>&1",
                  folder.path().c_str(), sourcePath("scripts/complete-sdp").c_str(),
                  buildPath("bin/lumisto-play").c_str()));
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_GT(ClipFrames(clip).identifyAll(folder.path("frames")).size(), 10u);

    const Bytes sound = readFile(folder.path("sound"));
    double sounding = 0, crossings = 0;
    int16_t previous = 0, sample = 0;
    for (size_t i = 0; i + 4 <= sound.size(); i += 4, previous = sample) {
        std::memcpy(&sample, &sound[i], sizeof sample);
        sounding += sample != 0;
        crossings += previous < 0 && sample >= 0;
    }
    ASSERT_GT(sounding, 22050);
    EXPECT_NEAR(crossings * 44100 / sounding, 440, 30);
}

TEST(FFmpegMulticast, PlaysFromTheHostsData)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(2);
    const std::string video = "rtp://239.255.0.1:5004?ttl=1", audio = "rtp://239.255.0.1:5006?ttl=1";
    const std::string text = clip.complete(clip.describe(video, audio), true);
    const Bytes bytes(text.begin(), text.end());
    const DL_HostData data = hostDataOf(bytes);

    Viewer viewer(clip);
    ASSERT_EQ(
        viewer.player.call(&CL_HostBlock::openData, "name", data.context, data.readFunction, data.length),
        kOk);
    viewer.player.startOpened();
    const Process sender(clip.sendCommand(video, audio));
    EXPECT_TRUE(viewer.shows(0, 48));
}

/// Passes the datagrams that come to consecutive ports of loopback on to consecutive ports of a multicast
/// group, each after a delay of its own: the first RTP packet of each stream, and so all of that stream until
/// then, by `hold`, and every other by up to twice the `jitter`, so that one may overtake another. Even ports
/// carry RTP.
class DelayingRelay {
public:
    DelayingRelay(uint16_t firstPort, uint16_t firstGroupPort, int count, std::chrono::milliseconds hold,
                  std::chrono::milliseconds jitter)
        : m_hold(hold), m_jitter(jitter), m_out(socket(AF_INET, SOCK_DGRAM, 0))
    {
        for (int i = 0; i < count; ++i) {
            const int in = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            const sockaddr_in address = addressOf(INADDR_LOOPBACK, static_cast<uint16_t>(firstPort + i));
            if (bind(in, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                throw std::runtime_error("cannot bind the relay");
            m_ins.push_back({.fd = in, .events = POLLIN, .revents = 0});
            m_ports.push_back(static_cast<uint16_t>(firstGroupPort + i));
        }
        m_firstDue.resize(m_ins.size());
        m_thread = std::jthread([this](const std::stop_token& stop) { run(stop); });
    }

    ~DelayingRelay()
    {
        m_thread.request_stop();
        m_thread.join();
        for (const pollfd& in : m_ins)
            close(in.fd);
        close(m_out);
    }

    DelayingRelay(const DelayingRelay&) = delete;
    DelayingRelay& operator=(const DelayingRelay&) = delete;

    static constexpr uint32_t kGroup = 0xEFFF0001; // 239.255.0.1

private:
    using Clock = std::chrono::steady_clock;

    struct Datagram {
        Clock::time_point due;
        uint16_t port;
        std::string bytes;
    };

    static sockaddr_in addressOf(uint32_t host, uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(host);
        address.sin_port = htons(port);
        return address;
    }

    void run(const std::stop_token& stop)
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int64_t> delay(0, 2 * m_jitter.count());
        std::vector<Datagram> waiting;
        std::array<char, 65536> buffer{};
        while (!stop.stop_requested()) {
            poll(m_ins.data(), m_ins.size(), 2);
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < m_ins.size(); ++i) {
                for (ssize_t size; (size = recv(m_ins[i].fd, buffer.data(), buffer.size(), 0)) >= 0;) {
                    Clock::time_point due = now + std::chrono::milliseconds(delay(random));
                    if (m_ports[i] % 2 == 0) {
                        if (!m_firstDue[i])
                            m_firstDue[i] = now + m_hold;
                        due = std::max(due, *m_firstDue[i]);
                    }
                    waiting.push_back(
                        {due, m_ports[i], std::string(buffer.data(), static_cast<size_t>(size))});
                }
            }
            std::ranges::stable_sort(waiting, {}, &Datagram::due);
            const auto late = std::ranges::find_if(waiting, [&](const Datagram& d) { return d.due > now; });
            for (auto it = waiting.begin(); it != late; ++it) {
                const sockaddr_in to = addressOf(kGroup, it->port);
                sendto(m_out, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to);
            }
            waiting.erase(waiting.begin(), late);
        }
    }

    std::chrono::milliseconds m_hold;
    std::chrono::milliseconds m_jitter;
    int m_out;
    std::vector<pollfd> m_ins;
    std::vector<uint16_t> m_ports;
    std::vector<std::optional<Clock::time_point>> m_firstDue;
    std::jthread m_thread;
};

// ffmpeg reports just before its first packet; a report that came first was dropped, and the stream's clock
// ran off its data until the next report, seconds later. With some jitter, packets then came too late to be
// shown, and key frames too late to be given a decoding time.
TEST(FFmpegMulticast, ShowsEveryPictureWhenAReportComesFirstAndPacketsOvertakeEachOther)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip = makeSmallClip(2);
    const std::string video = "rtp://239.255.0.1:5004?ttl=1", audio = "rtp://239.255.0.1:5006?ttl=1";
    const std::string text = clip.complete(clip.describe(video, audio), true);
    const Bytes bytes(text.begin(), text.end());
    for (const int jitter : {0, 20}) {
        const DelayingRelay relay(7004, 5004, 4, std::chrono::milliseconds(100),
                                  std::chrono::milliseconds(jitter));
        const DL_HostData data = hostDataOf(bytes);
        Viewer viewer(clip);
        ASSERT_EQ(
            viewer.player.call(&CL_HostBlock::openData, "name", data.context, data.readFunction, data.length),
            kOk);
        viewer.player.startOpened();
        const Process sender(clip.sendCommand("rtp://127.0.0.1:7004", "rtp://127.0.0.1:7006"));
        EXPECT_TRUE(viewer.shows(0, 48)) << jitter << " ms of jitter";
        EXPECT_FALSE(viewer.log.contains("Sender source not defined")) << viewer.log.text();
    }
}

TEST(GStreamerSession, IsReachedThroughAURLFileAndCutsPacketsOfSeveralPictures)
{
    const StreamClip clip(
        {.source = "testsrc", .width = 176, .height = 144, .seconds = 2, .encoder = "-q:v 12"});
    const std::vector<StreamClip::Sample> samples = clip.samples("v");
    const GStreamerServer server(clip);
    const TempDir folder;
    const std::pair<const char*, DL_TransportKind> cases[] = {{"udp", DL_TransportKind::kUnicastUDP},
                                                              {"tcp", DL_TransportKind::kInterleaved},
                                                              {"http", DL_TransportKind::kTunnelled}};
    std::deque<Presentation> presentations; // All at once, to save time.
    std::deque<UT_Properties> properties;
    for (const auto& [protocol, kind] : cases) {
        properties.emplace_back().setString("network.protocol", protocol);
        Presentation& presentation = presentations.emplace_back(
            "file:" + folder.write("clip.m4e", "url=" + server.url()), &properties.back());
        ASSERT_EQ(presentation.initStatus(), kOk) << protocol;
        EXPECT_EQ(presentation->getDuration(), 2.0);

        // The set-up has no decoder configuration, so the description's must tell how pictures are timed.
        EXPECT_EQ(presentation.attach(kVideo, continuousStream(5.0f)).getStatistics().transportKind, kind);
        presentation.attach(kAudio, continuousStream(5.0f));
        ASSERT_EQ(presentation.play(0.0).result, kOk);
    }
    for (Presentation& presentation : presentations) {
        DL_Channel& video = *presentation->getChannel(kVideo);
        EXPECT_TRUE(areSamples(awaitUnits(video, samples.size() - 1), samples, 3600));
        EXPECT_LT(video.getStatistics().rtpPacketsReceived, 40);
    }
}

/// One presentation of the table below, sampled as the media layer would read it.
class ClockWatch {
public:
    enum class Start { kFromTheStart, kAfterASeek, kAfterAPause };

    struct Case {
        const char* protocol;
        float bufferTime;
        Start start;
    };

    ClockWatch(const std::string& url, const Case& what) : m_case(what)
    {
        m_properties.setString("network.protocol", what.protocol);
        m_presentation.emplace(url, &m_properties);
        must(m_presentation->initStatus(), "opened");
        for (const uint32_t esId : m_presentation->channelIDs()) {
            DL_Channel* channel = &m_presentation->attach(esId, continuousStream(what.bufferTime));
            if (esId == kVideo || esId == kAudio)
                (esId == kVideo ? m_video : m_audio) = channel;
            else
                m_clocks.push_back(channel); // The scene's and the object descriptors'.
        }
        play(0.0);
    }

    [[nodiscard]] std::string describe() const
    {
        constexpr const char* kStarts[] = {"from the start", "after a seek", "after a pause"};
        return UT_format("%s, %.1f s, %s", m_case.protocol, m_case.bufferTime,
                         kStarts[static_cast<int>(m_case.start)]);
    }

    /// False once it has all it waits for: the units of these sample numbers.
    bool sample(size_t lastVideoSample, size_t lastAudioSample)
    {
        const int64_t lastVideoTime = kVideoFrame * static_cast<int64_t>(lastVideoSample);
        const int64_t lastAudioTime = kAudioFrame * static_cast<int64_t>(lastAudioSample);
        const auto reaches = [](const std::vector<Unit>& units, int64_t time) {
            return !units.empty() && units.back().cts >= time;
        };
        if (!m_faults.empty()
            || (m_paused == (m_case.start != Start::kFromTheStart) && reaches(m_videoUnits, lastVideoTime)
                && reaches(m_audioUnits, lastAudioTime)))
            return false;
        take(*m_video, m_videoUnits);
        take(*m_audio, m_audioUnits);
        if (!(*m_presentation)->isPrebuffered())
            return true;

        // Read in a burst, so that a thread that loses the processor in between is noticed.
        const auto before = std::chrono::steady_clock::now();
        const double video = secondsOf(*m_video);
        std::vector<std::pair<uint32_t, double>> others;
        for (DL_Channel* channel : m_clocks)
            others.emplace_back(channel->getESID(), secondsOf(*channel));
        others.emplace_back(m_audio->getESID(), secondsOf(*m_audio));
        const auto after = std::chrono::steady_clock::now();
        const double uncertainty = std::chrono::duration<double>(after - before).count();

        checkTogether(video, others, uncertainty);
        checkPace(video, before, uncertainty);
        m_previous = {before, video, uncertainty};

        // The newest data lags the sender by at most a unit, and the clock lags it by the buffer time.
        const double newest = static_cast<double>(m_newestVideoTime) / kVideoRate;
        if (newest - video > m_case.bufferTime + kLagTolerance)
            fault(UT_format("the clock at %.3f s is more than the buffer time behind the data at %.3f s",
                            video, newest));
        // Seeking forward, and back for a pause: the server sends from the key frame before.
        if (m_case.start == Start::kAfterASeek && !m_paused && video >= kSeekFrom)
            pauseAndResume(kSeekTo);
        if (m_case.start == Start::kAfterAPause && !m_paused && video >= kPauseAt)
            pauseAndResume(video);
        return true;
    }

    void check(const std::vector<StreamClip::Sample>& video, const std::vector<StreamClip::Sample>& audio)
    {
        SCOPED_TRACE(describe());
        EXPECT_EQ(m_faults, "");
        EXPECT_TRUE(holdsInOrder(m_videoUnits, video, kVideoFrame)) << "video";
        EXPECT_TRUE(holdsInOrder(m_audioUnits, audio, kAudioFrame)) << "audio";
        if (m_videoUnits.empty())
            return;
        EXPECT_LE(static_cast<double>(m_videoUnits.front().cts) / kVideoRate, m_resumedAt)
            << "went on from there";
        // The last picture is held back until the stream ends, which a watch that a busy machine holds up may
        // see come.
        EXPECT_GE(m_videoUnits.back().cts, kVideoFrame * static_cast<int64_t>(video.size() - 2));
        EXPECT_LE(m_videoUnits.back().cts, kVideoFrame * static_cast<int64_t>(video.size() - 1));
    }

private:
    static constexpr uint32_t kVideoRate = 90000;
    static constexpr int64_t kVideoFrame = 3600;
    static constexpr int64_t kAudioFrame = 1024;
    static constexpr double kSyncTolerance = 0.04;
    static constexpr double kLagTolerance = 0.25;
    static constexpr double kSeekFrom = 0.6;
    static constexpr double kSeekTo = 1.7;
    static constexpr double kPauseAt = 1.0;

    struct Reading {
        std::chrono::steady_clock::time_point time;
        double clock = 0.0;
        double uncertainty = 0.0;
    };

    void must(OS_Status status, const char* what) const
    {
        if (status != kOk)
            throw std::runtime_error(UT_format("%s: not %s: status %d", describe().c_str(), what, status));
    }

    void play(double start)
    {
        const AnswerLog::Answer answer = m_presentation->play(start);
        must(answer.result, "played");
        m_start = answer.start;
        m_previous.reset();
        m_setBack = false;
    }

    void pauseAndResume(double time)
    {
        m_paused = true;
        must(m_presentation->pause(), "paused");
        // What came before the pause is judged by itself; the server sends from a key frame again.
        m_segments.push_back(std::exchange(m_videoUnits, {}));
        m_segments.push_back(std::exchange(m_audioUnits, {}));
        m_newestVideoTime = 0;
        m_resumedAt = time;
        play(time);
    }

    static double secondsOf(DL_Channel& channel)
    {
        return static_cast<double>(channel.getMediaTimeAt(0)) / channel.getTimeScale();
    }

    void take(DL_Channel& channel, std::vector<Unit>& units)
    {
        for (Unit& unit : pullUnits(channel)) {
            const double due = static_cast<double>(unit.cts) / channel.getTimeScale();
            // A unit that was not there at the last reading came after it: already late then, it is lost.
            if (m_previous && due < m_previous->clock - m_previous->uncertainty && due >= m_start)
                fault(UT_format("ES %u unit at %.3f s came after the clock had passed it at %.3f s",
                                channel.getESID(), due, m_previous->clock));
            if (&channel == m_video)
                m_newestVideoTime = std::max(m_newestVideoTime, unit.cts);
            units.push_back(std::move(unit));
        }
    }

    void checkTogether(double video, const std::vector<std::pair<uint32_t, double>>& others,
                       double uncertainty)
    {
        for (const auto& [esId, other] : others) {
            if (std::fabs(video - other) > kSyncTolerance + uncertainty)
                fault(UT_format("the video clock at %.3f s and that of ES %u at %.3f s are apart", video,
                                esId, other));
        }
    }

    /// A clock that steps over what it holds makes it overdue at once. A sender report moves the clock by at
    /// most the player's small step, except that the first one after a play may set it back in full, to a
    /// sender that began after the clock did, which holds the presentation but loses nothing. The session's
    /// clock counts whole milliseconds, so that two readings may lie one apart more than the time between.
    void checkPace(double video, std::chrono::steady_clock::time_point time, double uncertainty)
    {
        constexpr double kLargestStep = 0.02, kClockResolution = 0.001;
        if (!m_previous || video <= m_start)
            return;
        const double elapsed = std::chrono::duration<double>(time - m_previous->time).count();
        const double step = video - m_previous->clock - elapsed;
        const double bound = kLargestStep + kClockResolution + uncertainty + m_previous->uncertainty;
        if (step < -bound && !std::exchange(m_setBack, true))
            return;
        if (std::fabs(step) > bound)
            fault(UT_format("the clock stepped from %.3f s to %.3f s in %.3f s", m_previous->clock, video,
                            elapsed));
    }

    /// Every segment holds the samples from where it begins, in order and each once. After a seek the
    /// server times the first sound at the position it went to, which a frame of sound straddles.
    testing::AssertionResult holdsInOrder(const std::vector<Unit>& last,
                                          const std::vector<StreamClip::Sample>& samples, int64_t duration)
    {
        std::vector<const std::vector<Unit>*> segments;
        for (size_t i = &last == &m_videoUnits ? 0 : 1; i < m_segments.size(); i += 2)
            segments.push_back(&m_segments[i]);
        segments.push_back(&last);
        for (const std::vector<Unit>* units : segments) {
            if (units->empty())
                return testing::AssertionFailure() << "a segment is empty";
            // GStreamer times its packets in nanoseconds, and rounds.
            constexpr int64_t kRounding = 2;
            for (size_t i = 0; i < units->size(); ++i) {
                const Unit& unit = (*units)[i];
                const auto index = static_cast<size_t>((unit.cts + kRounding) / duration);
                const bool isTimed =
                    i == 0 || std::abs(unit.cts - static_cast<int64_t>(index) * duration) <= kRounding;
                const bool follows =
                    i == 0 || index == static_cast<size_t>(((*units)[i - 1].cts + kRounding) / duration) + 1;
                if (index >= samples.size() || !isTimed || !follows || unit.bytes != samples[index].bytes)
                    return testing::AssertionFailure()
                           << "unit " << i << " at " << unit.cts << " is not sample " << index;
            }
        }
        return testing::AssertionSuccess();
    }

    void fault(const std::string& text)
    {
        if (m_faults.empty())
            m_faults = text;
    }

    Case m_case;
    UT_Properties m_properties;
    std::optional<Presentation> m_presentation;
    std::vector<DL_Channel*> m_clocks;
    DL_Channel* m_video = nullptr;
    DL_Channel* m_audio = nullptr;
    double m_start = 0.0;
    double m_resumedAt = 0.0;
    bool m_paused = false;
    bool m_setBack = false; ///< Whether the clock was set back since the last play.
    std::optional<Reading> m_previous;
    int64_t m_newestVideoTime = 0;
    std::vector<Unit> m_videoUnits;
    std::vector<Unit> m_audioUnits;
    std::vector<std::vector<Unit>> m_segments;
    std::string m_faults;
};

// GStreamer sends in real time and says nothing of sending ahead. Its sender reports must not step the
// clocks of the streams over what they hold, and all clocks of a presentation must keep together.
TEST(GStreamerSession, KeepsEveryClockWithItsDataAndTheOthers)
{
    const StreamClip clip = makeSmallClip(3);
    const std::vector<StreamClip::Sample> video = clip.samples("v");
    // GStreamer's demultiplexer cuts the encoder's priming frame, which ffprobe times before 0.
    std::vector<StreamClip::Sample> audio = clip.samples("a");
    ASSERT_LT(audio.at(0).seconds, 0.0);
    audio.erase(audio.begin());
    const GStreamerServer server(clip, GStreamerServer::Description::kComplete);
    const LogCapture log;
    std::deque<ClockWatch> watches; // All at once, to save time.
    for (const char* protocol : {"udp", "tcp", "http"}) {
        for (const float bufferTime : {0.5f, 1.0f, 1.5f}) {
            for (const auto start : {ClockWatch::Start::kFromTheStart, ClockWatch::Start::kAfterASeek,
                                     ClockWatch::Start::kAfterAPause})
                watches.emplace_back(server.url(), ClockWatch::Case{protocol, bufferTime, start});
        }
    }

    // The player holds the last picture back, and the sound may end a frame early after a seek.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
        waiting = false;
        for (ClockWatch& watch : watches)
            waiting |= watch.sample(video.size() - 2, audio.size() - 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (ClockWatch& watch : watches)
        watch.check(video, audio);
    if (HasFailure()) {
        std::string lines;
        const std::string text = log.text();
        for (size_t at = text.find("First sender report"); at != std::string::npos;
             at = text.find("First sender report", at + 1))
            lines += text.substr(at, text.find('\n', at) - at) + "\n";
        ADD_FAILURE() << lines;
    }
}

} // namespace
