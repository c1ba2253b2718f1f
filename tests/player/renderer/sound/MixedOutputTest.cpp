#include "platform/sound/PL_SoundMemory.h"
#include "tests/player/renderer/sound/SoundRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

namespace {

/// The two back-ends that play through the mixer.
class MixedOutput : public testing::TestWithParam<bool> {
protected:
    RE_SoundFactory& factory = GetParam() ? createDDSoundRenderer : createSoundRenderer;

    void goOnAfterPauses(double clockSpeed, double updateSeconds, size_t blocksBefore,
                         size_t blocksBetween = 10);
    void goOnBeforeAGap(size_t blocksUntilPlaying);
};

INSTANTIATE_TEST_SUITE_P(Of, MixedOutput, testing::Bool(),
                         [](const auto& test) { return test.param ? "DirectSound" : "SoundManager"; });

TEST_P(MixedOutput, AppliesVolumeAndPan)
{
    const struct {
        float volume, pan;
        int left, right;
    } cases[] = {{0.5f, 0.5f, 5000, 5000},  {1, 0, 10000, 0}, {1, 1, 0, 10000},
                 {300, 0.5f, 10000, 10000}, {-1, 0.5f, 0, 0}, {NAN, 0.5f, 0, 0}};
    for (const auto& [volume, pan, left, right] : cases) {
        SoundRig rig(factory, toBytes(Samples(100000, 10000)));
        rig.startStreaming();
        EXPECT_EQ(rig.channel->setVolume(volume), kOk);
        EXPECT_EQ(rig.channel->setPan(pan), kOk);
        const Samples heard = toSamples(rig.play(1));
        EXPECT_NEAR(heard[0], left, left / 100) << volume << ' ' << pan;
        EXPECT_NEAR(heard[1], right, right / 100) << volume << ' ' << pan;
    }
}

TEST_P(MixedOutput, ResamplesWithoutSeamsOrAllocation)
{
    for (const int rate : {8000, 48000, 96000}) {
        SoundRig rig(factory, toBytes(tone(4 * static_cast<size_t>(rate), 10000)), {rate, 1, rate / 40, 2});
        rig.startStreaming();
        const Samples heard = toSamples(rig.play(100));
        double worst = 0;
        for (size_t i = 1000; i < heard.size(); ++i) {
            const double phase = 2 * std::numbers::pi * static_cast<double>(i / 2) * rate / kRate / 100;
            worst = std::max(worst, std::abs(heard[i] - 10000 * std::sin(phase)));
        }
        EXPECT_LT(worst, 20) << rate;

        Samples output(20000);
        const AllocationCounter allocations;
        PL_Mixer::get().render(output);
        EXPECT_EQ(allocations.count(), 0U);
    }
}

TEST_P(MixedOutput, ResamplesWithoutImages)
{
    for (const int rate : {22050, 88200}) {
        std::string source = "0.4*sin(2*PI*5000*t)";
        if (rate > kRate)
            source += "+0.4*sin(2*PI*29400*t)";
        SoundRig rig(
            factory,
            ffmpeg("-f lavfi -i 'aevalsrc=" + source + ":s=" + std::to_string(rate) + ":d=3' -f s16le -"),
            {rate, 1, 1024, 2});
        rig.startStreaming();
        const Samples heard = toSamples(rig.play(100));
        const auto [loudest, next] = loudestAndNext(std::span(heard).subspan(2 * kRate, 2 * 16384));
        EXPECT_NEAR(loudest, 5000, 3) << rate;
        EXPECT_LT(next, -90) << rate;
    }
}

TEST_P(MixedOutput, PlaysAToneToItsEnd)
{
    for (const int rate : {kRate, 22050}) {
        SoundRig rig(factory, threeSecondTone(rate), {rate, 1, 1024, 2});
        rig.startStreaming();
        EXPECT_NEAR(heardSeconds(toSamples(rig.play(200))), 3, 0.01) << rate;
    }
}

TEST_P(MixedOutput, SumsChannelsAndSaturates)
{
    SoundRig rig(factory, toBytes(Samples(200000, -20000)));
    // Each channel has a stream of its own, whose first block is due at once.
    ScriptedStream other(kStereo, rig.stream.data);
    RE_SoundChannelHandle first;
    first.reset(rig.renderer->createChannel(false));
    EXPECT_EQ(first->open(other), kOk);
    EXPECT_EQ(first->start(0), kOk);
    EXPECT_EQ(first->update(0), kOk);
    rig.startStreaming();
    EXPECT_EQ(toSamples(rig.play(1))[0], -32768);
}

// A sound whose first block is due a second after the start waits behind silence until then: from the
// start, from a start later in the presentation, and across a pause in the silence before it.
TEST_P(MixedOutput, PlaysASoundThatStartsLateAtItsTime)
{
    const struct {
        double startTime;
        double pauseSeconds;
    } cases[] = {{0, 0}, {0.3, 0}, {0, 0.5}};
    for (const auto& [startTime, pauseSeconds] : cases) {
        const auto pausedBlocks = static_cast<size_t>(pauseSeconds / kStereo.blockDuration());
        SoundRig rig(factory, noise(100));
        rig.startStreaming();
        rig.stream.firstTime = 1;
        rig.stream.time = rig.nextUpdate = startTime;
        Bytes heard = rig.play(10);
        if (pauseSeconds > 0) {
            rig.clockSpeed = 0;
            const Bytes paused = rig.play(pausedBlocks);
            heard.insert(heard.end(), paused.begin(), paused.end());
            rig.clockSpeed = 1;
            rig.nextUpdate = rig.stream.time;
        }
        const Bytes rest = rig.play(90);
        heard.insert(heard.end(), rest.begin(), rest.end());

        const auto first = std::ranges::find_if(heard, [](uint8_t byte) { return byte != 0; });
        ASSERT_NE(first, heard.end());
        const double heardAt = static_cast<double>(first - heard.begin()) / 4 / kRate;
        const double due = 1 - startTime + static_cast<double>(pausedBlocks) * kStereo.blockDuration();
        EXPECT_NEAR(heardAt, due, 0.03) << startTime << ", " << pauseSeconds;
        // And the sound is whole from there on.
        ASSERT_GE(heard.end() - first, 40 * 4096);
        const std::span<const uint8_t> sound(first, heard.end());
        EXPECT_EQ(followedBytes(sound.first(40 * 4096), rig.stream.data), 40u * 4096);
    }
}

// A device a quarter slower or faster than the stream's clock, as one that a busy machine holds back: more
// than the stretcher follows. What is late is cut and what is early waits behind silence, so that each piece
// is heard within the player's tolerance of its time.
TEST_P(MixedOutput, KeepsEachPieceNearItsTimeOnADeviceFarBehindOrAhead)
{
    constexpr size_t kSettling = 100;
    constexpr double kStepSeconds = static_cast<double>(PL_Mixer::kStepFrames) / kRate;
    for (const double speed : {1.35, 0.75}) {
        SoundRig rig(factory, noise(600));
        rig.startStreaming();
        rig.clockSpeed = speed;
        const std::vector<double> places = rig.locate(rig.play(400));
        double farthest = 0;
        size_t pieces = 0;
        for (size_t k = kSettling; k < places.size(); ++k) {
            if (places[k] < 0)
                continue;
            ++pieces;
            // The stream's clock as the piece is heard, against the piece's time.
            const double off = (speed * static_cast<double>(k) - places[k]) * kStereo.blockDuration();
            farthest = std::max(farthest, std::abs(off));
        }
        EXPECT_GT(pieces, 200u) << speed;
        EXPECT_LT(farthest, RE_SoundLead::kToleratedSeconds + kStepSeconds) << speed;
    }
}

// Noise has no period to drop or repeat, and on a device a few percent fast the channel let it wait behind
// 35 ms of silence every 0.7 s, which a listener hears; on one a few percent slow it cut it. The stretcher
// splices it instead, cross-faded, and nothing is padded or cut.
TEST_P(MixedOutput, StretchesNoiseOnADeviceAFewPercentOffWithoutAHoleOrACut)
{
    for (const double speed : {0.95, 1.05}) {
        SCOPED_TRACE(speed);
        SoundRig rig(factory, noise(600));
        rig.startStreaming();
        rig.clockSpeed = speed;
        const Bytes heard = rig.play(400);
        const auto [at, frames] = longestSilence(heard);
        // The device's own steps of 512 frames may leave up to one of them silent before the sound ends.
        const auto first = std::ranges::find_if(heard, [](uint8_t byte) { return byte != 0; });
        const size_t end = heard.size() / 4 - PL_Mixer::kStepFrames;
        EXPECT_TRUE(at + frames >= end || frames == 0)
            << frames << " frames of silence at " << kStereo.seconds(4.0 * static_cast<double>(at)) << " s";
        const std::span<const uint8_t> sound(first, heard.end());
        const size_t followed = followedBytes(sound, rig.stream.data);
        EXPECT_EQ(followed, sound.size()) << "what was heard parts from the stream after "
                                          << kStereo.seconds(static_cast<double>(followed)) << " s";
    }
}

// A presentation that closes as its sound ends: the channel goes while the device has the end of the sound
// still to play, and closing waits until the device has been given all of it, however slowly it asks.
/// The frames of 16-bit stereo that are not silent: noise() has none that are.
Bytes soundOf(const Bytes& heard)
{
    Bytes sound;
    for (auto frame = heard.begin(); heard.end() - frame >= 4; frame += 4) {
        if (!std::all_of(frame, frame + 4, [](uint8_t byte) { return byte == 0; }))
            sound.insert(sound.end(), frame, frame + 4);
    }
    return sound;
}

// A pause comes while the device plays on its own thread, and the sound goes on after it from where the
// device stopped: each piece of the stream is heard once, none lost. A channel that read the place it
// stopped at apart from stopping the device missed the buffers played in between, heard them again after
// the resume, or muted them and lost them. So on a device a little fast, as SDL's disk driver is, where the
// channel lets noise, which it cannot stretch, wait behind silence now and then, and at times has nothing to
// write: a channel that took such an update for a block written placed what followed a block late.
TEST_P(MixedOutput, GoesOnAfterAPauseFromWhatTheDevicePlayedWhileItStopped)
{
    goOnAfterPauses(1, 0.035, 20);
    // A host that steps more often than the device asks, which finds no room to write at times.
    goOnAfterPauses(0.95, 0.01, 60);
    // Pauses and plays in a quick row.
    goOnAfterPauses(1, 0.035, 20, 2);
    goOnAfterPauses(1.05, 0.02, 20, 4);
}

void MixedOutput::goOnAfterPauses(double clockSpeed, double updateSeconds, size_t blocksBefore,
                                  size_t blocksBetween)
{
    SCOPED_TRACE(clockSpeed);
    SoundRig rig(factory, noise(600));
    rig.clockSpeed = clockSpeed;
    rig.updateSeconds = updateSeconds;
    rig.startStreaming();
    Bytes heard = rig.play(blocksBefore);
    constexpr size_t kMostSteps = 8, kStepSamples = SoundRig::kStepBytes / 2;
    for (int pause = 0; pause < 20; ++pause) {
        Samples played(kMostSteps * kStepSamples);
        std::atomic<bool> stopped = false;
        std::atomic<size_t> steps = 0;
        std::thread device([&] {
            for (size_t step = 0; step < kMostSteps && (step == 0 || !stopped); steps = ++step)
                PL_Mixer::get().render(std::span(played).subspan(step * kStepSamples, kStepSamples));
        });
        while (steps == 0)
            std::this_thread::yield();
        const double clock = rig.stream.time;
        EXPECT_EQ(rig.channel->stop(), kOk);
        stopped = true;
        device.join();
        played.resize(steps * kStepSamples);
        const Bytes bytes = toBytes(played);
        heard.insert(heard.end(), bytes.begin(), bytes.end());

        // The clock has followed what the device played, and the media start again from where the host
        // paused.
        rig.stream.time += clockSpeed * kStereo.seconds(static_cast<double>(soundOf(bytes).size()));
        rig.stream.nextBlock = static_cast<size_t>(clock / kStereo.blockDuration());
        EXPECT_EQ(rig.channel->start(0), kOk);
        const Bytes resumed = rig.play(blocksBetween + pause % 3);
        heard.insert(heard.end(), resumed.begin(), resumed.end());
    }
    const Bytes sound = soundOf(heard);
    ASSERT_LE(sound.size(), rig.stream.data.size());
    const size_t followed = followedBytes(sound, rig.stream.data);
    EXPECT_EQ(followed, sound.size()) << "what was heard parts from the stream after "
                                      << kStereo.seconds(static_cast<double>(followed)) << " s";
    EXPECT_GT(sound.size(), 20 * blocksBetween * kStereo.blockBytes());
}

// A pause that comes after the device has played all it was given, while the host was held back or the
// media's clock stood: the device has heard it all, and the sound goes on after its end. A channel that found
// its cursor past what it had written went on from the clock instead, and what the device had played ahead of
// it was heard twice, up to 0.38 s.
TEST_P(MixedOutput, GoesOnAfterAPauseFromTheEndOfWhatTheDevicePlayedOut)
{
    for (const size_t heldBlocks : {20, 70}) {
        SCOPED_TRACE(heldBlocks);
        SoundRig rig(factory, noise(300));
        rig.startStreaming();
        Bytes heard = rig.play(40);
        const double clock = rig.stream.time;
        rig.clockSpeed = 0;
        const Bytes held = rig.play(heldBlocks, true);
        heard.insert(heard.end(), held.begin(), held.end());
        EXPECT_EQ(rig.channel->stop(), kOk);
        rig.stream.nextBlock = static_cast<size_t>(clock / kStereo.blockDuration());
        rig.clockSpeed = 1;
        rig.nextUpdate = rig.stream.time;
        EXPECT_EQ(rig.channel->start(0), kOk);
        const Bytes resumed = rig.play(60);
        heard.insert(heard.end(), resumed.begin(), resumed.end());

        const Bytes sound = soundOf(heard);
        const size_t followed = followedBytes(sound, rig.stream.data);
        EXPECT_EQ(followed, sound.size()) << "what was heard parts from the stream after "
                                          << kStereo.seconds(static_cast<double>(followed)) << " s";
        EXPECT_GT(sound.size(), 80 * kStereo.blockBytes());
    }
}

// A pause shortly before the end of a sound, when the channel has read the stream to its end and the device
// has yet to play it: the sound goes on after the pause to its end. The DirectSound channel kept the end of
// the stream it had marked before the stop, took the silence of the stop for what follows the end, and the
// rest of the sound, up to 0.37 s, was lost.
TEST_P(MixedOutput, GoesOnAfterAPauseShortlyBeforeTheEndToTheEnd)
{
    for (const size_t pausedAt : {45, 52, 58}) {
        SCOPED_TRACE(pausedAt);
        SoundRig rig(factory, noise(61));
        rig.startStreaming();
        Bytes heard = rig.play(pausedAt);
        const double clock = rig.stream.time;
        EXPECT_EQ(rig.channel->stop(), kOk);
        rig.stream.nextBlock = static_cast<size_t>(clock / kStereo.blockDuration());
        rig.nextUpdate = rig.stream.time;
        EXPECT_EQ(rig.channel->start(0), kOk);
        const Bytes resumed = rig.play(30);
        heard.insert(heard.end(), resumed.begin(), resumed.end());

        const Bytes sound = soundOf(heard);
        EXPECT_EQ(followedBytes(sound, rig.stream.data), sound.size());
        EXPECT_GE(sound.size(), 59 * kStereo.blockBytes());
    }
}

// A block that waits behind silence for its time, here after a gap in the stream, when a pause comes while
// the device still plays what comes before the gap: the media give the sound again from where the device
// stopped, and it goes on from there, also when the stream plays only some updates after the start. A
// channel that kept the waiting block played it first, and cut what came before it as late; one that wrote
// before the stream played queued silence toward it.
TEST_P(MixedOutput, GoesOnAfterAPauseFromBeforeABlockThatWaitedForItsTime)
{
    for (const size_t blocksUntilPlaying : {0, 3})
        goOnBeforeAGap(blocksUntilPlaying);
}

void MixedOutput::goOnBeforeAGap(size_t blocksUntilPlaying)
{
    constexpr size_t kGap = 60, kGapBlocks = 9;
    for (size_t pausedAt = kGap - 18; pausedAt < kGap; pausedAt += 2) {
        SoundRig rig(factory, noise(200));
        for (size_t block = kGap; block < kGap + kGapBlocks; ++block)
            rig.stream.lost.push_back(block);
        rig.startStreaming();
        Bytes heard = rig.play(pausedAt);
        const double clock = rig.stream.time;
        EXPECT_EQ(rig.channel->stop(), kOk);
        rig.stream.nextBlock = static_cast<size_t>(clock / kStereo.blockDuration());
        EXPECT_EQ(rig.channel->start(0), kOk);
        // Nor does its clock run before it plays.
        rig.stream.playing = false;
        rig.clockSpeed = 0;
        Bytes resumed = rig.play(blocksUntilPlaying);
        rig.stream.playing = true;
        rig.clockSpeed = 1;
        rig.nextUpdate = rig.stream.time;
        const Bytes played = rig.play(60);
        resumed.insert(resumed.end(), played.begin(), played.end());
        heard.insert(heard.end(), resumed.begin(), resumed.end());

        Bytes stream = blocksOf(rig.stream.data, 0, kGap);
        const Bytes after = blocksOf(rig.stream.data, kGap + kGapBlocks, 40);
        stream.insert(stream.end(), after.begin(), after.end());
        const Bytes sound = soundOf(heard);
        const size_t compared = std::min(sound.size(), stream.size());
        const size_t followed = followedBytes(std::span(sound).first(compared), stream);
        EXPECT_EQ(followed, compared)
            << "paused at block " << pausedAt << ", the stream playing " << blocksUntilPlaying
            << " blocks after the start: what was heard parts from the stream after "
            << kStereo.seconds(static_cast<double>(followed)) << " s";
        EXPECT_GT(sound.size(), (kGap + 30) * kStereo.blockBytes()) << pausedAt;
    }
}

TEST_P(MixedOutput, ClosingWaitsUntilASlowDeviceHasTakenTheEndOfTheSound)
{
    SoundRig rig(factory, noise(60));
    rig.startStreaming();
    Bytes heard = rig.play(50);
    rig.channel.reset();
    std::atomic<bool> closed = false;
    std::thread closer([&] {
        std::ignore = rig.renderer->close();
        closed = true;
    });
    Samples step(SoundRig::kStepBytes / 2);
    for (size_t steps = 0; !closed && steps < 1000; ++steps) {
        PL_Mixer::get().render(step);
        const Bytes bytes = toBytes(step);
        heard.insert(heard.end(), bytes.begin(), bytes.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    closer.join();
    const Bytes end = blocksOf(rig.stream.data, 59, 1);
    EXPECT_NE(std::search(heard.begin(), heard.end(), end.begin(), end.end()), heard.end());
    EXPECT_TRUE(closed);
}

TEST_P(MixedOutput, RefusesHostileFormatsAndLengths)
{
    const RE_AudioFormat formats[] = {{0, 2, 1024, 2},     {kRate, 6, 1024, 2},  {kRate, 2, 0, 2},
                                      {kRate, 2, 1024, 3}, {kRate, 2, 16384, 2}, {-1, -1, -1, -1}};
    for (const RE_AudioFormat& format : formats) {
        SoundRig rig(factory, noise(4), format);
        for (const bool buffered : {false, true}) {
            rig.channel.reset(rig.renderer->createChannel(buffered));
            EXPECT_EQ(rig.channel->open(rig.stream), kInternalError);
            std::ignore = rig.channel->start(0);
            EXPECT_TRUE(isSilent(rig.play(2)));
            EXPECT_EQ(rig.channel->stop(), kOk);
        }
    }
    SoundRig rig(factory, noise(4));
    EXPECT_NE(rig.openBuffered(1e30f), kOk);
    EXPECT_EQ(rig.openBuffered(-5), kOk);
}

TEST_P(MixedOutput, AllSoundsShareOneAllowanceOfMemory)
{
    SoundRig rig(factory, noise(4));
    std::vector<std::unique_ptr<PL_SoundMemory>> others;
    while (auto share = PL_SoundMemory::reserve(1 << 20))
        others.push_back(std::move(share));
    others.pop_back();

    EXPECT_EQ(rig.openBuffered(4), kOk);
    RE_SoundChannelHandle first = std::move(rig.channel);
    EXPECT_NE(rig.openBuffered(4), kOk);
    first.reset();
    EXPECT_EQ(rig.openBuffered(4), kOk);
}

} // namespace
