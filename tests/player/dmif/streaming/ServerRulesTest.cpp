// What servers decide for themselves, and what the user does while one keeps the player waiting: GStreamer's
// server and ffmpeg, through the client's entry points and lumisto-play.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/Viewer.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"

#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <thread>

namespace {

using Block = CL_HostBlock;
using Description = GStreamerServer::Description;
using namespace std::chrono_literals;

class ServerRules : public testing::TestWithParam<const char*> {};

// Before, the keep-alive came every 15 s at the soonest, so a session of a few seconds ended in any pause and
// the server answered the resuming PLAY with 454.
TEST_P(ServerRules, APauseOutlastsAShortSessionTimeOut)
{
    constexpr int kTimeout = 2;
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, Description::kComplete, UT_format("RTSP_TIMEOUT=%d", kTimeout));
    Viewer viewer(clip, GetParam());
    viewer.player.start(server.url());
    ASSERT_TRUE(viewer.shows(0, 10));
    viewer.player.pause();
    for (const auto until = std::chrono::steady_clock::now() + 2s * kTimeout + 1s;
         std::chrono::steady_clock::now() < until;) {
        viewer.player.step(0.44);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(viewer.player.call(&Block::play, 0.44), kOk);
    OS_Status status = kNotReady;
    ASSERT_TRUE(viewer.player.call(&Block::isReady, &status));
    ASSERT_EQ(status, kOk) << OS_getErrorString(status);
    EXPECT_TRUE(viewer.shows(12, 40));
}

INSTANTIATE_TEST_SUITE_P(RTSP, ServerRules, testing::Values("udp", "tcp", "http"),
                         [](const auto& info) { return info.param; });
} // namespace
