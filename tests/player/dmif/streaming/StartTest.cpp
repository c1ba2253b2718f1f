// Playing from a time other than 0 over RTSP, with ffmpeg's frames of the clip as the judge.

#include "general/util/UT_Text.h"
#include "tests/player/dmif/streaming/Viewer.h"

#include <algorithm>
#include <gmock/gmock.h>

namespace {

/// The number of the frame that each picture that lumisto-play wrote shows, -1 for one that shows none.
std::vector<int> identifyEach(const ClipFrames& frames, const StreamClip& clip, const std::string& path)
{
    std::vector<int> numbers;
    int likely = 0;
    for (const Picture& picture :
         splitPictures(readFile(path), clip.options().width, clip.options().height)) {
        numbers.push_back(frames.identify(picture, likely));
        likely = std::max(numbers.back(), likely);
    }
    return numbers;
}

class EachTransportFrom : public testing::TestWithParam<const char*> {};

// The server goes back to the key frame at 2.0 s, and shows the pictures from there to the decoder; the
// player shows them from 2.2 s on. Before, GStreamer's RTP-Info placed every packet 2 s later than it
// belonged, and the player drew black for as long as the start, then fell behind by as much.
TEST_P(EachTransportFrom, LumistoPlayBeginsAtItsStart)
{
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, GStreamerServer::Description::kISMA);
    const ClipFrames frames(clip);
    const TempDir folder;
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt);
    const CommandResult result = runCommand(UT_format("timeout 60 %s --headless --start 2.2 --until 3.2 "
                                                      "--set network.bufferSize=1 --set network.protocol=%s "
                                                      "--frames %s %s 2>&1",
                                                      buildPath("bin/lumisto-play").c_str(), GetParam(),
                                                      folder.path("frames").c_str(), server.url().c_str()));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");

    const std::vector<int> shown = identifyEach(frames, clip, folder.path("frames"));
    ASSERT_FALSE(shown.empty());
    // Black shows as -1. Every drawing but the last came before 3.2 s, and the run ends with the first at or
    // after it, which a busy machine may hold up past picture 80. How late the first drawing comes, and so
    // how many pictures from 2.2 s on it passes over, is the machine's too.
    const std::vector<int> beforeTheEnd(shown.begin(), shown.end() - 1);
    EXPECT_THAT(beforeTheEnd, testing::Each(testing::AllOf(testing::Ge(55), testing::Le(80))))
        << testing::PrintToString(shown);
    EXPECT_TRUE(std::ranges::is_sorted(shown)) << testing::PrintToString(shown);
    EXPECT_GE(shown.back(), 75) << testing::PrintToString(shown);
}

TEST_P(EachTransportFrom, AHostThatStartsBetweenKeyFramesShowsThePicturesOfItsTime)
{
    const StreamClip clip = makeSmallClip(4);
    const GStreamerServer server(clip, GStreamerServer::Description::kComplete);
    Viewer viewer(clip, GetParam());
    viewer.player.start(server.url(), 2.2);
    ASSERT_TRUE(viewer.shows(55, 70));
    EXPECT_FALSE(viewer.log.contains("[error:")) << viewer.log.text();
}

INSTANTIATE_TEST_SUITE_P(RTSP, EachTransportFrom, testing::Values("udp", "tcp", "http"),
                         [](const auto& info) { return info.param; });

} // namespace
