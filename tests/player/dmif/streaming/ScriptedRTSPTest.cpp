// The sessions against a scripted server, for what GStreamer never does.

#include "general/util/UT_Text.h"
#include "player/dmif/DL_SessionFactory.h"
#include "tests/player/dmif/streaming/SessionRig.h"
#include "tests/support/Files.h"
#include "tests/support/net/ScriptedServer.h"

#include <gmock/gmock.h>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// As the answer to a SETUP during a session, this makes a reopening session try again on a second
// connection.
constexpr int kMethodNotAllowed = 405;

/// Streams 1 to 3, each of whose packets is one unit, timed in milliseconds unless `rtpMap` says otherwise.
std::string describe(const std::string& rtpMap = "mpeg4-generic/1000")
{
    std::string text = std::string("v=0\r\na=range:npt=0-60\r\n") + kOpaqueIOD;
    // One number serves as track, ES and channel id, so the tests can use the same id everywhere.
    for (int id = 1; id <= 3; ++id) {
        text += UT_format("m=audio 0 RTP/AVP 96\r\nc=IN IP4 0.0.0.0\r\na=rtpmap:96 %s\r\n"
                          "a=control:track%d\r\na=mpeg4-esid:%d\r\n",
                          rtpMap.c_str(), id, id);
    }
    return text;
}

/// The server's side of one RTSP session.
class Peer {
public:
    explicit Peer(ScriptedServer& server) : m_connection(server.accept()) {}

    void serve(const std::string& start, int status = 200, const std::string& headers = {},
               const std::string& body = {})
    {
        // Kept so that a test can look at the request's other headers afterwards.
        request = m_connection.serve(headers, body, status);
        EXPECT_THAT(request, StartsWith(start));
    }

    void serveDescribe(int status = 200) { serve("DESCRIBE", status, {}, describe(rtpMap)); }

    void serveSetup(int id, int status = 200)
    {
        // Track 1 gets channels 2-3 and track 2 gets 4-5; makeUnit() relies on the same rule. Only
        // granted streams enter the RTP-Info that the next PLAY announces.
        serve("SETUP", status, UT_format("Transport: RTP/AVP/TCP;interleaved=%d-%d\r\n", 2 * id, 2 * id + 1));
        EXPECT_THAT(request, HasSubstr(UT_format("/track%d RTSP", id)));
        if (status == 200)
            m_rtpInfo += UT_format("%surl=track%d;seq=0;rtptime=0", m_rtpInfo.empty() ? "" : ",", id);
    }

    void servePlay(int status = 200)
    {
        // RTP-Info promises seq=0 for every stream, so the numbering has to start again with each
        // PLAY.
        m_sequenceNumbers = {};
        serve("PLAY", status, "x-prebuffer: time=0\r\nRTP-Info: " + m_rtpInfo + "\r\n");
    }

    /// The answer and the first unit of each stream, in one write, as a server that sends at once may.
    void servePlayAndSend(const std::vector<std::pair<int, std::string>>& units)
    {
        // serve() would send the answer by itself, so the steps are done singly here and the units
        // are appended before the one send.
        m_sequenceNumbers = {};
        request = m_connection.readRequest();
        EXPECT_THAT(request, StartsWith("PLAY"));
        std::string bytes = m_connection.makeAnswer("x-prebuffer: time=0\r\nRTP-Info: " + m_rtpInfo + "\r\n");
        for (const auto& [id, unit] : units)
            bytes += makeUnit(id, 0, unit);
        m_connection.send(bytes);
    }

    /// The time counts from where the last PLAY began.
    void send(int id, uint32_t time, const std::string& unit) { m_connection.send(makeUnit(id, time, unit)); }

    std::string request;
    std::string rtpMap = "mpeg4-generic/1000";

private:
    std::string makeUnit(int id, uint32_t time, const std::string& unit)
    {
        // Ids 1 to 3 index the array directly and entry 0 stays unused; at() throws for a larger
        // id.
        const RTPHeader header{m_sequenceNumbers.at(static_cast<size_t>(id))++, time};
        return makeFrame(static_cast<uint8_t>(2 * id), makeRTP(header, unit));
    }

    ScriptedConnection m_connection;
    std::string m_rtpInfo;
    std::array<uint16_t, 4> m_sequenceNumbers{};
};

std::string nextText(DL_Channel& channel)
{
    // The placeholder makes a missing unit show up as a readable mismatch, where front() of an
    // empty vector would be undefined.
    const std::vector<Unit> units = awaitUnits(channel, 1);
    return units.empty() ? "nothing" : std::string(UT_asText(units.front().bytes));
}

// Each step has the same order: give the session a command, answer the request it sends through
// the peer, then take the result. Taking the result first would wait for an answer that the test
// has not yet sent.
class ScriptedSession : public testing::Test {
protected:
    enum class Kind { kPlain, kReopening };

    void open(Kind kind, const char* protocol = "tcp", const std::string& rtpMap = "mpeg4-generic/1000")
    {
        m_rig.properties.setString("network.protocol", protocol);
        if (kind == Kind::kPlain) {
            m_rig.open({m_server.url()});
        } else {
            std::unique_ptr<DL_Session> prototype;
            ASSERT_EQ(DL_CreateSessionForURL(m_server.url(), prototype), kOk);
            m_rig.open(prototype->clone());
        }
        // The peer takes the session's connection here, and needs the rtpMap before
        // serveDescribe() builds the description from it.
        m_peer.emplace(m_server).rtpMap = rtpMap;
        m_peer->serveDescribe();
        ASSERT_EQ(m_rig.result(), kOk);
    }

    void requestSetup(int id, const DL_ChannelSetup& setup = continuousStream(5.0f))
    {
        // Only starts the request. The caller answers the SETUP, if one is due, and takes the
        // result.
        m_rig->setupChannel(m_rig.channel(static_cast<uint32_t>(id)), setup);
    }

    void attach(int id)
    {
        requestSetup(id);
        m_peer->serveSetup(id);
        ASSERT_EQ(m_rig.result(), kOk);
    }

    void play(double start, bool reposition = true)
    {
        // With reposition false the session resumes after a pause instead of starting afresh at
        // the given time.
        m_rig->play(start, -1.0, reposition);
        m_peer->servePlay();
        ASSERT_EQ(m_rig.result(), kOk);
    }

    void pause()
    {
        m_rig->pause();
        m_peer->serve("PAUSE");
        ASSERT_EQ(m_rig.result(), kOk);
    }

    /// Answers the pending request for a stream with 405, and takes the connection that follows.
    Peer refuse(int id)
    {
        // The old connection stays with m_peer, because the session keeps using it until the new
        // one has taken over.
        m_peer->serveSetup(id, kMethodNotAllowed);
        return Peer(m_server);
    }

    ScriptedServer m_server;
    std::optional<Peer> m_peer;
    // Declared last and so destroyed first, while the server and the peer still exist.
    SessionRig m_rig;
};

TEST_F(ScriptedSession, AsksAgainForAStreamThatWasRefused)
{
    open(Kind::kReopening);
    DL_Channel& channel = m_rig.channel(1);
    m_rig->openChannel(channel);
    m_peer->serveSetup(1, 453);
    // Each refusal comes back as a result of its own, made from the RTSP status, and leaves the
    // channel free for another SETUP.
    EXPECT_EQ(m_rig.result(), OS_statusAt(kRTSPResponseBase, 453));
    requestSetup(1);
    m_peer->serveSetup(1, 500);
    EXPECT_EQ(m_rig.result(), OS_statusAt(kRTSPResponseBase, 500));
    EXPECT_FALSE(channel.isAttached());

    attach(1);
    m_rig->closeChannel(channel);
    EXPECT_EQ(m_rig.result(), kOk);
    // No peer answers this one: closing the channel left the stream set up at the server, so the
    // session can grant it alone.
    requestSetup(1);
    EXPECT_EQ(m_rig.result(), kOk);
    play(0.0); // The server has heard nothing since the SETUP that it granted.
}

TEST_F(ScriptedSession, FetchesADiscreteStreamOverTCPUnlessItWasOpenedFirst)
{
    open(Kind::kPlain, "udp");
    // The zero margin marks the stream as discrete. The refusals with 500 keep the channels
    // unattached, so that a later setup has to send a new SETUP whose transport can be read.
    requestSetup(1, {.margin = 0.0f});
    m_peer->serveSetup(1, 500);
    EXPECT_THAT(m_peer->request, HasSubstr("Transport: RTP/AVP/TCP;unicast"));
    m_rig.answer();

    // Opening sends a SETUP before any margin is known. The setup that follows then stays with UDP
    // in spite of its zero margin.
    m_rig->openChannel(m_rig.channel(2));
    m_peer->serveSetup(2, 500);
    m_rig.answer();
    requestSetup(2, {.margin = 0.0f});
    m_peer->serveSetup(2, 500);
    EXPECT_THAT(m_peer->request, HasSubstr("Transport: RTP/AVP;unicast;client_port="));
}

TEST_F(ScriptedSession, FreezesEveryStreamForALatePacketAndGoesOnFromThere)
{
    open(Kind::kPlain);
    attach(1);
    attach(2);
    play(10.0);
    DL_Channel& late = m_rig.channel(1);
    DL_Channel& punctual = m_rig.channel(2);
    const auto mediaTimes = [&] { return std::pair(late.getMediaTimeAt(0), punctual.getMediaTimeAt(0)); };
    const auto bothAt = [](int64_t time) { return std::pair(time, time); };

    // The margin of 5.0 s holds the media clock at 10000 until 5000 ms after the PLAY, so 4999 is
    // one short.
    m_rig.clock->advance(4999);
    EXPECT_FALSE(m_rig->isPrebuffered());
    m_rig.clock->advance(1);
    EXPECT_TRUE(m_rig->isPrebuffered());
    // Lateness is the time since the PLAY less the packet's time: 5000 - 1000 = 4000 ms, which is
    // still tolerated.
    m_peer->send(1, 1000, "4000 ms late");
    EXPECT_EQ(nextText(late), "4000 ms late");

    // Now 5002 ms have passed, so the packet for 1001 is 4001 ms late and freezes the session. The
    // packet of the other stream is sent first, to show that it is held back and not lost.
    m_rig.clock->advance(2);
    m_peer->send(2, 5000, "in time");
    m_peer->send(1, 1001, "4001 ms late");
    double freezeTime = 0.0;
    ASSERT_TRUE(waitUntil([&] { return m_rig->isFrozen(&freezeTime); }));
    // The PLAY began at 10 s and the late packet is for 1001 ms after that.
    EXPECT_EQ(freezeTime, 11.001);
    EXPECT_TRUE(pullUnits(punctual).empty());
    // The media clocks had run for 2 ms after prebuffering and stay at 10002 however long the
    // freeze lasts.
    m_rig.clock->advance(9000);
    EXPECT_EQ(mediaTimes(), bothAt(10002));

    pause();
    // Resuming at the freeze time neither moves the clocks there nor prebuffers again: they run on
    // from 10002 at once.
    play(freezeTime, false);
    m_rig.clock->advance(100);
    EXPECT_EQ(mediaTimes(), bothAt(10102));
    EXPECT_EQ(nextText(punctual), "in time");

    // The server has gone back to before the freeze: the clocks wait for it, but need no further request.
    m_peer->send(1, static_cast<uint32_t>(-1001), "key frame");
    ASSERT_TRUE(waitUntil([&] { return m_rig->isFrozen(nullptr); }));
    // This PLAY began at 11.001 s, so the key frame is for 10.000 s, 102 ms behind the clocks at
    // 10102. They wait for that and the margin of 5000 ms, then run for the last 100 ms to 10202.
    m_rig.clock->advance(5102 + 100);
    EXPECT_EQ(mediaTimes(), bothAt(10202));
}

// A server may send right behind its answer to PLAY, so that the first packets come in the same read.
TEST_F(ScriptedSession, KeepsWhatComesWithTheAnswerToAResumingPlay)
{
    open(Kind::kPlain);
    attach(1);
    attach(2);
    play(0.0);
    m_peer->send(1, 0, "before");
    EXPECT_EQ(nextText(m_rig.channel(1)), "before");
    pause();

    // The play() helper would answer with servePlay(), which sends no units along with the answer.
    m_rig->play(2.0, -1.0, false);
    m_peer->servePlayAndSend({{1, "first"}, {2, "second"}});
    ASSERT_EQ(m_rig.result(), kOk);
    EXPECT_EQ(nextText(m_rig.channel(1)), "first");
    EXPECT_EQ(nextText(m_rig.channel(2)), "second");
    EXPECT_FALSE(m_rig.log.contains("No handler")) << m_rig.log.text();
}

// The null SL packet header of predefined 1 carries neither time stamps nor random access points, and gives
// no durations: the RTP time stamps time the units, and any unit may begin the stream.
TEST_F(ScriptedSession, TimesTheUnitsOfAStreamWithoutSLHeadersByTheirRTPTimeStamps)
{
    open(Kind::kPlain, "tcp", "X-MP4-ES/90000");
    DL_ChannelSetup setup = continuousStream(5.0f);
    setup.slConfig.predefined = 1;
    ASSERT_TRUE(setup.slConfig.applyPredefined());
    requestSetup(1, setup);
    m_peer->serveSetup(1);
    ASSERT_EQ(m_rig.result(), kOk);
    play(0.0);

    // The units are 3600 ticks apart, 40 ms at 90000 Hz, and carry the single bytes A, B and C,
    // which are 41, 42 and 43 in hex. The times are expected in ticks, not in milliseconds.
    for (uint32_t n = 0; n < 3; ++n)
        m_peer->send(1, 3600 * n, std::string(1, static_cast<char>('A' + n)));
    const std::vector<Unit> units = awaitUnits(m_rig.channel(1), 3);
    const auto unit = [](int64_t time, const char* bytes) { return Unit{time, time, true, fromHex(bytes)}; };
    EXPECT_EQ(units, (std::vector{unit(0, "41"), unit(3600, "42"), unit(7200, "43")}));
    EXPECT_EQ(m_rig.channel(1).getTimeScale(), 90000U);
    EXPECT_FALSE(m_rig.log.contains("Unknown DTS")) << m_rig.log.text();
}

TEST_F(ScriptedSession, NeverFreezesWhenRebufferingIsOff)
{
    const ScopedConfig off("network.rebuffer", "false");
    open(Kind::kPlain);
    attach(1);
    play(0.0);
    // The packet for time 0 comes 20000 ms after the PLAY, far beyond the 4000 ms that are
    // tolerated when rebuffering is on.
    m_rig.clock->advance(20000);
    m_peer->send(1, 0, "late");
    EXPECT_EQ(nextText(m_rig.channel(1)), "late");
}

TEST_F(ScriptedSession, ReopensForASetupDuringPlayWhileItsChannelsAreInUse)
{
    open(Kind::kReopening);
    attach(1);
    play(7.0);
    DL_Channel& first = m_rig.channel(1);
    DL_Channel& added = m_rig.channel(3);
    m_peer->send(1, 0, "old");
    // This unit of the first session is held across both re-opens, and its bytes have to outlive
    // that session.
    DL_Packet* held = nullptr;
    ASSERT_TRUE(waitUntil([&] { return first.nextAccessUnit(held) == kOk; }));

    // Two re-opens, so that the first session is destroyed too.
    std::jthread host([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            // A second thread reads the channel while sessions are exchanged beneath it. It must
            // see neither a stray unit nor a freeze.
            EXPECT_TRUE(pullUnits(first).empty() && !m_rig->isFrozen(nullptr));
            std::this_thread::yield();
        }
    });
    // The new session sets up the streams already in use first, in their old order, and the
    // requested one last.
    for (const std::vector<int>& order : {std::vector{1, 3}, std::vector{1, 3, 2}}) {
        requestSetup(order.back());
        Peer next = refuse(order.back());
        next.serveDescribe();
        for (const int id : order)
            next.serveSetup(id);
        next.servePlay();
        // The clock never advances in this test, so playback still stands at 7.0 and the new
        // session has to begin there.
        EXPECT_THAT(next.request, HasSubstr("Range: npt=7.0"));
        // The host hears nothing until the old session has been torn down, and then gets one
        // answer, for the channel it asked for.
        EXPECT_FALSE(m_rig.hasAnswer());
        m_peer->serve("TEARDOWN");

        const AnswerLog::Answer answer = m_rig.answer();
        EXPECT_EQ(answer.result, kOk);
        EXPECT_EQ(answer.channel, &m_rig.channel(static_cast<uint32_t>(order.back())));
        // From here on the new connection is the session's only one, and the next round refuses on
        // it.
        m_peer = std::move(next);
    }
    // Assigning an empty jthread asks the old one to stop and joins it. This must come before the
    // next units are sent, or the thread would take them.
    host = {};

    EXPECT_EQ(UT_asText(held->payload()), "old");
    first.releaseAccessUnit(held);
    m_peer->send(1, 0, "new");
    m_peer->send(3, 0, "added");
    EXPECT_EQ(nextText(first), "new");
    EXPECT_EQ(nextText(added), "added");
    EXPECT_TRUE(m_rig.log.contains("Reopening, cannot do SETUP after PLAY on channel 3 (url=rtsp://"));
    EXPECT_FALSE(m_rig.log.contains("Assert")) << m_rig.log.text();
}

TEST_F(ScriptedSession, ReopensWithoutPlayingWhenPaused)
{
    open(Kind::kReopening);
    m_rig->openChannel(m_rig.channel(2));
    m_peer->serveSetup(2);
    ASSERT_EQ(m_rig.result(), kOk);
    play(0.0);
    pause();

    m_rig->openChannel(m_rig.channel(1));
    Peer next = refuse(1);
    // Stream 2 was attached before, so it comes first. No PLAY follows, since the session was
    // paused.
    next.serveDescribe();
    next.serveSetup(2);
    next.serveSetup(1);
    m_peer->serve("TEARDOWN");
    const AnswerLog::Answer answer = m_rig.answer();
    // The answer names the command that the host gave, although the session carried it out by
    // re-opening.
    EXPECT_EQ(std::pair(answer.request, answer.result), std::pair(std::string("open"), kOk));

    // The TEARDOWN arriving on the new connection shows that the session has moved there.
    m_rig->deinit();
    next.serve("TEARDOWN");
    EXPECT_EQ(m_rig.result(), kOk);
}

TEST_F(ScriptedSession, PlaysOnAsBeforeWhereverAReopenFails)
{
    open(Kind::kReopening);
    attach(1);
    play(0.0);
    // The steps are 0 for DESCRIBE, 1 and 2 for the SETUP of that track, and 3 for PLAY. With
    // failing at 2, DESCRIBE and the first SETUP are granted and the second SETUP gets the 405.
    for (int failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(failing);
        const auto statusOf = [&](int step) { return step == failing ? kMethodNotAllowed : 200; };
        requestSetup(2);
        Peer next = refuse(2);
        next.serveDescribe(statusOf(0));
        // Stops at the step that fails: one SETUP when failing is 1, both when it is 2 or 3, none
        // when it is 0.
        for (int id = 1; id <= std::min(failing, 2); ++id)
            next.serveSetup(id, statusOf(id));
        if (failing == 3)
            next.servePlay(statusOf(3));
        // After a refused DESCRIBE the session drops the new connection without a TEARDOWN; after
        // any later refusal it sends one.
        if (failing > 0)
            next.serve("TEARDOWN");

        EXPECT_EQ(m_rig.result(), OS_statusAt(kRTSPResponseBase, kMethodNotAllowed));
        EXPECT_FALSE(m_rig.channel(2).isAttached());
        // m_peer is still the first connection, never paused or replaced, so its sequence numbers
        // simply run on from round to round.
        m_peer->send(1, static_cast<uint32_t>(failing), "still here");
        EXPECT_EQ(nextText(m_rig.channel(1)), "still here");
    }
}

} // namespace
