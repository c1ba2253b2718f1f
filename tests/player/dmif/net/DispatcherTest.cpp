/*
 * Drives the timer dispatcher, the socket handle, the HTTP tunnel and the update check against a
 * hand-moved clock and scripted local servers. Handlers run on the dispatcher's side, so the tests
 * reach shared state under the dispatcher's lock and poll with waitUntil for results that arrive
 * later. A server test follows a fixed order: the client connects, the test accepts the
 * connections in the order they were made, reads the request, then answers or closes. The update
 * tests share a proxy, a log and a private settings folder through a fixture, so one call can see
 * the stamp file that an earlier call left.
 */
#include "general/os/OS_Paths.h"
#include "general/util/UT_Base64.h"
#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_HTTPSocketHandle.h"
#include "player/dmif/net/DL_SocketHandle.h"
#include "player/dmif/net/DL_UpdateChecker.h"
#include "tests/player/dmif/net/ProtocolClient.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/net/ScriptedServer.h"

#include <gmock/gmock.h>

namespace {

// Adapts a callable to the timer interface. The returned value decides what happens next: an
// interval in seconds schedules the timer again, and nullopt lets it end.
struct Timer final : DL_TimerHandler {
    explicit Timer(std::function<std::optional<float>()> action) : action(std::move(action)) {}
    std::optional<float> onTimer(uint32_t /*now*/) override { return action(); }
    std::function<std::optional<float>()> action;
};

TEST(Dispatcher, RunsTimersByDueTimeThenInOrderOfScheduling)
{
    ManualSessionClock clock;
    // With a clock that begins at 0, this leaves 16 ms before the wrap: a delay of 10 ms falls due
    // at UINT32_MAX - 5 and one of 30 ms at 14. Comparing the due times as plain numbers would run
    // 'c' before 'a'.
    clock.advance(UINT32_MAX - 15); // The due times lie on both sides of the wrap.
    DL_Win32IODispatcher dispatcher(clock);
    std::string order;
    const auto noting = [&order](char name, std::optional<float> again = std::nullopt) {
        // The name and interval are captured by value because noting has returned by the time the
        // timer runs. The string is captured by reference and must outlive the last run.
        return Timer([&order, name, again] {
            order += name;
            return again;
        });
    };
    Timer late = noting('c');
    Timer first = noting('a');
    Timer second = noting('b');
    Timer cancelled = noting('x');
    Timer eager = noting('e', 0.0f);
    dispatcher.schedule(0.030f, late);
    dispatcher.schedule(0.010f, first);
    // Scheduled between two timers of the same due time, so that cancelling it must leave the
    // order of its neighbours as it was.
    dispatcher.schedule(0.010f, cancelled);
    dispatcher.schedule(0.010f, second);
    dispatcher.schedule(0.031f, eager);
    EXPECT_TRUE(dispatcher.cancel(cancelled));
    EXPECT_FALSE(dispatcher.cancel(cancelled));
    ASSERT_EQ(dispatcher.start(), kOk);

    // Waits for exactly this text. A timer that ran once too often makes the string longer, and it
    // then never matches again.
    const auto reaches = [&](const char* expected) {
        return waitUntil([&] {
            std::scoped_lock guard(dispatcher);
            return order == expected;
        });
    };
    // At 40 ms all four remaining timers are overdue at once (10, 10, 30 and 31 ms), so their
    // order must come from the due times and, for the tie, from the order of scheduling.
    clock.advance(40);
    EXPECT_TRUE(reaches("abce"));
    clock.advance(1);
    EXPECT_TRUE(reaches("abcee")); // A timer that asks for no interval waits one tick.
    // The eager timer keeps rescheduling itself, and the timers and the string are destroyed
    // before the dispatcher, which was declared earlier. Stopping here keeps a run from reaching
    // them after that.
    dispatcher.stop();
}

TEST(SocketHandle, RefusesWhatItCannotDo)
{
    TestDispatcher io;
    std::scoped_lock guard(io.dispatcher);
    DL_SocketHandle handle(io.dispatcher, OS_SocketKind::kDatagram, 9);
    EXPECT_EQ(handle.setMulticastTTL(0), kInternalError);
    ASSERT_EQ(handle.open(), kOk);
    EXPECT_EQ(handle.setMulticastTTL(1), kInternalError);
    EXPECT_EQ(handle.connect(std::string(512, 'a'), 0), kBadHostName);
    // The port is 65545, which would become 9 if it were cut to 16 bits. It has to be refused
    // rather than wrapped to a valid port.
    EXPECT_EQ(handle.connect("127.0.0.1", 65536 + 9), kAddressNotValid);
    EXPECT_EQ(handle.setIOHandler(DL_IOHandle::READ, nullptr), kInternalError);
}

/// Decodes a run of base64 texts that are each padded on their own.
std::string decodePieces(std::string_view text)
{
    // Four characters are decoded at a time because padding may stand in the middle: "QQ==Qg=="
    // gives "AB", where a single decode would meet "=" before the end. A remainder of fewer than
    // four characters is dropped.
    std::string bytes;
    for (; text.size() >= 4; text.remove_prefix(4))
        bytes += UT_asText(UT_base64Decode(text.substr(0, 4)));
    return bytes;
}

TEST(Tunnel, SendsEveryByteOnceThroughASocketThatFillsUp)
{
    TestDispatcher io;
    ScriptedServer server;
    // The session number is above INT32_MAX, so it shows in the x-sessioncookie header whether it
    // is printed unsigned. The URL changes its scheme to http there but keeps port 554.
    DL_HTTPSocketHandle tunnel(io.dispatcher, "rtsp://host:554/a", 4000000000);
    ASSERT_EQ(tunnel.open(), kOk);
    ASSERT_EQ(tunnel.connect("127.0.0.1", server.port()), kOk);
    // The handle opens two connections, and the order of accepting matters: the first carries the
    // GET, the second the POST.
    ScriptedConnection get = server.accept();
    ScriptedConnection post = server.accept();
    ASSERT_EQ(tunnel.onConnected(), kOk);
    EXPECT_EQ(get.readRequest(),
              "GET http://host:554/a HTTP/1.0\r\nUser-Agent: Lumisto/release-1.0.23.00 (Windows)\r\n"
              "x-sessioncookie: 4000000000\r\nAccept: application/x-rtsp-tunnelled\r\n"
              "Pragma: no-cache\r\nCache-Control: no-cache\r\n\r\n");

    // Nobody reads until several writes have been cut short or refused.
    std::string offered;
    std::string unsent;
    // Offers everything still unsent and removes what the handle reports as taken. A full socket
    // is no error: the status stays kOk and the count is smaller, possibly 0, so the rest is
    // offered again later and no byte goes twice.
    const auto write = [&] {
        size_t written = 0;
        EXPECT_EQ(tunnel.write(UT_asBytes(unsent), written), kOk);
        EXPECT_LE(written, unsent.size());
        unsent.erase(0, written);
    };
    for (int shortWrites = 0, i = 0; shortWrites < 5; ++i) {
        // The large lengths 50000, 50001 and 50002 leave remainders 2, 0 and 1 when divided by 3,
        // which covers each kind of base64 padding. Once something is left over, pieces of 100
        // bytes suffice to keep the socket full. The fill byte changes with each piece, so a lost
        // or repeated one shows.
        const std::string piece(unsent.empty() ? 50000 + i % 3 : 100, static_cast<char>(i));
        offered += piece;
        unsent += piece;
        write();
        shortWrites += !unsent.empty();
    }

    EXPECT_EQ(post.readRequest(),
              "POST http://host:554/a HTTP/1.0\r\nUser-Agent: Lumisto/release-1.0.23.00 (Windows)\r\n"
              "x-sessioncookie: 4000000000\r\nContent-Type: application/x-rtsp-tunnelled\r\n"
              "Pragma: no-cache\r\nCache-Control: no-cache\r\nContent-length: 32767\r\n"
              "Expires: Sun, 9 Jan 1972 00:00:00 GMT\r\n\r\n");
    std::string body;
    // Each read makes room in the socket for the next write, so reading and writing must alternate
    // until nothing is left unsent.
    for (; !unsent.empty(); write())
        body += post.readSome();
    // Closing comes before the last reads, because the loop below ends when readSome returns
    // nothing, which needs the end of the connection.
    tunnel.close();
    for (std::string piece; !(piece = post.readSome()).empty();)
        body += piece;
    EXPECT_TRUE(decodePieces(body) == offered);
}

TEST(Tunnel, JudgesTheAnswerToItsGet)
{
    const std::string rtsp = "RTSP/1.0 404 Not Found\r\nCSeq: 1\r\n\r\n";
    // The first answer carries RTSP text right behind the HTTP header, and its 404 must be
    // reported as an RTSP status. A status line counts even when the header is cut short. Read
    // into 32 bits, 4294768688 is -198608, from which a status could be computed that looks like
    // success. A header that runs on for 70000 bytes is given up, and a close without a byte is a
    // broken connection.
    const std::pair<std::string, OS_Status> cases[] = {
        {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\n" + rtsp, OS_statusAt(kRTSPResponseBase, 404)},
        {"HTTP/1.0 503 Busy\r\n\r\n", OS_statusAt(kHTTPResponseBase, 503)},
        {"HTTP/1.0 404 Cut short\r\n", OS_statusAt(kHTTPResponseBase, 404)},
        {"HTTP/1.0 4294768688 Wraps to success\r\n\r\n", kHTTPBadResponse},
        {"Hello\r\n\r\n", kHTTPBadResponse},
        {"HTTP/1.0 200 OK\r\n" + std::string(70000, 'x'), kHTTPBadResponse},
        {"", kRTSPBrokenConnection},
    };
    for (const auto& [answer, status] : cases) {
        ScriptedServer server;
        ProtocolClient client("HTTP");
        client.open(server.url());
        ScriptedConnection get = server.accept();
        ScriptedConnection post = server.accept();
        get.readRequest();
        post.readRequest();
        get.send(answer);
        // The POST connection stays open, so the outcome has to come from the GET connection
        // alone.
        get.close();
        EXPECT_EQ(client.answer(), status) << answer.substr(0, 40);
    }
}

class UpdateCheck : public testing::Test {
protected:
    /// Opens a presentation with the check switched on. True when the proxy was asked.
    bool openWithCheck(const std::string& page = "")
    {
        UT_Properties properties;
        properties.setBoolean("network.autoUpdate.enabled", true);
        properties.setBoolean("network.httpProxy.enabled", true);
        properties.setString("network.httpProxy.host", "127.0.0.1");
        properties.setInteger("network.httpProxy.port", proxy.port());
        ScriptedServer server;
        ProtocolClient client("tcp", properties);
        client.open(server.url());
        ScriptedConnection rtsp = server.accept();
        rtsp.readRequest();
        // Asked only after the RTSP request has been read, since by then the client has had its
        // chance to start the check. Asking earlier could return false for a check that was about
        // to begin.
        if (!proxy.hasWaitingClient())
            return false;

        ScriptedConnection http = proxy.accept();
        EXPECT_EQ(http.readRequest(),
                  "GET http://update.invalid/ HTTP/1.0\r\nUser-Agent: Lumisto/1.0\r\n\r\n");
        http.send("HTTP/1.0 200 OK\r\n\r\n" + page);
        // The server has not closed yet, so an empty read means that the client hung up by itself
        // after enough of the page.
        if (page.size() >= 700) {
            EXPECT_EQ(http.readSome(), "") << "the client should have had enough";
        }
        http.close();
        EXPECT_TRUE(waitUntil([&] { return log.contains(page.substr(0, 700)); }));
        return true;
    }

    static std::string stampPath()
    {
        std::string folder;
        EXPECT_EQ(OS_getAppDataFolder(folder), kOk);
        return folder + "update.txt";
    }

    // The variable below takes its value from this folder, so the folder must be declared first.
    // Destruction runs in reverse and restores the variable before the folder goes.
    TempDir home;
    ScopedVariable homeVariable{"XDG_CONFIG_HOME", home.path()};
    ScriptedServer proxy;
    LogCapture log;
};

TEST_F(UpdateCheck, AsksOnceInFourDays)
{
    const ScopedConfig host("network.autoUpdate.host", "update.invalid");
    EXPECT_TRUE(openWithCheck("Version 2 is out"));
    EXPECT_FALSE(openWithCheck());
    // Four days are 345600 seconds. The age is read from the modification time of the stamp file:
    // 100 seconds short of the limit leaves room for a slow run, and one second beyond it is due.
    runCommand("touch -d '-345500 seconds' " + stampPath());
    EXPECT_FALSE(openWithCheck());
    runCommand("touch -d '-345601 seconds' " + stampPath());
    EXPECT_TRUE(openWithCheck(std::string(2000, 'z')));
    // Together with the wait in openWithCheck for the first 700 characters, this fixes the length
    // logged at exactly 700 of the 2000 sent.
    EXPECT_FALSE(log.contains(std::string(701, 'z')));
}

TEST_F(UpdateCheck, DoesNothingWithoutAHost)
{
    EXPECT_FALSE(openWithCheck());
    // A stamp left here would hold back the first check for four days once a host is configured.
    EXPECT_FALSE(fileExists(stampPath()));
}

TEST_F(UpdateCheck, EndsWhenTheConnectionIsRefused)
{
    const ScopedConfig host("network.autoUpdate.host", "update.invalid");
    // The temporary server is destroyed at the end of this statement, which leaves a port number
    // on which nobody listens.
    const uint16_t closedPort = ScriptedServer().port();
    TestDispatcher io;
    std::optional<DL_UpdateChecker> checker;
    io.locked([&] { checker.emplace(io.dispatcher, "127.0.0.1", closedPort, nullptr); });
    EXPECT_TRUE(waitUntil([&] { return io.locked([&] { return !checker->isRunning(); }); }));
}

} // namespace
