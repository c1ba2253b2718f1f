// lumisto-play with the URLs that users type: with a query, with a user's name and password, without a host.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/Viewer.h"
#include "tests/support/net/ScriptedServer.h"

#include <algorithm>
#include <array>
#include <gmock/gmock.h>
#include <thread>

namespace {

CommandResult play(const std::string& source, const std::string& options = {})
{
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt);
    return runCommand(UT_format("timeout 60 %s --headless --set network.bufferSize=1 %s '%s' 2>&1",
                                buildPath("bin/lumisto-play").c_str(), options.c_str(), source.c_str()));
}

/// The URL with "user:secret@" before its host.
std::string withLogin(const std::string& url)
{
    const size_t host = url.find("://") + 3;
    return url.substr(0, host) + "user:secret@" + url.substr(host);
}

// Before, a query made PLAY go to the URL as typed, where GStreamer's server has nothing, rather than to the
// presentation's own; and a user's name and password were taken for part of the host name.
TEST(URL, LumistoPlayPlaysAQueryAndALoginThatTheServerDoesNotAskFor)
{
    const StreamClip clip = makeSmallClip(1);
    const GStreamerServer server(clip);
    const ClipFrames frames(clip);
    const TempDir folder;
    for (const char* protocol : {"udp", "tcp", "http"}) {
        for (const std::string& source :
             {server.url() + "?token=abc", withLogin(server.url()), withLogin(server.url()) + "?token=abc"}) {
            const CommandResult result = play(source, UT_format("--set network.protocol=%s --frames %s",
                                                                protocol, folder.path("frames").c_str()));
            EXPECT_EQ(result.exitStatus, 0) << protocol << " " << source;
            EXPECT_EQ(result.output, "") << protocol << " " << source;
            // It keeps to the clock, so a busy machine makes it leave pictures out, the last among them:
            // pictures in order into the clip's second half show that it plays.
            const std::vector<int> shown = frames.identifyAll(folder.path("frames"));
            EXPECT_TRUE(std::ranges::is_sorted(shown) && !shown.empty() && shown.back() >= frames.size() / 2)
                << protocol << " " << source << ": " << testing::PrintToString(shown);
        }
    }
}

TEST(URL, LumistoPlaySaysThatItDoesNotLogInAndSendsNoPassword)
{
    ScriptedServer server;
    std::string request;
    std::thread peer([&] {
        ScriptedConnection connection = server.accept();
        request = connection.serve("WWW-Authenticate: Basic realm=\"clips\"\r\n", {}, 401);
        while (!connection.readSome().empty()) { // until the client leaves
        }
    });
    const std::string source = withLogin(server.url());
    const CommandResult result = play(source, "--set network.protocol=tcp");
    peer.join();
    EXPECT_EQ(result.exitStatus, 1);
    // The password is no more in the line than in the request.
    EXPECT_EQ(result.output, "lumisto-play: " + server.url()
                                 + ": RTSP response error (DL); the server asks for a login, and this player "
                                   "does not log in\n");
    EXPECT_THAT(request, testing::StartsWith("DESCRIBE " + server.url() + " RTSP/1.0\r\n"));
    EXPECT_THAT(request, testing::Not(testing::HasSubstr("secret")));
}

// Before, the socket layer's own line came first, and then "internal error".
TEST(URL, LumistoPlaySaysInOneLineThatAURLNamesNoHost)
{
    const std::array<const char*, 2> cases[] = {
        {"rtsp:/127.0.0.1/x", "rtsp:/127.0.0.1/x"},
        {"rtsp://", "rtsp://"},
        {"rtsp://:554/x", "rtsp://:554/x"},
        {"rtsp://user@/x", "rtsp:///x"}, // the line shows no login
    };
    for (const auto& [source, shown] : cases) {
        for (const char* protocol : {"udp", "http"}) {
            const CommandResult result = play(source, UT_format("--set network.protocol=%s", protocol));
            EXPECT_EQ(result.exitStatus, 1) << source;
            EXPECT_EQ(result.output,
                      UT_format("lumisto-play: %s: bad host name (DL); the URL names no host\n", shown));
        }
    }
}

} // namespace
