#include "general/os/OS_Clock.h"
#include "general/os/OS_Condition.h"
#include "general/os/OS_DebugMemory.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Interrupt.h"
#include "general/os/OS_Mutex.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Socket.h"
#include "general/os/OS_Thread.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_URL.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/net/StreamClip.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>

#include <sys/socket.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_hostSignals = 0;

/// In a process of its own, since the request stays once it has come.
void watchOneTermination()
{
    struct sigaction host {};
    host.sa_handler = [](int) { g_hostSignals = g_hostSignals + 1; };
    sigaction(SIGTERM, &host, nullptr);
    signal(SIGINT, SIG_IGN);
    {
        const OS_InterruptWatch watch;
        const OS_InterruptWatch another;
        if (OS_isInterruptRequested() || raise(SIGINT) != 0 || OS_isInterruptRequested())
            std::_Exit(1); // An ignored signal stays ignored.
        raise(SIGTERM);
        if (!OS_isInterruptRequested() || g_hostSignals != 1)
            std::_Exit(2);
    }
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    std::_Exit(now.sa_handler == host.sa_handler && (now.sa_flags & SA_SIGINFO) == 0 ? 0 : 3);
}

TEST(Interrupts, AreSeenWhileTheHostsHandlerStillRunsAndComesBack)
{
    EXPECT_EXIT(watchOneTermination(), testing::ExitedWithCode(0), "");
}

TEST(Status, FoldedCodesHaveTheirMessages)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0x303E8 + 404, "RTSP response 404 file not found (DL)"},
        {0x303E8 + 999, "RTSP response error (DL)"},
        {0x307D0, "HTTP response error (DL)"},
        {0x307D0 + 1000, "unknown error"},
        {0x30021, "unknown error"},
        {OS_socketErrorFromWSA(10060), "connection timed out (OS)"},
        {OS_socketErrorFromWSA(10004), "socket error (OS)"},
        {OS_socketErrorFromWSA(11500), "socket internal error (OS)"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_STREQ(OS_getErrorString(OS_Status{code}), message);
}

TEST(Paths, SurviveTheWayToAURLAndBack)
{
    EXPECT_EQ(OS_pathToURL("/tmp/a b/c.mp4"), "file:/tmp/a b/c.mp4");
    EXPECT_EQ(OS_urlToPath(OS_pathToURL("/tmp/a b/c.mp4")), "/tmp/a b/c.mp4");
    EXPECT_EQ(OS_urlToPath("file:///a/b"), "/a/b");
    EXPECT_EQ(OS_urlToPath("FILE:/a"), std::nullopt);
    EXPECT_EQ(OS_pathToURL("rtsp://srv/a"), "rtsp://srv/a");
    EXPECT_EQ(OS_pathToURL("//a/b"), "file:/a/b");
    ASSERT_EQ(chdir("/usr"), 0);
    EXPECT_EQ(OS_pathToURL("./at 10:30.mp4"), "file:/usr/./at 10:30.mp4");
    EXPECT_EQ(OS_pathToURL("file:a.mp4"), "file:/usr/a.mp4");
    EXPECT_EQ(OS_pathToURL("FILE:a/b.mp4"), "file:/usr/a/b.mp4");
    EXPECT_EQ(OS_pathToURL("file:/a.mp4"), "file:/a.mp4");
    EXPECT_EQ(OS_pathToURL("/a#1/100%.mp4"), "file:/a%231/100%25.mp4");
    EXPECT_EQ(OS_pathToURL("take 10:30.mp4"), "file:/usr/take 10:30.mp4");
    EXPECT_EQ(OS_pathToURL("bin:x"), "bin:x");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(OS_pathToURL("file:a.mp4"), "file:/a.mp4");
    const TempDir folder;
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    std::ignore = folder.write("bin:x", "");
    EXPECT_EQ(OS_pathToURL("bin:x"), "file:" + folder.path("bin:x"));
    ASSERT_EQ(chdir("/"), 0);
}

TEST(Paths, ThePerUserFolderIsPrivate)
{
    const TempDir home;
    const ScopedVariable relative("XDG_CONFIG_HOME", "relative"), variable("HOME", home.path());
    ASSERT_EQ(OS_writeAppDataFile("secret", "x"), kOk);
    EXPECT_EQ(runCommand("cd " + home.path(".config") + " && stat -c %a Quorvan Quorvan/*").output,
              "700\n600\n");

    const ScopedVariable none("HOME", std::nullopt);
    std::string folder;
    EXPECT_EQ(OS_getAppDataFolder(folder), kIoError);
}

TEST(Files, RefuseWhatWouldWrapOrBlock)
{
    const TempDir folder;
    uint32_t size = 7;
    EXPECT_EQ(OS_getFileSize(folder.path("missing"), size), kFileNotFound);
    ASSERT_EQ(truncate(folder.write("large", "").c_str(), off_t{1} << 32), 0);
    EXPECT_EQ(OS_getFileSize(folder.path("large"), size), kIoError);
    EXPECT_EQ(size, 7u);

    ASSERT_EQ(mkfifo(folder.path("fifo").c_str(), S_IRWXU), 0);
    std::string text;
    EXPECT_EQ(OS_readFile(folder.path("fifo"), text), kIoError);
}

TEST(Process, FindsTheProxyInTheEnvironment)
{
    const ScopedVariable bypass("no_proxy", "a.example, b.example");
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:p@ss@proxy:8080/", "proxy 8080 a.example;b.example"},
        {"ftp=f:21;http=h:80;x=y:1", "h 80 a.example;b.example"},
        {"ftp=f:21", "  "},
        {"http://noport", "  "},
    };
    for (const auto& [variable, expected] : cases) {
        const ScopedVariable proxy("http_proxy", variable);
        const OS_ProxySettings settings = OS_getProxySettings();
        EXPECT_EQ(settings.server + " " + settings.port + " " + settings.bypass, expected);
    }
}

TEST(Process, MakesRandomUUIDsAndNumbers)
{
    EXPECT_THAT(OS_createUUID().value(),
                testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_NE(OS_createUUID(), OS_createUUID());

    std::array<std::vector<double>, 2> draws;
    for (std::vector<double>& numbers : draws)
        std::ignore = OS_threadCreate([&] { std::generate_n(std::back_inserter(numbers), 100, OS_random); });
    EXPECT_NE(draws[0], draws[1]);
    EXPECT_THAT(draws[0], testing::Each(testing::AllOf(testing::Ge(0.0), testing::Le(1.0))));
}

TEST(Clock, StaysMonotonicAfterAManualRun)
{
    uint64_t last = 0;
    {
        OS_ManualClock clock;
        const uint64_t start = OS_getMilliseconds();
        clock.advance(60000);
        OS_sleep(60000);
        last = OS_getMilliseconds();
        EXPECT_EQ(last - start, 120000u);
    }
    EXPECT_GE(OS_getMilliseconds(), last);

    // One that starts where a machine up for longer would be, and one that starts before the system's.
    for (const uint64_t origin : {OS_getMilliseconds() + 3'600'000, uint64_t{1000}}) {
        {
            OS_ManualClock clock(origin);
            EXPECT_EQ(OS_getMilliseconds(), origin);
            clock.advance(5);
            last = OS_getMilliseconds();
            EXPECT_EQ(last, origin + 5);
        }
        EXPECT_GE(OS_getMilliseconds(), std::max(last, origin));
    }
}

TEST(Threads, AConditionRemembersOneSignal)
{
    OS_Condition condition;
    OS_conditionSignal(condition);
    OS_conditionSignal(condition);
    EXPECT_EQ(OS_conditionTimedWait(condition, 0.0f), OS_WaitResult::kSignalled);
    EXPECT_EQ(OS_conditionTimedWait(condition, 0.01f), OS_WaitResult::kTimedOut);
}

TEST(Threads, ShareAMutexButNotASlotAndMayReleaseThemselves)
{
    OS_Mutex mutex;
    OS_Condition done;
    const auto slot = OS_tlsCreate();
    ASSERT_EQ(OS_tlsSet(*slot, &mutex), kOk);

    std::unique_ptr<OS_Thread> thread;
    {
        const std::scoped_lock outer(mutex);
        const std::scoped_lock inner(mutex);
        thread = OS_threadCreate(
            [&] {
                EXPECT_EQ(OS_tlsGet(*slot), nullptr);
                if (const std::scoped_lock lock(mutex); thread)
                    OS_threadJoin(thread);
                OS_conditionSignal(done);
            },
            OS_ThreadPriority{0});
        EXPECT_EQ(thread->getPriority(), OS_ThreadPriority::kHighest);
    }
    OS_conditionWait(done);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(OS_tlsGet(*slot), &mutex);
}

TEST(DebugMemory, FindsOverwrittenFences)
{
    const LogCapture log;
    auto* block = static_cast<char*>(OS_debugRealloc(OS_debugStrdup("abc", "a.cpp", 1), 8, "b.cpp", 2));
    EXPECT_STREQ(block, "abc");
    EXPECT_TRUE(OS_debugCheckMemory());
    EXPECT_TRUE(log.contains("MEMORY OK!\n"));

    block[-1] = block[8] = 0;
    EXPECT_FALSE(OS_debugCheckMemory());
    OS_debugFree(block);
    EXPECT_EQ(log.count("b.cpp(2) : [error:free] pre fence overwrite"), 2u);
    EXPECT_EQ(log.count("post fence overwrite"), 2u);
}

class Sockets : public testing::Test {
protected:
    static uint16_t bindAnyPort(OS_SocketKind kind, OS_Socket& socket)
    {
        uint16_t port = 0;
        EXPECT_EQ(OS_socketCreateAnyAddress(kind, 0, socket), kOk);
        EXPECT_EQ(OS_socketGetLocalPort(socket, port), kOk);
        return port;
    }

    OS_Status connectTo(OS_SocketKind kind, uint16_t port)
    {
        bindAnyPort(kind, m_client);
        OS_TRY(OS_socketConnect(m_client, "localhost", port));
        bool ready = false;
        OS_TRY(OS_socketWait(m_client, OS_SocketWaitMode::kConnect, 60.0f, ready));
        return OS_socketGetError(m_client);
    }

    OS_Status send(std::string_view text)
    {
        size_t sent = 0;
        return OS_socketSend(m_client, UT_asBytes(text), sent);
    }

    OS_Status receive(OS_Socket& socket)
    {
        std::array<uint8_t, 12> buffer{};
        size_t count = 0;
        bool ready = false;
        OS_TRY(OS_socketWait(socket, OS_SocketWaitMode::kRead, 60.0f, ready));
        const OS_Status status = OS_socketReceive(socket, buffer, count);
        m_received = UT_asText(buffer).substr(0, count);
        return status;
    }

    OS_Socket m_client;
    OS_Socket m_server;
    std::string m_received;
};

TEST_F(Sockets, TalkToARealServer)
{
    const StreamClip clip({.seconds = 1});
    const GStreamerServer server(clip);
    ASSERT_EQ(connectTo(OS_SocketKind::kStream, static_cast<uint16_t>(UT_URL(server.url()).getPort())), kOk);
    ASSERT_EQ(send("OPTIONS " + server.url() + " RTSP/1.0\r\nCSeq: 1\r\n\r\n"), kOk);
    ASSERT_EQ(receive(m_client), kOk);
    EXPECT_EQ(m_received, "RTSP/1.0 200");
}

TEST_F(Sockets, TurnEachFailureOfAStreamIntoAStatus)
{
    const uint16_t port = bindAnyPort(OS_SocketKind::kStream, m_server);
    OS_Socket second;
    EXPECT_EQ(OS_socketCreateAnyAddress(OS_SocketKind::kStream, port, second), kAddressInUse);
    EXPECT_EQ(connectTo(OS_SocketKind::kStream, port), kConnectionRefused);
    EXPECT_EQ(connectTo(OS_SocketKind::kStream, 0), kInternalError);

    ASSERT_EQ(listen(m_server.m_fd, 1), 0);
    ASSERT_EQ(connectTo(OS_SocketKind::kStream, port), kOk);
    ASSERT_TRUE(waitUntil([&] { return close(accept(m_server.m_fd, nullptr, nullptr)) == 0; }));
    EXPECT_EQ(receive(m_client), kNotConnected);
    EXPECT_TRUE(waitUntil([&] { return send("x") == kConnectionReset; }));
}

TEST_F(Sockets, TellEmptyAndOverlongDatagramsFromAClose)
{
    ASSERT_EQ(connectTo(OS_SocketKind::kDatagram, bindAnyPort(OS_SocketKind::kDatagram, m_server)), kOk);
    for (const char* text : {"", "thirteen long", "twelve bytes"})
        ASSERT_EQ(send(text), kOk);
    EXPECT_EQ(receive(m_server), kOk);
    EXPECT_EQ(receive(m_server), kSocketMessageTooLong);
    EXPECT_EQ(receive(m_server), kOk);
    EXPECT_EQ(m_received, "twelve bytes");

    EXPECT_TRUE(OS_isMulticastAddress("224.0.0.0") && OS_isMulticastAddress("239.255.255.255"));
    EXPECT_FALSE(OS_isMulticastAddress("223.255.255.255") || OS_isMulticastAddress("240.0.0.0")
                 || OS_isMulticastAddress("localhost"));
}

} // namespace
