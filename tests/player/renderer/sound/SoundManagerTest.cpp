#include "tests/player/renderer/sound/SoundRig.h"

namespace {

TEST(SoundManager, StreamsUnchangedAcrossBuffersAndResumesAfterAStop)
{
    for (const int framesPerBlock : {1024, 1152}) {
        SoundRig rig(createSoundRenderer, noise(200), {kRate, 2, framesPerBlock, 2});
        rig.startStreaming();
        EXPECT_TRUE(rig.play(100) == blocksOf(rig.stream.data, 0, 100)) << framesPerBlock;

        EXPECT_EQ(rig.channel->stop(), kOk);
        rig.play(7);
        EXPECT_TRUE(isSilent(rig.play(3)));
        EXPECT_EQ(rig.channel->start(0), kOk);
        EXPECT_FALSE(isSilent(blocksOf(rig.play(20), 19, 1)));
    }
}

TEST(SoundManager, CutsWhatIsLateAndWaitsBehindSilenceWhenEarly)
{
    // The first buffer comes back after six blocks, and the second fill has read the thirteenth already. The
    // third buffer is heard after the second, from the clock's seventh block on.
    const auto thirdBuffer = [](double drift) {
        SoundRig rig(createSoundRenderer, noise(100));
        rig.startStreaming();
        rig.play(6);
        rig.stream.time = 7 * kStereo.blockDuration() + drift;
        EXPECT_EQ(rig.channel->update(0), kOk);
        return rig.locate(blocksOf(rig.play(9, true), 6, 3));
    };
    EXPECT_TRUE(arePlacedAt(thirdBuffer(0), {12, 13, 14}));
    // Half a second late: the blocks that would be heard after their time go, and block 35 comes within
    // 12 ms of it.
    EXPECT_TRUE(arePlacedAt(thirdBuffer(0.5), {12, 35, 36}));
    EXPECT_TRUE(arePlacedAt(thirdBuffer(-0.3), {12, -1, -1}));
}

// A looping sound begins again once its end has been heard: its media time steps back to the start, and the
// first block of the next loop is heard whole, next to the end, and not behind the silence of the buffers
// queued past the end, which would make it look late and cut it.
TEST(SoundManager, ALoopThatBeginsAgainFollowsOnFromItsEnd)
{
    constexpr size_t kBlocks = 20;
    SoundRig rig(createSoundRenderer, noise(kBlocks));
    rig.startStreaming();
    rig.play(kBlocks + 1);
    rig.stream.time -= kBlocks * kStereo.blockDuration();
    rig.stream.nextBlock = 0;
    rig.nextUpdate = rig.stream.time; // The host's next frame.
    std::vector<double> heard = rig.locate(rig.play(8));
    std::erase(heard, -1);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_TRUE(arePlacedAt({heard.begin(), heard.begin() + 3}, {0, 1, 2}));
}

TEST(SoundManager, PlaysSilenceWhileTheStreamHasNothing)
{
    SoundRig rig(createSoundRenderer, Bytes(100000, 0xC0), {kRate, 1, 1024, 1});
    rig.stream.failure = kNoData;
    rig.startStreaming();
    EXPECT_TRUE(isSilent(rig.play(30)));
    rig.stream.failure = kOk;
    EXPECT_EQ(toSamples(rig.play(20)).back(), 0x4000);
}

TEST(SoundManager, ABufferedSoundPlaysOnlyOnceLoadedAndOutlivesItsChannel)
{
    SoundRig rig(createSoundRenderer, noise(20));
    const RE_SoundChannelHandle sharer(rig.renderer->createChannel(true));
    ASSERT_EQ(rig.openBuffered(0.1f), kOk);
    EXPECT_EQ(rig.channel->start(0), kOk);
    EXPECT_TRUE(isSilent(rig.play(6)));

    // Going ends the sound in progress, but not the one behind it.
    EXPECT_EQ(rig.channel->start(0), kOk);
    EXPECT_EQ(rig.channel->start(0), kOk);
    rig.channel.reset();
    const Bytes heard = rig.play(10, true);
    EXPECT_TRUE(blocksOf(heard, 0, 4) == blocksOf(rig.stream.data, 0, 4));
    EXPECT_TRUE(isSilent(blocksOf(heard, 4, 6)));
}

TEST(SoundManager, HasAHundredChannelsWhichBearAMissingDevice)
{
    LogCapture log;
    SoundRig rig(createSoundRenderer, noise(20));
    PL_failNext("SoundManager::NewChannel", 100);
    for (int i = 0; i < 100; ++i) {
        RE_SoundChannel& channel = *rig.renderer->createChannel(i % 2 == 0);
        EXPECT_EQ(channel.open(rig.stream), kOk);
        EXPECT_EQ(channel.update(0), kOk);
        EXPECT_EQ(channel.start(0), kOk);
    }
    EXPECT_TRUE(isSilent(rig.play(2, true)));
    EXPECT_TRUE(log.contains("Failed to create a sound channel..."));
    EXPECT_EQ(rig.renderer->createChannel(false), nullptr);
    EXPECT_TRUE(log.contains("createSoundChannel impossible : no more space available"));
}

} // namespace
