// What the sessions deliver from ffmpeg and GStreamer, with ffprobe as the judge.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/SessionRig.h"
#include "tests/player/dmif/streaming/Viewer.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"

#include <cstring>
#include <deque>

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

} // namespace
