// The protocols against real peers, with ffprobe as the judge of what should arrive.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/net/ProtocolClient.h"
#include "tests/support/Environment.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/StreamClip.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Samples = std::span<const StreamClip::Sample>;

// Compares the units with the samples from the beginning; further units are allowed. The tolerance
// is in ticks of the unit's time scale, so the default of half a tick permits rounding and no
// more.
void expectUnits(const std::vector<ReceivedUnit>& units, Samples samples, double tolerance = 0.5)
{
    // Must stop the function, since the loop indexes the units by the number of samples.
    ASSERT_GE(units.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const DL_Packet& head = units[i].head;
        // Compared inside EXPECT_TRUE, so that a failure names the unit instead of printing whole
        // frames.
        ASSERT_TRUE(units[i].bytes == samples[i].bytes) << "unit " << i;
        EXPECT_NEAR(head.CTS, samples[i].seconds * head.TimeScale, tolerance) << "unit " << i;
        EXPECT_EQ(head.RandomAccessPoint, samples[i].isKey) << "unit " << i;
        EXPECT_FALSE(head.Corrupted) << "unit " << i;
    }
}

/// A client that has set up both streams of a clip on GStreamer's server.
struct Presentation {
    Presentation(const std::string& protocol, StreamClip::Options options,
                 const std::string& environment = {})
        : clip(std::move(options)),
          server(clip, GStreamerServer::Description::kISMA, environment),
          client(protocol)
    {
        // Each request waits for its answer before the next one goes out. The checks are EXPECT
        // because the ASSERT macros return from the function, which a constructor does not allow.
        client.open(server.url());
        EXPECT_EQ(client.answer(), kOk);
        video = &client.setUp(0);
        EXPECT_EQ(client.answer(), kOk);
        audio = &client.setUp(1);
        EXPECT_EQ(client.answer(), kOk);
    }

    /// Returns the video, to its last frame.
    std::vector<ReceivedUnit> expectVideoFrom(size_t first)
    {
        // The span below only views these samples, so they need a named vector that lives until
        // the comparison is done.
        const std::vector<StreamClip::Sample> samples = clip.samples("v");
        const Samples expected = Samples(samples).subspan(first);
        std::vector<ReceivedUnit> units = video->takeUnits(expected.size());
        expectUnits(units, expected);
        return units;
    }

    void expectWholeClip()
    {
        client.play();
        ASSERT_EQ(client.answer(), kOk);
        EXPECT_EQ(client.playedRange, std::pair(0.0, double(clip.options().seconds)));
        expectVideoFrom(0);

        // The server leaves out the priming sample and the last one.
        const std::vector<StreamClip::Sample> samples = clip.samples("a");
        // Starts at index 1 and is two shorter than the whole: of 88 samples, those with index 1
        // to 86 are expected.
        const Samples expected = Samples(samples).subspan(1, samples.size() - 2);
        expectUnits(audio->takeUnits(expected.size()), expected, 1.5);

        client.request(&DL_RTSPSession::Teardown);
        EXPECT_EQ(client.answer(), kOk);
    }

    // The server is built from the clip and the client connects to the server, so this order of
    // members is required. On destruction the client goes first, while its server is still there.
    StreamClip clip;
    GStreamerServer server;
    ProtocolClient client;
    TestStream* video;
    TestStream* audio;
};

class GStreamerTransport : public testing::TestWithParam<const char*> {};

TEST_P(GStreamerTransport, DeliversTheSamplesOfTheClip)
{
    // Captured before the presentation exists. That is a temporary, destroyed at the end of its
    // statement, so the check below also covers what was logged while it was being torn down.
    const LogCapture log;
    Presentation(GetParam(), {.seconds = 2}).expectWholeClip();
    EXPECT_FALSE(log.contains("Assert")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Protocols, GStreamerTransport, testing::Values("udp", "tcp", "http"));

TEST(GStreamer, JoinsFragmentedAudio)
{
    // An MTU of 100 bytes makes the server cut an audio frame into several packets. The comparison
    // with the clip's samples then proves that they were joined again.
    Presentation("tcp", {.seconds = 1}, "RTSP_AUDIO_PAY='rtpmp4gpay mtu=100'").expectWholeClip();
}

/// Senders choose their packet size: a datagram may be as long as UDP allows, a frame as long as its 16-bit
/// length.
class GStreamerLongPackets : public testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(GStreamerLongPackets, AreTakenWhole)
{
    const auto [protocol, size] = GetParam();
    Presentation(protocol, {.seconds = 1}, UT_format("RTSP_VIDEO_PAY='rtpmp4vpay mtu=%d'", size))
        .expectWholeClip();
}

// 65507 is what remains of the 65535 bytes of an IPv4 packet after 20 bytes of IP header and 8 of
// UDP header. Over TCP and HTTP the 16-bit length of the frame sets the limit.
INSTANTIATE_TEST_SUITE_P(Sizes, GStreamerLongPackets,
                         testing::Values(std::pair("udp", 4000), std::pair("udp", 65507),
                                         std::pair("tcp", 65535), std::pair("http", 65535)));

TEST(GStreamer, Multicasts)
{
    // Stands before the server and the client, so that neither opens a socket earlier.
    RUN_IN_PRIVATE_NETWORK();
    Presentation presentation("udp", {.seconds = 2}, "RTSP_MULTICAST=239.255.0.1");
    EXPECT_TRUE(presentation.video->transport->isMulticast());
    presentation.expectWholeClip();
}

TEST(GStreamer, SeeksToTheKeyFrameBefore)
{
    Presentation presentation("tcp", {});
    ProtocolClient& client = presentation.client;
    client.play();
    ASSERT_EQ(client.answer(), kOk);
    // Waits until media has really arrived, so that the pause interrupts a running stream.
    presentation.video->takeUnits(3);
    client.request(&DL_RTSPSession::Pause);
    ASSERT_EQ(client.answer(), kOk);

    client.play(2.5);
    ASSERT_EQ(client.answer(), kOk);
    // The request for 2.5 s is answered with the key frame before it, at 2.0 s. At 25 frames a
    // second that is frame 50, from which the video is compared below. A unit left over from the
    // first play would come out ahead of it and fail the comparison.
    EXPECT_EQ(client.playedRange, std::pair(2.0, 4.0));
    presentation.expectVideoFrom(50);
}

class GStreamerPacking : public testing::TestWithParam<int> {};

TEST_P(GStreamerPacking, GivesEveryFrameOfAPacketItsOwnTime)
{
    const int bFrames = GetParam();
    // Small pictures at a coarse quantiser give frames short enough for several to share a packet.
    Presentation presentation("tcp", {.source = "testsrc",
                                      .width = 176,
                                      .height = 144,
                                      .seconds = 3,
                                      .encoder = UT_format("-q:v 12 -g 25 -bf %d", bFrames)});
    presentation.client.play();
    ASSERT_EQ(presentation.client.answer(), kOk);

    const std::vector<ReceivedUnit> units = presentation.expectVideoFrom(0);
    // Makes sure that the case tests anything at all: on average a packet has to hold more than
    // two frames. For 75 units, fewer than 37 packets may have arrived.
    EXPECT_LT(presentation.video->statistics().rtpPacketsReceived, static_cast<int>(units.size() / 2));
    for (size_t i = 1; i < units.size(); ++i) {
        // Frames of one packet share its RTP time, so their own times must be worked out. Decoding
        // times have to rise strictly even with B frames, and no frame may be due for decoding
        // after it is shown.
        EXPECT_GT(units[i].head.DTS, units[i - 1].head.DTS) << "unit " << i;
        EXPECT_LE(units[i].head.DTS, units[i].head.CTS) << "unit " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BFrames, GStreamerPacking, testing::Values(0, 2));

TEST(GStreamer, RefusalsBecomeStatuses)
{
    const StreamClip clip({.seconds = 1});
    const GStreamerServer server(clip, GStreamerServer::Description::kStock);
    for (const char* protocol : {"tcp", "http"}) {
        ProtocolClient client(protocol);
        client.open(server.url());
        EXPECT_EQ(client.answer(), kRTSPBadContentType);
        // The same client is opened again, so the first refusal must have left it usable. The 404
        // is an RTSP status for "http" as well, because the tunnel itself was set up and the
        // refusal came through it.
        client.open(server.url() + "-not");
        EXPECT_EQ(client.answer(), OS_statusAt(kRTSPResponseBase, 404));
    }
}

TEST(FFmpeg, MulticastsBothStreams)
{
    RUN_IN_PRIVATE_NETWORK();
    const StreamClip clip({.seconds = 2});
    const std::string videoURL = "rtp://239.255.0.1:5000?ttl=1";
    const std::string audioURL = "rtp://239.255.0.1:5002?ttl=1";
    const std::string sdp = clip.complete(clip.describe(videoURL, audioURL), false);
    DL_SDPSessionDescription description;
    ASSERT_EQ(description.parseText(sdp), kOk);

    TestDispatcher io;
    // A deque keeps its elements in place when another is added, so the first stream can already
    // be running while the second is created.
    std::deque<TestStream> streams;
    for (const DL_SDPMediaDescription& media : description.getMedia()) {
        TestStream& stream = streams.emplace_back(io, media);
        stream.useUDP(media);
        std::scoped_lock guard(io.dispatcher);
        // The sender's own address is no group; the description's must be joined.
        ASSERT_EQ(stream.transport->setServer("127.0.0.1", {}), kOk);
        // Both receivers must be listening before the sender below is run, since multicast packets
        // sent earlier are not repeated.
        ASSERT_EQ(stream.transport->start({.now = io.clock.now()}), kOk);
    }
    ASSERT_EQ(runCommand(clip.sendCommand(videoURL, audioURL)).exitStatus, 0);

    const std::vector<StreamClip::Sample> video = clip.samples("v");
    expectUnits(streams[0].takeUnits(video.size()), video);

    // Times count from the first packet, which is the priming sample.
    std::vector<StreamClip::Sample> audio = clip.samples("a");
    // An AAC frame holds 1024 samples, so at 44100 samples a second frame 2 is expected at 2048 /
    // 44100, about 0.0464 s.
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i].seconds = static_cast<double>(i) * 1024 / 44100;
    expectUnits(streams[1].takeUnits(audio.size() - 1), Samples(audio).first(audio.size() - 1));
}

} // namespace
