// The RTSP client against a scripted server, for all that a well-behaved one never does.

#include "general/os/OS_Clock.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_URL.h"
#include "tests/player/dmif/net/ProtocolClient.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/net/ReplayedConnection.h"
#include "tests/support/net/ScriptedServer.h"

#include <ctime>
#include <gmock/gmock.h>

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

const std::string kIOD = "a=mpeg4-iod:\"data:application/mpeg4-iod;base64,AgEA\"\r\n";
const std::string kMedium =
    "m=audio 0 RTP/AVP 96\r\nc=IN IP4 0.0.0.0\r\na=rtpmap:96 mpeg4-generic/90000\r\na=control:track1\r\n";
// The two strings it is built from must stay defined above it, since globals of one file are
// initialised in order of definition. With the IOD inside, a single DESCRIBE is enough to open; a
// description without one makes the client ask a second time.
const std::string kSDP = "v=0\r\na=range:npt=0-60\r\n" + kIOD + kMedium;
const std::string kInterleaved = "Transport: RTP/AVP/TCP;interleaved=2-3\r\n";
const std::string kRTPInfo = "RTP-Info: url=rtsp://somewhere/track1;seq=100;rtptime=1000000\r\n";

/// A client that is connected to a scripted server, which has yet to read the DESCRIBE.
struct Conversation {
    // The initialiser of `peer` runs connect(), which uses `server` and `client`, so both must
    // stay declared before it. `log` is declared first and so outlives the others and hears what
    // they say while being destroyed.
    explicit Conversation(const std::string& protocol = "tcp") : client(protocol), peer(connect()) {}

    // Opening and accepting happen one after the other on this thread, which works because open()
    // returns before the server has answered.
    ScriptedConnection connect()
    {
        client.open(server.url());
        return server.accept();
    }

    // A failed ASSERT returns from this function, not from the test that called it: the caller
    // goes on to its next step with the failure recorded.
    void open(const std::string& headers = {})
    {
        peer.serve(headers, kSDP);
        ASSERT_EQ(client.answer(), kOk);
    }

    // Hands back the status instead of asserting it, so that tests can also expect a refusal. The
    // 20 seconds in the default answer are what the keep-alive test reckons with.
    OS_Status setUp(const std::string& headers = kInterleaved + "Session: 42;timeout=20\r\n")
    {
        // The client has to ask first: serve() reads that request, answers it and returns its
        // text, and after that answer() has a status to yield.
        stream = &client.setUp(0);
        request = peer.serve(headers);
        return client.answer();
    }

    OS_Status play(const std::string& headers = kRTPInfo, double start = 0.0)
    {
        client.play(start);
        request = peer.serve(headers);
        return client.answer();
    }

    void openAndPlay()
    {
        open();
        ASSERT_EQ(setUp(), kOk);
        ASSERT_EQ(play(), kOk);
    }

    LogCapture log;
    ScriptedServer server;
    ProtocolClient client;
    ScriptedConnection peer;
    TestStream* stream = nullptr;
    std::string request;
};

// Requests are numbered from 1 to 7 across the whole test, so one request too many or too few
// shifts CSeq and fails the comparisons that follow.
TEST(RTSP, SpeaksAWholeConversation)
{
    Conversation c;
    const auto expected = [&](const std::string& method, const std::string& url, int cseq,
                              const std::string& rest) {
        // The last line break forms the empty line that ends a request; each header in `rest`
        // therefore has to bring its own.
        return UT_format(
            "%s %s RTSP/1.0\r\nUser-Agent: Lumisto/release-1.0.23.00 (Windows)\r\nCSeq: %d\r\n%s\r\n",
            method.c_str(), url.c_str(), cseq, rest.c_str());
    };
    const std::string url = c.server.url();

    // This description has no IOD, which is why a second DESCRIBE follows that asks for one by its
    // media type.
    EXPECT_EQ(c.peer.serve("Content-Base: rtsp://base/folder/\r\n", "v=0\r\n" + kMedium),
              expected("DESCRIBE", url, 1, "Accept: application/sdp\r\n"));
    // The type comes back in mixed case and without the "x-" of the request, and is still accepted
    // as an IOD.
    EXPECT_EQ(c.peer.serve("Content-Type: Application/MP4-IOD\r\n", "iod"),
              expected("DESCRIBE", url, 2, "Accept: application/x-mp4-iod\r\n"));
    ASSERT_EQ(c.client.answer(), kOk);
    EXPECT_EQ(UT_asText(c.client.iod), "iod");

    ASSERT_EQ(c.setUp(), kOk);
    // The medium's relative control "track1" is resolved against Content-Base, while PLAY, PAUSE
    // and TEARDOWN go to the URL that was opened.
    EXPECT_EQ(c.request,
              expected("SETUP", "rtsp://base/folder/track1", 3, "Transport: RTP/AVP/TCP;unicast\r\n"));
    EXPECT_EQ(c.stream->transport->getDescription(), "interleave=2-3");
    // Setting up the same transport again succeeds without a request: the PLAY below has CSeq 4,
    // directly after the SETUP with 3. The session is touched under the lock because the client's
    // reader works on another thread.
    c.client.io.locked([&] { c.client.session->Setup(*c.stream->transport); });
    EXPECT_EQ(c.client.answer(), kOk);

    // The server starts earlier than it was asked to, and writes the SSRC in decimal.
    ASSERT_EQ(
        c.play("Range: npt=10-30\r\nRTP-Info: url=other,\r\n url=track1;seq=100;rtptime=1000000;ssrc=12\r\n",
               12.5),
        kOk);
    EXPECT_EQ(c.request,
              expected("PLAY", url, 4,
                       "Session: 42\r\nRange: npt=12.50000000-\r\nx-prebuffer: maxtime=6.00000000\r\n"));
    // The range that the server grants replaces the one asked for: 12.5 was requested, and 10 to
    // 30 is reported.
    EXPECT_EQ(c.client.playedRange, std::pair(10.0, 30.0));
    EXPECT_FALSE(c.client.session->UsesWallClockPrebuffer());
    // The server's start of 10 s at 90000 ticks a second is media time 900000. The tolerance of
    // 9000 ticks, a tenth of a second, covers the time that the test itself takes.
    const int64_t clockTime =
        c.stream->io.locked([&] { return c.stream->chain.timeMapper.toMediaTime(c.stream->io.clock.now()); });
    EXPECT_NEAR(clockTime, 900000, 9000) << "a server that does not say that it sends ahead is not taken to";
    // The frame for channel 9 comes first to show that an unclaimed frame is skipped by its length
    // and the next one still found.
    c.peer.send(makeFrame(9, "lost")
                + makeFrame(2, makeRTP({.sequenceNumber = 100, .timeStamp = 1000090, .ssrc = 12}, "unit")));
    const ReceivedUnit unit = c.stream->takeUnits(1).at(0);
    EXPECT_EQ(UT_asText(unit.bytes), "unit");
    // RTP time 1000090 is 90 ticks after the rtptime of 1000000, which stands for media time
    // 900000; hence 900090.
    EXPECT_EQ(unit.head.CTS, 900090);
    EXPECT_EQ(c.stream->statistics().transportBytes, 18);
    EXPECT_TRUE(c.log.contains("No handler for interleaved channel 9"));
    EXPECT_FALSE(c.log.contains("Alloc failed")) << "a frame without a handler is not allocated";

    c.client.request(&DL_RTSPSession::Pause);
    EXPECT_EQ(c.peer.serve(), expected("PAUSE", url, 5, "Session: 42\r\n"));
    EXPECT_EQ(c.client.answer(), kOk);

    c.client.play(0.0, 20.0, false);
    // A start of zero is written as a plain 0, unlike the 12.50000000 above. An RTP-Info that
    // gives neither seq nor rtptime does not fail this PLAY.
    EXPECT_THAT(c.peer.serve("RTP-Info: url=track1\r\n"),
                EndsWith("Range: npt=0-20.00000000\r\nx-prebuffer: maxtime=0.10000000\r\n\r\n"));
    EXPECT_EQ(c.client.answer(), kOk);
    EXPECT_TRUE(c.client.session->UsesWallClockPrebuffer());

    c.client.request(&DL_RTSPSession::Teardown);
    // Even an answer of 500 ends the session in order: the client reports kOk and closes, which
    // the empty read below shows.
    EXPECT_EQ(c.peer.serve({}, {}, 500), expected("TEARDOWN", url, 7, "Session: 42\r\n"));
    EXPECT_EQ(c.client.answer(), kOk);
    EXPECT_EQ(c.peer.readSome(), "");
    EXPECT_FALSE(c.log.contains("Assert")) << c.log.text();
}

// Writes responses, frames and errors into one string, so that a single comparison checks their
// content and their order relative to each other.
struct Recorder final : DL_RTSPResponseHandler, DL_InterleavedReceiver {
    bool onError(OS_Status status) override
    {
        events += UT_format("[error %X]", status);
        return true;
    }
    bool onResponse(const DL_RTSPMessage& message, std::string_view body) override
    {
        // A missing header shows as "-" and an empty one as nothing, which keeps the two apart in
        // the expected string.
        events.append("[").append(message.getHeader("x").value_or("-")).append("|").append(body).append("]");
        return true;
    }
    DL_Allocator& getAllocator(uint32_t /*channel*/) override { return allocator; }
    void onFrame(uint32_t /*channel*/, DL_Datagram frame) override
    {
        events.append("$").append(UT_asText(frame.bytes()));
    }

    DL_MallocAllocator allocator;
    std::string events;
};

TEST(RTSPReader, ReadsTheSameHoweverTheBytesAreSplit)
{
    // Mixes the three line endings, a folded header, a line without a colon, and a body that
    // begins with "$" like a frame. Channel 1 and CSeq 9 have no handler, and the answer to 2
    // comes before that to 1.
    const std::string bytes =
        "RTSP/1.0 200 OK\r\ncseq: 2\r\nX: a\r\n\tb\r\nno colon\r\nContent-length: 5\r\n\r\n$\r\n\r\n"
        + makeFrame(0, "RTSP") + makeFrame(0, "") + makeFrame(1, "nobody's")
        + "RTSP/1.0 200\nCSeq: 9\nContent-Length: 1\n\n?"
          "RTSP/1.0 200\nCSeq: 1\nX:\n\n"
          "RTSP/1.0 200\rCSeq: 3\rX:  c\r\r"
        + makeFrame(0, "end") + "REDIRECT * RTSP/1.0\r\n\r\n";
    // Covers every piece size, from single bytes to the whole text at once, so that each boundary
    // in the text falls between two pieces at least once.
    for (size_t pieceSize = 1; pieceSize <= bytes.size(); ++pieceSize) {
        Recorder recorder;
        ReplayedConnection connection(bytes, pieceSize);
        // Five answers are awaited but the text holds those to 2, 1 and 3. The requests 4 and 5
        // stay open and account for the two errors at the end of the expected events.
        for (uint32_t cseq = 1; cseq <= 5; ++cseq)
            ASSERT_EQ(connection.reader->expectResponse(DL_RTSPMethod::kPlay, cseq, recorder), kOk);
        ASSERT_EQ(connection.reader->registerInterleavedChannel(0, recorder), kOk);
        connection.replay();

        // A REDIRECT can only be the first message.
        ASSERT_EQ(recorder.events, "[a\r\n\tb|$\r\n\r\n]$RTSP$[|][c|]$end[error 3001A][error 3001A]")
            << pieceSize;
        // Once the reader has failed, a new expectation is refused at once instead of being left
        // to wait.
        EXPECT_EQ(connection.reader->expectAnyResponse(DL_RTSPMethod::kOptions, 6), kRTSPBrokenConnection);
    }
}

TEST(RTSP, FailsTheOpenOnABadAnswer)
{
    // Some of these need their exact numbers: 4294967496 is 2^32 + 200 and would pass for success
    // in 32 bits, and 16777217 is one byte more than 16 MiB. The endless header is refused for its
    // size, as kRTSPBadResponse, not for the close that follows. A folded Location would carry its
    // line break into the next request.
    const std::pair<std::string, OS_Status> cases[] = {
        {"RTSP/1.0 302 Moved\r\nCSeq: 1\r\nLocation: rtsp://elsewhere/\r\n\r\n",
         OS_statusAt(kRTSPResponseBase, 302)},
        {"RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Type: text/html\r\n\r\n", kRTSPBadContentType},
        {"RTSP/1.0 64538 Would mean pending\r\nCSeq: 1\r\n\r\n", kRTSPBadResponse},
        {"RTSP/1.0 4294967496 Would wrap to 200\r\nCSeq: 1\r\n\r\n", kRTSPBadResponse},
        {"RTSP/2.0 200 OK\r\nCSeq: 1\r\n\r\n", kRTSPBadResponse},
        {"HTTP/1.1 400 Bad Request\r\n\r\n", kRTSPBadResponse},
        {"RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 16777217\r\n\r\n", kRTSPBadResponse},
        {"RTSP/1.0 200 OK\r\nX: " + std::string(200000, 'x'), kRTSPBadResponse},
        {"RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 100\r\n\r\nv=0", kRTSPBrokenConnection},
        {"REDIRECT * RTSP/1.1\r\nCSeq: 1\r\n\r\n", kRTSPBadRequest},
        {"REDIRECT * RTSP/1.0\r\nCSeq: 1\r\n\r\n", kRTSPBadLocation},
        {"REDIRECT * RTSP/1.0\r\nCSeq: 1\r\nLocation: rtsp://127.0.0.1/\r\n X: smuggled\r\n\r\n", kBadURL},
    };
    for (const auto& [answer, status] : cases) {
        Conversation c;
        // The request must be read before the close: closing a socket with unread input resets the
        // connection, and the answer could be lost.
        c.peer.readRequest();
        c.peer.send(answer);
        c.peer.close();
        EXPECT_EQ(c.client.answer(), status) << answer.substr(0, 60);
        // The open is answered once, although the connection closes after the bad answer as well.
        EXPECT_FALSE(c.client.hasAnswer());
    }
}

TEST(RTSP, FailsTheOpenWithoutAServer)
{
    // The temporary server is gone at the end of this statement, which leaves a URL whose port
    // nobody listens on.
    const std::string closed = ScriptedServer().url();
    for (const char* protocol : {"tcp", "http"}) {
        ProtocolClient client(protocol);
        client.open(closed);
        EXPECT_EQ(client.answer(), kConnectionRefused);
        // A line break in the URL would add a header of its own to the request, so the URL is
        // refused as such and not with kConnectionRefused.
        client.open(closed + " RTSP/1.0\r\nX: y");
        EXPECT_EQ(client.answer(), kBadURL);
        // A Teardown with no connection still gets an answer, so a caller that waits for one is
        // not left hanging.
        client.request(&DL_RTSPSession::Teardown);
        EXPECT_EQ(client.answer(), kRTSPBrokenConnection);
    }
}

TEST(RTSP, GivesUpOnAConnectionThatNeverComesUp)
{
    // A listener whose queue is full drops further connection requests without an answer.
    ScriptedServer server(0);
    OS_Socket filler;
    ASSERT_EQ(OS_socketCreateAnyAddress(OS_SocketKind::kStream, 0, filler), kOk);
    ASSERT_EQ(OS_socketConnect(filler, "127.0.0.1", server.port()), kOk);
    // The filler must already sit in the queue before the client connects, or the client could
    // take the place itself.
    ASSERT_TRUE(waitUntil([&] { return server.hasWaitingClient(); }));

    ProtocolClient client;
    client.open(server.url());
    // Eleven seconds are more than the ten that an unanswered request gets, and the connection is
    // still being waited for; 11000 + 9000 = 20000 ms end it.
    client.io.skipAhead(11000);
    EXPECT_FALSE(client.hasAnswer());
    client.io.skipAhead(9000);
    EXPECT_EQ(client.answer(), kTimedOut);
}

TEST(RTSP, JudgesSetupAndPlayAnswers)
{
    // The folded session name is refused because it would be repeated, line break included, in
    // later requests. The last case passes with a single channel and an open "npt=0-", whose end
    // is then taken from the 60 seconds of the description.
    const struct {
        std::string setup;
        OS_Status setupStatus;
        std::string play = {};
        OS_Status playStatus = kOk;
    } cases[] = {
        {"", kRTSPBadTransport},
        {"Transport: RTP/AVP/TCP;interleaved=0-4294967295\r\n", kRTSPBadTransport},
        {"Transport: RTP/AVP/TCP;interleaved=3-2\r\n", kRTSPBadTransport},
        {kInterleaved + "Session: ;timeout=60\r\n", kRTSPBadSessionHeader},
        {kInterleaved + "Session: a\r\n X: smuggled\r\n", kRTSPBadSessionHeader},
        {kInterleaved + "Session: a\r\n", kOk, kRTPInfo + "Session: b\r\n", kRTSPBadSessionHeader},
        {kInterleaved, kOk, "", kRTSPBadRTPInfo},
        {kInterleaved, kOk, "RTP-Info: url=track2;seq=1\r\n", kRTSPBadRTPInfo},
        {kInterleaved, kOk, kRTPInfo + "Range: smpte=0:10:20-\r\n", kBadNPT},
        {"Transport: RTP/AVP/TCP;interleaved=2\r\n", kOk, kRTPInfo + "Range: npt=0-\r\n", kOk},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.setup + test.play);
        Conversation c;
        c.open();
        ASSERT_EQ(c.setUp(test.setup), test.setupStatus);
        // After a refused SETUP no stream has a channel, so play() fails by itself; no request is
        // served here.
        if (test.setupStatus != kOk) {
            c.client.play();
            EXPECT_EQ(c.client.answer(), kRTSPNoChannels);
            continue;
        }
        ASSERT_EQ(c.play(test.play), test.playStatus);
        // A refused PLAY leaves the range at -1, -1, the sign that playing was not reported.
        EXPECT_EQ(c.client.playedRange,
                  test.playStatus == kOk ? std::pair(0.0, 60.0) : std::pair(-1.0, -1.0));
        if (test.playStatus == kOk) {
            // A status of kOk alone would not show that the stream listens on the channel given; a
            // unit that comes through does.
            c.peer.send(makeFrame(2, makeRTP({.sequenceNumber = 100}, "unit")));
            c.stream->takeUnits(1);
        }
    }
}

TEST(RTSP, PlaysWithoutRequestsWhenOnlyListenersWait)
{
    struct : DL_PlayListener {
        // Refuses each time, so the first play() below can yield kOk only if the listener is not
        // asked while there is no stream.
        OS_Status OnPlay(const DL_PlayInfo& /*play*/) override { return kInternalError; }
        void OnPlayFailed() override { ++failures; }
        int failures = 0;
    } listener;
    Conversation c;
    c.open();
    c.client.io.locked([&] { c.client.session->AddPlayListener(listener); });
    c.client.play(3.0);
    EXPECT_EQ(c.client.answer(), kOk);
    c.client.request(&DL_RTSPSession::Pause);
    EXPECT_EQ(c.client.answer(), kOk);

    // With a stream the listener is asked, and its refusal stops that stream again.
    ASSERT_EQ(c.setUp(), kOk);
    // The server reads requests in order. A PLAY or PAUSE sent earlier would turn up here in place
    // of the SETUP.
    EXPECT_THAT(c.request, StartsWith("SETUP"));
    // The server accepted this PLAY; the status is the listener's own.
    EXPECT_EQ(c.play(), kInternalError);
    EXPECT_EQ(listener.failures, 1);
    EXPECT_FALSE(c.stream->transport->isStarted());
}

TEST(RTSP, FollowsTenRedirects)
{
    for (const int redirects : {10, 11}) {
        Conversation c;
        for (int i = 0; i < redirects; ++i) {
            // Each redirect uses up two numbers, the DESCRIBE and the TEARDOWN to the server being
            // left: i = 0 expects CSeq 1, i = 1 expects 3.
            EXPECT_THAT(c.peer.readRequest(), HasSubstr(UT_format("CSeq: %d\r\n", 2 * i + 1)));
            c.peer.send(UT_format("REDIRECT * RTSP/1.0\r\nCSeq: %d\r\nLocation: %s%d\r\n\r\n", 2 * i + 1,
                                  c.server.url().c_str(), i));
            // The eleventh redirect is refused, so neither a TEARDOWN nor a new connection is
            // awaited after it.
            if (i == 10)
                break;
            EXPECT_THAT(c.peer.serve(), StartsWith("TEARDOWN"));
            c.peer = c.server.accept();
        }
        if (redirects == 10) {
            // The tenth Location ended in 9, the value of i at that time; the space after it makes
            // sure that the URL ends there.
            EXPECT_THAT(c.peer.serve({}, kSDP), StartsWith("DESCRIBE " + c.server.url() + "9 "));
        }
        EXPECT_EQ(c.client.answer(), redirects == 10 ? kOk : kRTSPBadLocation);
    }
}

TEST(RTSP, TimesOutAndSurvivesTheLateAnswer)
{
    Conversation c;
    c.open();
    // Calls the client directly, because the helper of the same name would also serve the answer
    // that has to stay out here.
    c.client.setUp(0);
    c.peer.readRequest();
    const std::string late = c.peer.makeAnswer(kInterleaved, "body");

    // Neither chatter nor the beginning of an answer buys the server time.
    c.client.io.skipAhead(5000);
    c.peer.send("RTSP/1.0 200 OK\r\nCSeq: 77\r\n\r\n" + late.substr(0, late.size() - 2));
    // Waits until the reader has taken in the chatter; otherwise the clock might run out before
    // these bytes had any chance to extend the deadline.
    ASSERT_TRUE(waitUntil([&] { return c.log.contains("No RTSP response handler for sequence number 77"); }));
    // 5000 + 5001 ms is just past ten seconds since the request. A deadline renewed by the traffic
    // halfway would still have five seconds to go.
    c.client.io.skipAhead(5001);
    ASSERT_TRUE(c.client.hasAnswer());
    EXPECT_EQ(c.client.answer(), kTimedOut);

    // The last two bytes of the old body must be consumed with it. Taken for the start of a new
    // message, they would spoil the SETUP that follows on the same connection.
    c.peer.send(late.substr(late.size() - 2));
    EXPECT_EQ(c.setUp(), kOk);

    c.client.request(&DL_RTSPSession::Teardown);
    // A TEARDOWN is waited for much more briefly than other requests: a second is enough to give
    // it up.
    c.client.io.skipAhead(1001);
    ASSERT_TRUE(c.client.hasAnswer());
    EXPECT_EQ(c.client.answer(), kTimedOut);
}

TEST(RTSP, KeepsTheSessionAliveEvenAfterARepositioning)
{
    Conversation c;
    c.open();
    ASSERT_EQ(c.setUp(), kOk);
    c.client.io.skipAhead(500);
    c.client.play();
    c.peer.readRequest();
    // The PLAY has been read but not answered. Reposition cuts the wait short, so that it fails
    // after two milliseconds instead of ten seconds, and the connection stays usable for the next
    // PLAY.
    c.client.request(&DL_RTSPSession::Reposition);
    c.client.io.skipAhead(2);
    ASSERT_TRUE(c.client.hasAnswer());
    EXPECT_EQ(c.client.answer(), kTimedOut);
    ASSERT_EQ(c.play(), kOk);

    // 0.85 of the 20 seconds that the server gave.
    c.client.io.skipAhead(12000);
    c.client.request(&DL_RTSPSession::Pause);
    EXPECT_THAT(c.peer.serve(), StartsWith("PAUSE"));
    EXPECT_EQ(c.client.answer(), kOk);
    // 12000 + 5100 = 17100 ms, just past the 17000 at which the session is refreshed. The PAUSE in
    // between has not started the interval anew.
    c.client.io.skipAhead(5100);
    // Gives the server something to read in either case: without the OPTIONS the comparison would
    // meet a TEARDOWN and fail instead of waiting.
    c.client.request(&DL_RTSPSession::Teardown);
    EXPECT_THAT(c.peer.serve(),
                testing::AllOf(StartsWith("OPTIONS * RTSP/1.0"), HasSubstr("Session: 42\r\n")));
}

TEST(RTSP, RestsAfterTheServerClosesDuringPlay)
{
    Conversation c;
    c.openAndPlay();
    // Cuts the frame off after its four-byte header and five bytes of content, so the reader is in
    // the middle of a frame when the connection ends.
    c.peer.send(makeFrame(2, "half a frame").substr(0, 9));
    c.peer.close();
    ASSERT_TRUE(waitUntil([&] { return c.log.contains("Socket is now closed"); }));

    const std::clock_t before = std::clock();
    OS_sleep(400);
    // std::clock() counts processor time on POSIX systems, so sleeping costs next to nothing,
    // while a reader that kept polling the closed socket would use far more than these 40 ms.
    EXPECT_LT(std::clock() - before, CLOCKS_PER_SEC / 25);
    EXPECT_EQ(c.log.count("Socket is now closed"), 1u);

    // Goes well beyond the time for a keep-alive, which must not disturb the closed session; later
    // requests are still answered.
    c.client.io.skipAhead(60000);
    c.client.request(&DL_RTSPSession::Pause);
    EXPECT_EQ(c.client.answer(), kRTSPBrokenConnection);
    c.client.request(&DL_RTSPSession::Teardown);
    EXPECT_EQ(c.client.answer(), kRTSPBrokenConnection);
}

TEST(RTSP, AnswersATeardownThatCannotBeWritten)
{
    Conversation c;
    c.openAndPlay();
    {
        // The lock keeps the reader from noticing first. A close with a request unread resets the connection.
        std::scoped_lock guard(c.client.io.dispatcher);
        c.client.session->Pause();
        c.peer.close();
        // The reset needs a moment to arrive; a Teardown written before that could still succeed.
        OS_sleep(50);
        c.client.session->Teardown();
    }
    // Two answers are due, one for the Pause that lost its connection and one for the Teardown
    // that could not be sent. Afterwards the session has let go of its reader.
    EXPECT_EQ(c.client.answer(), kConnectionReset);
    EXPECT_EQ(c.client.answer(), kConnectionReset);
    EXPECT_EQ(c.client.io.locked([&] { return c.client.session->getReader(); }), nullptr);
}

TEST(RTSP, QueuesWhatTheSocketDoesNotTake)
{
    Conversation c;
    // Far more than socket buffers usually take, so most of the SETUP has to wait in the client,
    // yet below the 16 MiB allowed for a body.
    const std::string control(12'000'000, 'c');
    // The second a=control line of the medium replaces "track1" and makes the SETUP as long as
    // itself.
    c.peer.serve("Content-Base: rtsp://base/folder/\r\n", kSDP + "a=control:" + control + "\r\n");
    ASSERT_EQ(c.client.answer(), kOk);
    c.client.setUp(0);
    c.client.request(&DL_RTSPSession::Teardown);

    std::string received;
    // Nothing has been read since the SETUP was sent, so this drains the queue. The search starts
    // behind the long control, which spares scanning it again for each piece, and finds the
    // TEARDOWN after the complete SETUP.
    while (received.size() < control.size() || received.find("TEARDOWN", control.size()) == std::string::npos)
        received += c.peer.readSome();
    EXPECT_TRUE(received.starts_with("SETUP rtsp://base/folder/" + control + " RTSP/1.0\r\n"));
}

TEST(RTSP, ReturnsCookiesAndThePlayerID)
{
    UT_Properties properties;
    properties.setBoolean("network.playerID.enabled", true);
    properties.setBoolean("network.rtspProxy.enabled", true);
    properties.setString("network.rtspProxy.host", "127.0.0.1");
    ScriptedServer proxy;
    properties.setInteger("network.rtspProxy.port", proxy.port());
    ProtocolClient client("tcp", properties);
    // Names under .invalid do not resolve, so the connection can come about only through the
    // proxy.
    client.open("rtsp://media.example.invalid/clip");

    ScriptedConnection peer = proxy.accept();
    const std::string expiry = cookieDate(std::time(nullptr) + 24 * 3600);
    // The description lacks an IOD, which brings about the second DESCRIBE that the cookie is
    // expected in. Its expiry lies a day ahead so that it is still valid then.
    peer.serve("Set-Cookie: a=b; expires=" + expiry + "; path=/\r\n", "v=0\r\n");
    EXPECT_THAT(peer.readRequest(),
                testing::ContainsRegex("CSeq: 2\r\nx-PlayerID: .{36}\r\nCookie: a=b.*\r\nAccept:"));
}

TEST(RTSP, ChoosesBetweenServerAndProxies)
{
    const ScopedVariable systemProxy("http_proxy", "http://web:3128");
    UT_Properties properties;
    properties.setBoolean("network.httpProxy.useSystemPrefs", true);
    properties.setBoolean("network.rtspProxy.enabled", true);
    properties.setString("network.rtspProxy.host", "relay");
    // The separators are mixed on purpose: comma, semicolon, space and tab all divide the list,
    // and an empty entry does no harm.
    properties.setString("network.rtspProxy.exceptions", "*.corp.net;, 10.*.0.*\texact.org");

    // "*.corp.net" covers a.corp.net but not corp.net itself, and names are compared by case, so
    // Exact.org goes to the relay. A host without a dot is reached directly. The RTSP exceptions
    // do not apply to HTTP, where exact.org goes through the system's proxy.
    const std::array<const char*, 3> cases[] = {
        {"udp", "rtsp://far.org:8554/a", "relay:554"},   {"udp", "rtsp://local/a", "local:554"},
        {"udp", "rtsp://a.corp.net:1/", "a.corp.net:1"}, {"udp", "rtsp://corp.net/", "relay:554"},
        {"udp", "rtsp://10.9.0.7/", "10.9.0.7:554"},     {"udp", "rtsp://10.9.1.7/", "relay:554"},
        {"udp", "rtsp://exact.org/", "exact.org:554"},   {"udp", "rtsp://Exact.org/", "relay:554"},
        {"HTTP", "rtsp://exact.org/", "web:3128"},       {"http", "rtsp://local/", "local:554"},
    };
    for (const auto& [protocol, url, expected] : cases) {
        properties.setString("network.protocol", protocol);
        const DL_Endpoint server = DL_RTSPSettings::read(properties).resolveServer(UT_URL(url));
        EXPECT_EQ(server.host + ":" + std::to_string(server.port), expected) << url;
    }
}

TEST(RTSP, AcknowledgesPacketsForAServerThatRetransmits)
{
    UDPPeer rtp;
    UDPPeer rtcp;
    Conversation c("udp");
    c.open("x-Accept-Retransmit: our-retransmit\r\n");
    ASSERT_EQ(c.setUp(UT_format("Transport: RTP/AVP;unicast;server_port=%d-%d\r\n", rtp.port(), rtcp.port())),
              kOk);
    const DL_PortPair ports = c.stream->transport->getClientPorts();
    EXPECT_THAT(c.request,
                EndsWith(UT_format(
                    "Transport: RTP/AVP;unicast;client_port=%d-%d\r\nx-Retransmit: our-retransmit\r\n\r\n",
                    ports.rtp, ports.rtcp)));
    ASSERT_EQ(c.play(), kOk);

    // Holding the lock keeps the client from handling a packet before the last is sent, so that
    // one report covers the three.
    c.client.io.locked([&] {
        for (const uint16_t number : {100, 101, 103})
            rtp.sendTo(ports.rtp,
                       makeRTP({.sequenceNumber = number, .timeStamp = 1000000u + number}, "unit"));
    });
    const std::string report = rtcp.receive();
    ASSERT_EQ(report.size(), 56u);
    const std::string ssrc = toHex(UT_asBytes(report.substr(4, 4)));
    // The report is 32 bytes of receiver report and 24 of acknowledgement. Hex 64 is packet 100,
    // and the bits of A0, 1010 0000, stand for those after it: 101 came, 102 is missing, 103 came.
    EXPECT_EQ(toHex(UT_asBytes(report.substr(32))),
              "80 CC 00 05 " + ssrc + " 71 74 61 6B " + ssrc + " 00 00 00 64 A0 00 00 00");
}

TEST(RTSP, TakesTheServerAsTheSourceOfAStreamThatNamesNone)
{
    // A socket that is connected to 0.0.0.0 hears 127.0.0.1 and nobody else.
    constexpr uint32_t kOtherLoopback = 0x7F000002;
    // Conversation cannot be used here, since its server does not listen on this second loopback
    // address.
    ScriptedServer server(1, kOtherLoopback);
    UDPPeer rtp(kOtherLoopback);
    ProtocolClient client("udp");
    client.open(UT_format("rtsp://127.0.0.2:%d/test", server.port()));
    ScriptedConnection peer = server.accept();
    peer.serve({}, kSDP);
    ASSERT_EQ(client.answer(), kOk);
    TestStream& stream = client.setUp(0);
    peer.serve(UT_format("Transport: RTP/AVP;server_port=%d-9\r\n", rtp.port()));
    ASSERT_EQ(client.answer(), kOk);
    client.play();
    peer.serve(kRTPInfo);
    ASSERT_EQ(client.answer(), kOk);

    rtp.sendTo(stream.transport->getClientPorts().rtp, makeRTP({.sequenceNumber = 100}, "unit"));
    stream.takeUnits(1);
}

} // namespace
