// The network session and its channels, over SDP texts: there every request is answered at once.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/SessionRig.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"
#include "tests/support/net/StreamClip.h"

#include <gmock/gmock.h>

namespace {

// Opens sessions on SDP texts built here and checks the results, state and log messages they give.
// describe() makes the text, SessionRig opens it and holds the result of the last request, and the
// tests read that result straight after each call. Time moves only when a test advances the rig's
// clock, so buffering and media times come out as exact numbers. The Reception tests add a UDP
// peer that sends RTP packets to the video channel, which has to be set up before anything is
// sent.
constexpr uint32_t kESID = 5;

// The head goes in before the m= line, so it holds for the whole session, while the payload comes
// last, inside the video section. A payload may therefore open a further m= section, as
// Reception::start() does. The range of 0 to 60 is the source of the 60.0 that the property test
// expects.
std::string describe(const std::string& payload = "a=rtpmap:96 mp4v-es", uint16_t port = 9,
                     const std::string& head = kOpaqueIOD)
{
    return UT_format("v=0\r\na=range:npt=0-60\r\n%sm=video %d RTP/AVP 96\r\nc=IN IP4 127.0.0.1\r\n"
                     "a=mpeg4-esid:%d\r\n%s\r\n",
                     head.c_str(), port, kESID, payload.c_str());
}

// Holds for a session that was not opened, one whose opening was refused and one that was
// deinitialized. The closing onReposition() gives nothing to check; it only has to return.
void expectNothingToTell(DL_Session& session)
{
    EXPECT_EQ(session.getDuration(), -1.0);
    EXPECT_FALSE(session.needsAllChannels() || session.isPrebuffered() || session.isFrozen(nullptr));
    EXPECT_EQ(session.getChannelAt(0), nullptr);
    session.onReposition();
}

TEST(NetworkSession, OpensOnlyAPresentationOfAKnownVersion)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    const std::string iod = kOpaqueIOD;
    const std::pair<std::string, OS_Status> cases[] = {
        {"", kInternalError},
        {iod, kOk},
        {iod + "a=isma-compliance:1,1.0,2.0\r\n", kOk},
        {iod + "a=isma-compliance:1,1.1,1.1\r\n", kISMAVersionNotSupported},
    };
    for (const auto& [head, status] : cases) {
        SCOPED_TRACE(head);
        SessionRig rig;
        ASSERT_EQ(rig.openSDP(describe("a=rtpmap:96 mp4v-es", 9, head)), status);
        // Compares two booleans, so the message must be there for the refused version and must be
        // absent in the other cases.
        EXPECT_EQ(rig.log.contains("Unsupported ISMA version: 1.1"), status == kISMAVersionNotSupported);
        if (status != kOk) {
            expectNothingToTell(*rig);
            continue;
        }
        EXPECT_EQ(rig.iod, fromHex("02 01 00"));
        // Of the heads that open, only the one with a compliance line differs from iod, so that
        // line is what makes a session need all its channels.
        EXPECT_EQ(rig->needsAllChannels(), head != iod);
    }

    // Comes after the loop, which needs the version check in force. With this setting the head
    // that was refused there opens.
    const ScopedConfig lenient("isma.ignoreCompliance", "TRUE");
    EXPECT_EQ(SessionRig().openSDP(describe("a=rtpmap:96 mp4v-es", 9, cases[3].first)), kOk);
    EXPECT_EQ(Presentation("RTSP://127.0.0.1/a").initStatus(), kBadURL);
    EXPECT_EQ(Presentation("file:/no/such.sdp").initStatus(), kFileNotFound);
}

TEST(NetworkSession, RefusesRequestsOutOfOrderAndIsNoWorseForThem)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    DL_NetworkSession unopened({"rtsp://127.0.0.1/a"});
    expectNothingToTell(unopened);

    SessionRig rig;
    ASSERT_EQ(rig.openSDP(describe()), kOk);
    // The channel exists once the session is open but is not attached yet, so it answers with an
    // empty name, -1 packets and media time 0.
    DL_Channel& channel = rig.channel(kESID);
    int64_t time = 0;
    EXPECT_EQ(channel.getName(), "");
    EXPECT_EQ(channel.skipToRandomAccessPoint(0, time), kInternalError);
    EXPECT_EQ(channel.getStatistics().transportPackets, -1);
    EXPECT_EQ(channel.getMediaTimeAt(0), 0);

    const auto init = [&] { rig.initAgain(); };
    const auto attach = [&] { rig->setupChannel(channel, continuousStream()); };
    const auto detach = [&] { rig->closeChannel(channel); };
    const auto play = [&] { rig->play(0.0, -1.0, true); };
    const auto pause = [&] { rig->pause(); };
    const auto deinit = [&] { rig->deinit(); };
    // The rows are one sequence, and each expects the state that the rows before it left. Play is
    // refused with kRTSPNoChannels until a channel is attached, and the second detach and attach
    // happen while the session plays: the pause after them succeeds without another play. Moving a
    // row changes what the later ones should return.
    const std::pair<std::function<void()>, OS_Status> requests[] = {
        {init, kSessionAlreadyInitialized},
        {pause, kSessionNotPlaying},
        {play, kRTSPNoChannels},
        {detach, kChannelNotAttached},
        {attach, kOk},
        {attach, kChannelAlreadyAttached},
        {play, kOk},
        {play, kSessionAlreadyPlaying},
        {detach, kOk},
        {attach, kOk},
        {pause, kOk},
        {play, kOk},
        {deinit, kOk},
        {deinit, kSessionNotInitialized},
        {attach, kSessionNotInitialized},
        {play, kSessionNotInitialized},
    };
    for (int step = 0; const auto& [request, status] : requests) {
        request();
        EXPECT_EQ(rig.result(), status) << "request " << step++;
    }
    expectNothingToTell(*rig);
}

TEST(NetworkSession, PrebuffersOnTheWallClockWhenItHasNoServer)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    // The setting is in seconds, so 2.5 gives 2500 ms; -1 comes out as 5000 ms.
    for (const auto& [setting, milliseconds] : {std::pair("-1", 5000u), std::pair("2.5", 2500u)}) {
        SessionRig rig;
        rig.properties.setString("network.bufferSize", setting);
        ASSERT_EQ(rig.openSDP(describe()), kOk);
        rig->openChannel(rig.channel(kESID));
        ASSERT_EQ(rig.result(), kOk);
        // Time between opening the channel and play must not count. Measured from the opening, the
        // first check below would find 700 + 4999 = 5699 ms gone, more than the 5000 needed, and
        // the session would be prebuffered too early.
        rig.clock->advance(700);
        rig->play(0.0, -1.0, true);
        ASSERT_EQ(rig.result(), kOk);

        rig.clock->advance(milliseconds - 1);
        EXPECT_FALSE(rig->isPrebuffered());
        rig.clock->advance(1);
        EXPECT_TRUE(rig->isPrebuffered());
    }
}

TEST(NetworkSession, GivesAPropertyOnlyToABufferOfItsSize)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    using Property = DL_NetworkSession::Property;
    SessionRig rig;
    ASSERT_EQ(rig.openSDP(describe()), kOk);
    auto& session = static_cast<DL_NetworkSession&>(*rig);
    double value = 0.0;
    size_t written = 0;
    // A view of the bytes of value itself, so what getProperty() writes is read back as a double.
    const auto buffer = std::as_writable_bytes(std::span(&value, 1));
    EXPECT_EQ(session.getProperty(Property::kDuration, buffer, &written), kOk);
    EXPECT_EQ(std::pair(value, written), std::pair(60.0, sizeof value));
    // Four bytes are half a double; the request is refused rather than filled in part.
    EXPECT_EQ(session.getProperty(Property::kBufferTime, buffer.first(4)), kBadSessionPropertySize);
    EXPECT_EQ(session.getProperty(Property::kVideoSize, buffer), kUnknownSessionProperty);
    EXPECT_EQ(session.getProperty(Property{6}, buffer), kUnknownSessionProperty);
}

TEST(NetworkChannel, TakesItsFormatFromTheDescription)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    // A refused set-up is expected to leave the time scale and stream type at 0 and the config
    // empty. An empty logged accepts any log, since every text contains the empty string.
    struct Case {
        const char* lines;
        OS_Status setup;
        uint32_t timeScale;
        int streamType;
        const char* config;
        const char* logged;
    };
    // The rate after the slash becomes the time scale; mp4v-es without one gets 90000, but
    // mpeg4-generic without one is refused. Format keys match in either case and the first of two
    // equal ones counts: CONFIG=0aFf1234 wins over config=00, and StreamType=5 over 3. A config
    // that is not hexadecimal, such as 12g0, is logged and left empty, and the set-up still
    // succeeds.
    const Case cases[] = {
        {"a=rtpmap:96 MP4V-ES", kOk, 90000, 4, "", "SL=0 RTP=90000"},
        {"a=rtpmap:96 mp4v-es/90000\r\na=rtpmap:97 x-mp4-es/600", kOk, 600, 0, "", ""},
        {"a=rtpmap:96 mp4v-es/25\r\na=fmtp:96 x=1; streamtype=5; CONFIG=0aFf1234;config=00", kOk, 25, 5,
         "0A FF 12 34", ""},
        {"a=rtpmap:96 mpeg4-generic/8000\r\na=fmtp:96 StreamType=5;config=12g0;StreamType=3", kOk, 8000, 5,
         "", "Erorr in reading DSI"},
        {"a=rtpmap:96 mpeg4-generic", kInternalError, 0, 0, "", ""},
        {"a=rtpmap:96 H264/90000", kRTPUnknownPayloadType, 0, 0, "", "Failed to find a usable RTP payload"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines);
        SessionRig rig;
        // Opening succeeds for all these texts, even with a payload that cannot be used. The
        // refusal comes from setupChannel().
        ASSERT_EQ(rig.openSDP(describe(test.lines)), kOk);
        DL_Channel& channel = rig.channel(kESID);
        rig->setupChannel(channel, continuousStream());
        EXPECT_EQ(rig.result(), test.setup);
        EXPECT_EQ(channel.isAttached(), test.setup == kOk);
        EXPECT_EQ(channel.getTimeScale(), test.timeScale);
        EXPECT_EQ(static_cast<int>(channel.getStreamType()), test.streamType);
        EXPECT_EQ(toHex(channel.getDecoderSpecificInfo()), test.config);
        EXPECT_THAT(rig.log.text(), testing::HasSubstr(test.logged));
    }
}

TEST(NetworkChannel, CapsABufferSizeThatPassesThirtyTwoBits)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    SessionRig rig;
    ASSERT_EQ(rig.openSDP(describe()), kOk);
    // The second argument is 2,863,312,330, which still fits 32 bits. One and a half times that is
    // 4,294,968,495, or 4194305 kB, the size in the message. That is 1,199 above 2^32, so a size
    // kept in 32 bits would wrap to 1,199 bytes and look too small to need a cap.
    rig->setupChannel(rig.channel(kESID), continuousStream(3.0f, 0x1'0000'0000 / 3 * 2 + 800));
    EXPECT_EQ(rig.result(), kOk);
    EXPECT_TRUE(rig.log.contains("unreasonable buffer size of 4194305 kB, reducing to 32000 kB"))
        << rig.log.text();
}

/// A video channel of the smallest buffer, joined while its session plays, and the peer that sends to it.
class Reception : public testing::Test {
protected:
    static constexpr uint32_t kCapacity = 131072;

    void start()
    {
        // The audio section has no mpeg4-esid line and is reached as channel 0. It is opened first
        // because play() is refused without a channel, and so the video channel can join a session
        // that already plays.
        const std::string other = "m=audio 9 RTP/AVP 96\r\nc=IN IP4 127.0.0.1\r\na=rtpmap:96 mpeg4-generic/1";
        ASSERT_EQ(m_rig.openSDP(describe("a=rtpmap:96 mp4v-es\r\n" + other, m_peer.port())), kOk);
        m_rig->openChannel(m_rig.channel(0));
        ASSERT_EQ(m_rig.result(), kOk);
        m_rig->play(0.0, -1.0, true);
        ASSERT_EQ(m_rig.result(), kOk);
        m_channel = &m_rig.channel(kESID);
        m_rig->setupChannel(*m_channel, continuousStream(1.0f, 0));
        ASSERT_EQ(m_rig.result(), kOk);
    }

    /// An intra picture, whose packets are sent one by one as they are taken in.
    void sendFrame(uint32_t number, size_t size, bool isMarked = true)
    {
        constexpr size_t kPacketSize = 1000;
        // The length is given because the literal begins with zero bytes, which would end it at
        // once. 00 00 01 B6 starts an MPEG-4 picture, and the two top bits of the next byte, both
        // 0, make it intra coded. The size must be at least 5, or size - 5 wraps around.
        const std::string frame = std::string("\0\0\1\xB6\0", 5) + std::string(size - 5, 'v');
        for (size_t offset = 0; offset < size; offset += kPacketSize) {
            // Only the packet that reaches the end is marked: of 3000 bytes, the one at offset
            // 2000.
            const bool marker = isMarked && offset + kPacketSize >= size;
            m_peer.sendTo(localPortOf(*m_channel),
                          makeRTP({m_sent++, number * 3600, marker}, frame.substr(offset, kPacketSize)));
            // m_sent was raised while the packet was built, so it now equals the number sent.
            // Waiting for each packet to be counted keeps them from piling up in the socket, where
            // some could be lost.
            ASSERT_TRUE(waitUntil([&] { return m_channel->getStatistics().rtpPacketsReceived == m_sent; },
                                  std::chrono::seconds(10)))
                << "packet " << m_sent << "\n"
                << m_rig.log.text();
            ASSERT_LE(m_channel->getStatistics().bufferedBytes, kCapacity);
        }
    }

    UDPPeer m_peer;
    SessionRig m_rig;
    DL_Channel* m_channel = nullptr;
    uint16_t m_sent = 0;
};

TEST_F(Reception, GoesOnAfterAUnitThatNeverEndsAndDropsTheOldestWhenFull)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    ASSERT_NO_FATAL_FAILURE(start());
    // These 200 packets exceed kCapacity and none has the marker, so the channel cannot wait for
    // the unit to be complete.
    ASSERT_NO_FATAL_FAILURE(sendFrame(0, 200'000, false));
    for (uint32_t number = 1; number <= 60; ++number)
        ASSERT_NO_FATAL_FAILURE(sendFrame(number, 3000));
    EXPECT_GT(m_channel->getStatistics().bufferFillPercent, 90u);

    DL_Packet* first = nullptr;
    ASSERT_EQ(m_channel->nextAccessUnit(first), kOk);
    EXPECT_TRUE(first->Discontinuity);
    const std::vector<Unit> units = pullUnits(*m_channel);
    ASSERT_GE(units.size(), 30u);
    // Picture 60 is held back, as nothing follows it, so 59 is the last one out. With 35 units
    // after the first, those are 25 to 59 and the first is 59 - 35 = 24. A gap anywhere among them
    // would break the sum.
    EXPECT_EQ(first->CTS, static_cast<int64_t>(59 - units.size()) * 3600);
    EXPECT_EQ(units.back().cts, 59 * 3600);

    // A unit that is still out keeps its memory.
    m_rig.destroy();
    EXPECT_EQ(first->payload().back(), 'v');
    // The test took this unit itself, so it must release it, here after the session is gone.
    DL_Packet::releaseChain(first);
}

TEST_F(Reception, IsWrittenToThePacketDump)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    const TempDir folder;
    const ScopedConfig dump("packetdump.output", folder.path("dump"));
    ASSERT_NO_FATAL_FAILURE(start());
    // Sets the numbers in the dump: packets arrive at 1500 ms, and with a buffer of one second the
    // media time is 0.5 s, which is 45000 at 90000 to the second.
    m_rig.clock->advance(1500);
    for (uint32_t number = 0; number < 3; ++number)
        ASSERT_NO_FATAL_FAILURE(sendFrame(number, 2000));
    // The last picture, which nothing has followed, is due by then too.
    EXPECT_EQ(pullUnits(*m_channel).size(), 3u);
    m_rig->closeChannel(*m_channel);
    EXPECT_EQ(readText(folder.path("dump")),
              "es=5 ok=1 rap=1 ct=0/0.000 dt=0/0.000 mediaTime=45000 len=2000 arr=1500\n"
              "es=5 ok=1 rap=1 ct=3600/0.040 dt=3600/0.040 mediaTime=45000 len=2000 arr=1500\n"
              "es=5 ok=1 rap=1 ct=7200/0.080 dt=7200/0.080 mediaTime=45000 len=2000 arr=1500\n"
              "es=5 tx=6 (6kB) rtp=6/6 (5kB) sl=-1/-1 (0kB) au=3/-1 (5kB)\n");
}

TEST(DataBufferChannel, DeliversItsUnitOnceAndFollowsThePlayAnswers)
{
    RUN_IN_PRIVATE_NETWORK(); // an SDP session listens on the ports that its sender was told
    const StreamClip clip({.seconds = 1});
    SessionRig rig;
    ASSERT_EQ(rig.openSDP(clip.complete(clip.describe("rtp://127.0.0.1:9", ""), false)), kOk);
    DL_Channel& descriptors = rig.channel(1);
    EXPECT_EQ(descriptors.getName(), "iod_esid=1");
    rig->setupChannel(descriptors, continuousStream(2.0f));
    ASSERT_EQ(rig.result(), kOk);

    // The count is the number of object descriptors expected from each play: the unit comes with
    // the first and is not repeated for the second.
    for (const size_t count : {1, 0}) {
        rig->play(10.0, -1.0, true);
        ASSERT_EQ(rig.result(), kOk);
        rig.clock->advance(300);
        // Play at 10 s, less the buffer of 2 s, plus the 300 ms gone since, gives 8.3 s. The
        // second round expects the same, so its play must start the time afresh.
        EXPECT_EQ(descriptors.getMediaTimeAt(0), 8300);

        OD_ODSet set;
        for (const Unit& unit : pullUnits(descriptors))
            applyODUnit(unit.bytes, set);
        EXPECT_EQ(set.getODCount(), count);
        DL_Packet* unit = nullptr;
        EXPECT_EQ(descriptors.nextAccessUnit(unit), kEndOfStream);
        rig->pause();
        ASSERT_EQ(rig.result(), kOk);
    }
}

} // namespace
