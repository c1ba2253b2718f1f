/*
 * Plays scripted streams through the DirectSound renderer and compares what is heard with the
 * stream's own samples. A typical test builds a rig, plays some blocks, disturbs the clock, the
 * read position or the sound buffers, and plays on. Blocks of noise can be located in their
 * stream, so their indices show what was skipped, repeated or replaced by silence; tones and
 * constant levels serve for stretching and volume. Planned failures and lost buffers are set by
 * global calls before the step they affect, and a LogCapture has to exist before the messages it
 * is to hold.
 */
#include "platform/sound/PL_WindowClass.h"
#include "tests/player/renderer/sound/SoundRig.h"
#include "tests/support/Process.h"

#include <tuple>

namespace {

constexpr auto kGeneric = static_cast<uint32_t>(PL_DSResult::kGeneric);

// Streaming begins in the constructor, so play() can follow at once. Tests that open a buffered
// sound or start the channel twice use SoundRig itself.
struct StreamingRig : SoundRig {
    explicit StreamingRig(Bytes data) : SoundRig(createDDSoundRenderer, std::move(data)) { startStreaming(); }
};

// The shorter stream ends while the play cursor has yet to wrap.
TEST(DirectSound, StreamsUnchangedRoundTheRingToTheEndAndThenSilence)
{
    for (const size_t blocks : {200, 135}) {
        LogCapture log;
        StreamingRig rig(noise(blocks));
        const Bytes heard = rig.play(blocks + 100);
        EXPECT_TRUE(blocksOf(heard, 0, blocks) == rig.stream.data) << blocks;
        EXPECT_TRUE(isSilent(blocksOf(heard, blocks, 100))) << blocks;
        EXPECT_TRUE(log.contains("seek detect -1 0"));
    }
}

TEST(DirectSound, ASeekNearTheEndLeavesNoHoleInWhatFollows)
{
    StreamingRig rig(noise(135));
    rig.play(119);
    // Read position and clock go back together: block 1 begins one block duration, about 23 ms,
    // into the stream. The blocks then expected, 1 to 100, stay short of the end at 135.
    rig.stream.nextBlock = 1;
    rig.stream.time = rig.nextUpdate = kStereo.blockDuration();
    EXPECT_TRUE(rig.play(100) == blocksOf(rig.stream.data, 1, 100));
}

TEST(DirectSound, AStalledHostHearsNothingTwice)
{
    StreamingRig rig(noise(300));
    rig.play(80);
    LogCapture log;
    const std::vector<double> places = rig.locate(rig.play(50, true));
    // A place of -1 is a block that is not in the stream. Since next advances only past other
    // places, 80, 81, -1 passes, while 80, 80 or 80, 82 fails.
    double next = 80;
    for (const double place : places)
        EXPECT_TRUE(place == -1 || place == next++) << place;
    EXPECT_EQ(places.back(), -1);
    EXPECT_TRUE(log.contains("fill buffer with silence"));

    // The clock went on meanwhile: what comes next is what is due.
    const double due = rig.stream.time / kStereo.blockDuration();
    EXPECT_NEAR(rig.locate(rig.play(1))[0], due, RE_SoundLead::kToleratedSeconds / kStereo.blockDuration());
    // The stall has to outlast the sound already buffered, or merely resuming at next would pass
    // for catching up.
    EXPECT_LT(next, due);
    EXPECT_TRUE(log.contains("seek detect"));
}

TEST(DirectSound, FollowsAClockThatStepsAheadOrFallsBack)
{
    // In blocks, the steps are about 15 ahead and 11 back, both well beyond the 3.5 allowed below,
    // so a channel that ignored them would fail.
    for (const double step : {0.35, -0.25}) {
        StreamingRig rig(noise(400));
        rig.play(40);
        rig.stream.time += step;
        rig.nextUpdate = 0;
        rig.play(250);
        const double due = rig.stream.time / kStereo.blockDuration();
        EXPECT_NEAR(rig.locate(rig.play(1))[0], due, 3.5) << step;
    }
}

TEST(DirectSound, KeepsBothChannelsWhileItStretchesToFollowASlowDevice)
{
    // A tone that swells and fades, so that a period left out shows. The right channel is half the left,
    // which no mix of the two gives.
    Samples sound = tone(400 * 1024, 16000, 2);
    for (size_t i = 0; i < sound.size(); i += 2) {
        // Samples are interleaved, so i / 2 is the frame, and the factor swings between 0.2 and 1
        // once a second.
        const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 2 / kRate);
        sound[i] = static_cast<int16_t>(sound[i] * swell);
        sound[i + 1] = static_cast<int16_t>(sound[i] / 2);
    }
    StreamingRig rig(toBytes(sound));
    rig.clockSpeed = 1.03;
    const Samples heard = toSamples(rig.play(390));
    size_t mixed = 0;
    // A difference of 1 is left for rounding when the left sample is halved.
    for (size_t i = 0; i < heard.size(); i += 2)
        mixed += std::abs(heard[i + 1] - heard[i] / 2) > 1;
    EXPECT_EQ(mixed, 0u);
    // Periods were left out to catch up with the clock.
    EXPECT_FALSE(std::equal(heard.begin() + 2 * kRate, heard.end(), sound.begin() + 2 * kRate));
}

TEST(DirectSound, RestoresALostBuffer)
{
    StreamingRig rig(noise(200));
    rig.play(20);
    PL_loseSoundBuffers();
    EXPECT_TRUE(isSilent(rig.play(10)));
    // The clock runs on through the loss: 20 + 10 + 30 blocks end at index 59, and the ten silent
    // ones are not made up.
    EXPECT_EQ(rig.locate(rig.play(30)).back(), 59);

    LogCapture log;
    PL_loseSoundBuffers();
    PL_failNext("SoundBuffer::Restore", 1, kGeneric);
    rig.play(20);
    EXPECT_EQ(log.count("Unable to restore buffer after Lock: DSERR_GENERIC"), 1U);
}

TEST(DirectSound, PollsOnOneThreadHoweverOftenItIsStarted)
{
    SoundRig rig(createDDSoundRenderer, noise(200));
    rig.startStreaming();
    EXPECT_EQ(rig.channel->start(0), kOk);
    rig.play(20);
    LogCapture log;
    // Only the mixer is driven here, without an update of the channel, so the silence has to come
    // from the polling thread.
    EXPECT_TRUE(waitUntil([&] {
        Samples unheard(SoundRig::kStepBytes / 2);
        PL_Mixer::get().render(unheard);
        return log.contains("fill buffer with silence");
    }));
    // One stop has to end both starts.
    EXPECT_EQ(rig.channel->stop(), kOk);
    EXPECT_TRUE(isSilent(rig.play(5)));
    EXPECT_EQ(rig.channel->start(0), kOk);
    EXPECT_FALSE(isSilent(rig.play(70)));
}

TEST(DirectSound, AShortBufferedSoundCanBeReplayedAndStopped)
{
    SoundRig rig(createDDSoundRenderer, noise(8));
    ASSERT_EQ(rig.openBuffered(0.3f), kOk);
    EXPECT_EQ(rig.channel->start(0), kOk);
    const Bytes heard = rig.play(30);
    EXPECT_TRUE(blocksOf(heard, 0, 8) == rig.stream.data);
    EXPECT_TRUE(isSilent(blocksOf(heard, 8, 22)));

    EXPECT_EQ(rig.channel->start(0), kOk);
    EXPECT_TRUE(rig.play(2) == blocksOf(rig.stream.data, 0, 2));
    // Six of the eight blocks are still to come, so the silence is due to the stop and not to the
    // end of the sound.
    EXPECT_EQ(rig.channel->stop(), kOk);
    EXPECT_TRUE(isSilent(rig.play(8)));
}

TEST(DirectSound, TheMasterVolumeIsInDecibelsAndFallsBackToTheChannels)
{
    StreamingRig rig(toBytes(Samples(200000, 10000)));
    rig.renderer->setVolume(0.8f);
    // A tenth of 10000 is 20 dB down; a linear 0.8 would give 8000.
    EXPECT_NEAR(toSamples(rig.play(1))[0], 1000, 2);
    // Back to full volume first: with the earlier 20 dB still in force, the fallback would be
    // heard as 800 and not 8000.
    rig.renderer->setVolume(1);
    PL_failNext("SoundBuffer::SetVolume", 1, kGeneric);
    rig.renderer->setVolume(0.8f);
    EXPECT_NEAR(toSamples(rig.play(1))[0], 8000, 10);
}

TEST(DirectSound, ARendererWhoseInitFailedStaysUsable)
{
    const struct {
        const char* operation;
        PL_DSResult code;
        const char* line;
    } cases[] = {
        {"DirectSoundCreate", PL_DSResult::kAllocated, "DirectSound Interface already used"},
        {"RegisterClass", PL_DSResult{5}, "Window class doesn't exist: err=5"},
        {"DirectSound::SetCooperativeLevel", PL_DSResult{5}, "SetCooperativeLevel: Unknown HRESULT"},
        {"DirectSound::CreateSoundBuffer", PL_DSResult::kGeneric, "CreateMainSoundBuffer: DSERR_GENERIC"},
        {"SoundBuffer::SetFormat", PL_DSResult::kBadFormat, "SetFormat: DSERR_BADFORMAT"},
    };
    const auto device = PL_Mixer::get().takeOverDevice();
    for (const auto& [operation, code, line] : cases) {
        // An earlier test in the same process may have registered the class, and then there is no
        // registration left to fail.
        if (operation == std::string_view("RegisterClass") && PL_hasWindowClass("fake_wnd_class"))
            continue;
        LogCapture log;
        ScriptedStream stream({48000, 2, 1024, 2}, noise(20));
        RE_DDSoundRenderer renderer(nullptr);
        PL_failNext(operation, 2, static_cast<uint32_t>(code));
        EXPECT_NE(renderer.init(), kOk) << line;
        EXPECT_TRUE(log.contains(line)) << line;
        // No planned failure may reach the channels below, which have to work on what the failed
        // init left behind.
        PL_clearFailures();
        for (const bool buffered : {false, true}) {
            RE_SoundChannel& channel = *renderer.createChannel(buffered);
            EXPECT_EQ(channel.open(stream), kOk);
            std::ignore = channel.start(0);
            EXPECT_EQ(channel.update(0), kOk);
            EXPECT_EQ(channel.stop(), kOk);
        }
        renderer.setVolume(0.5f);
    }
}

TEST(DirectSound, ReportsAMissingDevice)
{
    const ScopedVariable driver("SDL_AUDIODRIVER", "none");
    EXPECT_EQ(RE_DDSoundRenderer(nullptr).init(), RE_toStatus(PL_DSResult::kNoDriver));
}

} // namespace
