#include "tests/support/renderer/Sound.h"
#include "general/os/OS_Clock.h"
#include "general/util/UT_Text.h"
#include "platform/resampler/PL_Resampler.h"
#include "player/renderer/RE_SoundStretcher.h"
#include "player/renderer/sdl/RE_SDLSoundRenderer.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <tuple>

namespace {

/// A channel with the test in the place of the device and of the system clock.
class Playback {
public:
    /// With the system clock at `origin` milliseconds as it begins, or where it stands.
    Playback(RE_AudioFormat format, Bytes data, std::optional<uint64_t> origin = std::nullopt)
        : stream(format, std::move(data)),
          m_clock(origin.value_or(OS_getMilliseconds())),
          channel(*static_cast<RE_SDLStreamingSoundChannel*>(renderer.createChannel(false)))
    {
        // The test mixes in the device's place. SDL_MixAudio takes the format of the device that is open,
        // and mixes nothing while SDL's audio runs without one, as the display back-end leaves it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    /// Updates and mixes as they would interleave in real time, while the stream's clock runs at `speed`
    /// and the device hears `pace` seconds of sound in a second.
    Bytes play(double seconds, int updatesPerSecond, double speed = 1, double pace = 1)
    {
        EXPECT_EQ(channel.open(stream), kOk);
        EXPECT_EQ(channel.start(0), kOk);
        Bytes output;
        const double buffer = kSDLOutputFormat.blockDuration() / pace;
        for (int frame = 0; frame < seconds * updatesPerSecond; ++frame) {
            const auto milliseconds = static_cast<uint64_t>(std::lround(1000.0 * frame / updatesPerSecond));
            const double now = static_cast<double>(milliseconds) / 1000;
            while (static_cast<double>(heardAt.size()) * buffer + devicePhase < now) {
                heardAt.push_back(static_cast<double>(heardAt.size()) * buffer + devicePhase);
                const Bytes mixed = mix(kSDLOutputFormat.blockBytes(), heardAt.back());
                output.insert(output.end(), mixed.begin(), mixed.end());
            }
            m_clock.advance(milliseconds - m_elapsed);
            m_elapsed = milliseconds;
            stream.time = speed * now + (now >= jumpAt ? jumpBy : 0);
            // A loop begins again as its media time steps back.
            if (loops && now >= jumpAt && !std::exchange(m_looped, true))
                stream.nextBlock = 0;
            std::ignore = channel.update(now);
        }
        return output;
    }

    /// When the system clock shows `time`, or the time at which the last buffer was heard.
    Bytes mix(size_t bytes, std::optional<double> time = std::nullopt)
    {
        Bytes buffer(bytes);
        renderer.render(buffer, m_origin + time.value_or(heardAt.empty() ? 0 : heardAt.back()));
        return buffer;
    }

    /// The seconds of the system clock at which the device heard each onset of a sound after silence.
    std::vector<double> onsets(const Bytes& output) const
    {
        const Samples samples = toSamples(output);
        std::vector<double> found;
        size_t quiet = kRate;
        for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
            if (std::abs(samples[2 * frame]) < 1000) {
                ++quiet;
                continue;
            }
            if (quiet > kRate / 4)
                found.push_back(heardAt[frame / 2048] + static_cast<double>(frame % 2048) / kRate);
            quiet = 0;
        }
        return found;
    }

    OS_Status updateAt(double time)
    {
        stream.time = time;
        return channel.update(time);
    }

    double jumpAt = 1e9, jumpBy = 0;
    double devicePhase = 0; ///< When the device asks first, in seconds of the system clock from the start.
    bool loops = false;     ///< The stream begins again at the jump.
    std::vector<double> heardAt; ///< Of each buffer mixed by play().
    ScriptedStream stream;

private:
    OS_ManualClock m_clock;
    uint64_t m_elapsed = 0;
    bool m_looped = false;
    const double m_origin = RE_SDLSoundRenderer::now();

public:
    RE_SDLSoundRenderer renderer;
    RE_SDLStreamingSoundChannel& channel;
};

TEST(SDLChannel, PlaysEverySampleFromTheFirstAndThenSilence)
{
    for (const int updatesPerSecond : {25, 60}) {
        Bytes expected = noise(86);
        const Bytes output = Playback(kStereo, expected).play(2.5, updatesPerSecond);
        expected.resize(output.size());
        EXPECT_TRUE(output == expected) << updatesPerSecond;
    }
}

TEST(SDLChannel, KeepsThePitchAtEveryRate)
{
    for (const RE_AudioFormat format : {RE_AudioFormat{48000, 2, 1024, 2},
                                        {8000, 1, 320, 2},
                                        {24000, 1, 1024, 1},
                                        {22050, 1, 1152, 2},
                                        {88200, 2, 4096, 2},
                                        {32000, 1, 16000, 2}}) {
        Playback playback(format, ffmpeg("-f lavfi -i sine=f=1000:d=3:r=" + std::to_string(format.rate)
                                         + " -ac " + std::to_string(format.channels)
                                         + (format.bytesPerSample == 1 ? " -f s8 -" : " -f s16le -")));
        playback.stream.unsynchronised = format.blockDuration() > 0.25;
        const Samples output = toSamples(playback.play(1.6, 25));
        int cycles = 0;
        for (size_t i = kRate / 2; i < kRate / 2 + kRate; ++i)
            cycles += output[2 * i - 1] < 0 && output[2 * i + 1] >= 0;
        EXPECT_NEAR(cycles, 1000, 2) << format.rate;
    }
}

TEST(SDLChannel, ResamplesEveryOtherRateWithoutImages)
{
    // Above half the device's rate, a second tone is to be filtered out, not folded back.
    for (const int rate : {11025, 22050, 88200, 176400, 8000, 32000, 48000}) {
        const int tone = rate < 11025 ? 3000 : 5000;
        std::string source = "0.4*sin(2*PI*" + std::to_string(tone) + "*t)";
        if (rate > 2 * kRate - 1)
            source += "+0.4*sin(2*PI*" + std::to_string(rate / 3) + "*t)";
        Playback playback({rate, 1, 1024, 2}, ffmpeg("-f lavfi -i 'aevalsrc=" + source
                                                     + ":s=" + std::to_string(rate) + ":d=2' -f s16le -"));
        const Samples output = toSamples(playback.play(1.5, 25));
        const auto [loudest, next] = loudestAndNext(std::span(output).subspan(kRate, 2 * 16384));
        EXPECT_NEAR(loudest, tone, 3) << rate;
        EXPECT_LT(next, -90) << rate;
    }
}

TEST(SDLChannel, PlaysAToneToItsEnd)
{
    for (const int rate : {kRate, 22050}) {
        Playback playback({rate, 1, 1024, 2}, threeSecondTone(rate));
        EXPECT_NEAR(heardSeconds(toSamples(playback.play(4, 25))), 3, 0.01) << rate;
    }
}

TEST(SDLChannel, DoesNotTakeTheDevicesStepsForDrift)
{
    // Short blocks, or frequent updates, show that the device takes 46 ms at a time.
    for (const auto& [framesPerBlock, updatesPerSecond] : {std::pair{256, 25}, {512, 60}, {896, 500}}) {
        Bytes expected = noise(84);
        const Bytes output = Playback({kRate, 2, framesPerBlock, 2}, expected).play(2.5, updatesPerSecond);
        expected.resize(output.size());
        EXPECT_TRUE(output == expected) << framesPerBlock;
    }
}

// Noise, which has no period, on a device a few percent off: spliced by the stretcher where the channel
// waited behind silence on a fast device and cut it on a slow one.
TEST(SDLChannel, StretchesNoiseOnADeviceAFewPercentOffWithoutAHoleOrACut)
{
    for (const double pace : {1.05, 0.95}) {
        Playback playback(kStereo, noise(600));
        const Bytes output = playback.play(10, 60, 1, pace);
        const auto [at, frames] = longestSilence(output);
        const size_t end = output.size() / 4 - static_cast<size_t>(kSDLOutputFormat.framesPerBlock);
        EXPECT_TRUE(at + frames >= end || frames == 0)
            << pace << ": " << frames << " frames of silence at " << static_cast<double>(at) / kRate << " s";
        const auto first = std::ranges::find_if(output, [](uint8_t byte) { return byte != 0; });
        const std::span<const uint8_t> sound(first, output.end());
        const size_t followed = followedBytes(sound, playback.stream.data);
        EXPECT_EQ(followed, sound.size()) << pace << ": what was heard parts from the stream after "
                                          << kStereo.seconds(static_cast<double>(followed)) << " s";
    }
}

// A sound that starts with the presentation is due as the clock starts, and the device, which asked just
// before, takes its first block a buffer later: it is heard whole, and what follows it follows on from it,
// the stretcher bringing it back to its time, where the second block was cut by as much as the first was
// late.
TEST(SDLChannel, BeginsASoundWithItsFirstBlocksWholeWhenTheDeviceTakesThemLate)
{
    // Late by more than the tolerance, or by less but by more than a block, on a device in step or 5 % slow.
    for (const double phase : {0.04, 0.026}) {
        for (const double pace : {1.0, 0.95}) {
            for (const int updatesPerSecond : {25, 60, 100}) {
                SCOPED_TRACE(UT_format("first block %g s late, pace %g, %d updates a second", phase, pace,
                                       updatesPerSecond));
                Playback playback(kStereo, noise(200));
                playback.devicePhase = phase;
                const Bytes output = playback.play(3, updatesPerSecond, 1, pace);
                const auto first = std::ranges::find_if(output, [](uint8_t byte) { return byte != 0; });
                ASSERT_NE(first, output.end());
                const std::span<const uint8_t> sound(first, output.end());
                EXPECT_TRUE(std::equal(sound.begin(), sound.begin() + 4096, playback.stream.data.begin()))
                    << "the first block is not whole";
                const size_t followed = followedBytes(sound, playback.stream.data);
                EXPECT_EQ(followed, sound.size()) << "what was heard parts from the stream after "
                                                  << kStereo.seconds(static_cast<double>(followed)) << " s";
            }
        }
    }
}

/// Mono, with a beep of 50 ms at every whole second.
Bytes beeps(int seconds)
{
    Samples samples(static_cast<size_t>(seconds) * kRate);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i % kRate < kRate / 20)
            samples[i] = static_cast<int16_t>(16000 * std::sin(2 * std::numbers::pi * 1000 * i / kRate));
    }
    return toBytes(samples);
}

TEST(SDLChannel, HearsEachBeepWhenTheClockShowsItsTime)
{
    // The device's pace, sound that starts late, gaps in the stream and a jump of the clock at 10.5 s.
    const struct {
        const char* name;
        double pace = 1;
        double firstTime = 0;
        bool lossy = false;
        double jumpBy = 0;
        size_t heard = 20;
    } cases[] = {
        {"in step"},
        {"on a device 15 % fast", 1.15},
        {"on a device 15 % slow", 0.87},
        {"after an empty edit", 1, 0.976},
        {"with every 50th block lost", 1, 0, true},
        {"with the clock set ahead", 1, 0, false, 3.4, 17},
        {"with the clock set back", 1, 0, false, -1.6, 19},
    };
    for (const auto& example : cases) {
        Playback playback({kRate, 1, 1024, 2}, beeps(30));
        playback.stream.firstTime = example.firstTime;
        for (size_t block = 20; example.lossy && block < 1000; block += 50)
            playback.stream.lost.push_back(block);
        playback.jumpAt = 10.5;
        playback.jumpBy = example.jumpBy;
        const std::vector<double> onsets = playback.onsets(playback.play(20, 60, 1, example.pace));

        EXPECT_GE(onsets.size(), example.heard) << example.name;
        for (const double heard : onsets) {
            const double beep = heard + (heard >= playback.jumpAt ? example.jumpBy : 0) - example.firstTime;
            EXPECT_NEAR(beep, std::round(beep), 0.04) << example.name << ", heard at " << heard;
        }
    }
}

// A looping sound begins again once the end of its last block has been heard, and its media time steps back
// by its length: the device has still to play what it took before, so that the first block of the next loop
// looks late, but it begins a sound, and is heard whole after the end, at whatever moment of the host's frame
// and of the device's buffer the loop begins.
TEST(SDLChannel, BeginsALoopWithItsFirstBlockWhole)
{
    constexpr size_t kBlocks = 45;
    const double end = kBlocks * kStereo.blockDuration();
    // However long the machine has been up. The blocks of a loop follow one another exactly, and the sums of
    // the system clock's seconds that say so round either way as the clock grows: one block or two of the
    // start went at some of these origins and not at others.
    for (const uint64_t origin : {0, 1'000, 30'000, 32'768, 65'536}) {
        for (int late = 0; late < 48; late += 4) {
            Playback playback(kStereo, noise(kBlocks), origin * 1000);
            playback.jumpAt = end + late / 1000.0;
            playback.jumpBy = -end;
            playback.loops = true;
            const Bytes output = playback.play(2 * end, 60);

            // The first blocks heard after the silence that ends the first loop, against the stream.
            const auto silence = std::search_n(output.begin(), output.end(), 64, 0);
            ASSERT_NE(silence, output.end()) << late;
            const auto next = std::find_if(silence, output.end(), [](uint8_t byte) { return byte != 0; });
            constexpr size_t kFollowing = 4;
            ASSERT_GT(output.end() - next, static_cast<ptrdiff_t>(kFollowing * kStereo.blockBytes())) << late;
            // The first block whole, the stretcher bringing the rest to their time.
            const Bytes heard(next, next + static_cast<ptrdiff_t>(kFollowing * kStereo.blockBytes()));
            EXPECT_EQ(followedBytes(heard, playback.stream.data), heard.size())
                << "the loop that begins " << late << " ms after the end, " << origin
                << " s after the system's clock started, loses a part of its start";
        }
    }
}

TEST(SDLChannel, StopsRestartsAndClampsItsVolume)
{
    Playback playback(kStereo, toBytes(Samples(2 * 1024 * 45, 20000)));
    ASSERT_EQ(playback.channel.open(playback.stream), kOk);
    const auto level = [&] { return toSamples(playback.mix(4))[0]; };
    EXPECT_EQ(level(), 0);
    ASSERT_EQ(playback.updateAt(0), kOk);
    for (const auto& [volume, expected] : {std::pair{0.5f, 10000}, {-1.0f, 0}, {NAN, 0}, {7.0f, 20000}}) {
        ASSERT_EQ(playback.channel.setVolume(volume), kOk);
        EXPECT_EQ(level(), expected) << volume;
    }

    ASSERT_EQ(playback.channel.stop(), kOk);
    EXPECT_EQ(level(), 0);
    ASSERT_EQ(playback.updateAt(0), kOk);
    EXPECT_EQ(level(), 20000);
    ASSERT_EQ(playback.channel.start(0), kOk);
    EXPECT_EQ(level(), 0);
}

TEST(SDLChannel, RefusesBadFormatsAndThenPlaysNothing)
{
    const LogCapture log;
    for (const RE_AudioFormat format : {RE_AudioFormat{0, 2, 1024, 2},
                                        {-8000, 2, 1024, 2},
                                        {kRate, 6, 1024, 2},
                                        {kRate, 2, 0, 2},
                                        {kRate, 2, 16384, 2},
                                        {kRate, 2, 1 << 30, 2},
                                        {kRate, 2, 1024, 3},
                                        {1, 1, 65535, 1},
                                        {kRate << 15, 1, 1, 1}}) {
        Playback playback(format, noise(4));
        EXPECT_EQ(playback.channel.open(playback.stream), kInternalError) << format.rate;
        EXPECT_EQ(playback.channel.start(0), kOk);
        EXPECT_EQ(playback.updateAt(0), kOk);
        EXPECT_EQ(playback.mix(16), Bytes(16));
    }
    EXPECT_TRUE(log.contains("not supported audio format 3"));
    EXPECT_EQ(log.count("Unable to build audio convertor"), 8u);
}

TEST(SDLChannel, CopesWithTheOddestPlayableFormats)
{
    for (const int rate : {1000, 11025, 44099, 176400, 768000}) {
        for (const RE_AudioFormat format :
             {RE_AudioFormat{rate, 1, 1, 1}, {rate, 2, 3, 2}, {rate, 1, 4001, 1}})
            EXPECT_FALSE(Playback(format, noise(8)).play(0.3, 25, 3).empty());
    }
}

TEST(SDLSound, DeviceGetsTheSamplesAndBelongsToTheRendererThatOpenedIt)
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO); // The driver is chosen when the subsystem starts.
    const TempDir folder;
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    const ScopedVariable file("SDL_DISKAUDIOFILE", folder.path("out.raw"));
    const ScopedVariable delay("SDL_DISKAUDIODELAY", "10");
    ScriptedStream stream(kStereo, noise(60));
    stream.unsynchronised = true;

    RE_SDLSoundRenderer renderer;
    ASSERT_EQ(renderer.init(), kOk);
    EXPECT_EQ(renderer.createChannel(true), nullptr);
    RE_SoundChannelHandle channel(renderer.createChannel(false));
    ASSERT_EQ(channel->open(stream), kOk);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
    ASSERT_EQ(channel->update(0), kOk);
    {
        RE_SDLSoundRenderer second;
        EXPECT_EQ(second.init(), kInternalError);
        second.deleteChannel(second.createChannel(false));
    }
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);

    // The noise has no zero byte, so whatever the device wrote while it waited can be taken out.
    Bytes heard;
    EXPECT_TRUE(waitUntil([&] {
        std::ignore = channel->update(0);
        heard = readFile(folder.path("out.raw"));
        std::erase(heard, 0);
        return heard.size() >= stream.data.size();
    }));
    EXPECT_TRUE(heard == stream.data);

    channel.reset();
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
    EXPECT_EQ(renderer.close(), kOk);
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
}

// A device that is slow to take its sound, as on a busy machine, still plays the end of a stream that the
// presentation is done with: the channel goes at once, and closing waits until the device has had it all.
TEST(SDLSound, ClosingWaitsUntilASlowDeviceHasTakenTheEndOfTheSound)
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const TempDir folder;
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    const ScopedVariable file("SDL_DISKAUDIOFILE", folder.path("out.raw"));
    // Each buffer of 46 ms of sound after twice as long.
    const ScopedVariable delay("SDL_DISKAUDIODELAY", "100");
    ScriptedStream stream(kStereo, noise(8));
    stream.unsynchronised = true;

    RE_SDLSoundRenderer renderer;
    ASSERT_EQ(renderer.init(), kOk);
    RE_SoundChannelHandle channel(renderer.createChannel(false));
    ASSERT_EQ(channel->open(stream), kOk);
    // The ring has room for the whole stream.
    EXPECT_EQ(channel->update(0), kEndOfStream);
    channel.reset();
    EXPECT_EQ(renderer.close(), kOk);

    Bytes heard = readFile(folder.path("out.raw"));
    std::erase(heard, 0);
    EXPECT_TRUE(heard == stream.data) << heard.size() << " of " << stream.data.size();
}

TEST(Resampler, AgreesWithFfmpegWhenPulledInSmallPieces)
{
    const std::string source = "-f lavfi -i 'aevalsrc=0.5*sin(3000*t)|0.3*sin(20000*t):s=48000:d=0.5' ";
    const Samples input = toSamples(ffmpeg(source + "-f s16le -"));
    const Samples expected = toSamples(ffmpeg(source + "-ar 44100 -f s16le -"));

    const std::unique_ptr<PL_Resampler> resampler = PL_Resampler::create(2, 48000, kRate);
    Samples output(2 * 40 * 512);
    std::span<const int16_t> rest = input;
    for (size_t at = 0; at < output.size(); at += 2 * 512) {
        const PL_Resampler::Progress progress =
            resampler->process(rest, std::span(output).subspan(at, 2 * 512));
        ASSERT_EQ(progress.framesWritten, 512u);
        rest = rest.subspan(2 * progress.framesRead);
    }
    for (size_t i = 200; i < output.size(); ++i)
        ASSERT_NEAR(output[i], expected[i], 20) << i;
}

Bytes stretch(RE_SoundStretcher& stretcher, const Bytes& input, int64_t change)
{
    Bytes output(2 * input.size());
    output.resize(stretcher.stretch(input, output, std::ssize(input) + change));
    return output;
}

TEST(Stretcher, DropsOrRepeatsOnePeriodWithoutASeam)
{
    // The right channel, when there is one, follows a period of its own shape.
    const auto stereoTone = [](size_t frames, size_t channels) {
        Samples samples = tone(frames, 20000, channels);
        for (size_t i = 1; channels == 2 && i < samples.size(); i += 2)
            samples[i] = static_cast<int16_t>(samples[i] * samples[i] / 40000);
        return samples;
    };
    for (const size_t channels : {1u, 2u}) {
        RE_SoundStretcher stretcher;
        ASSERT_EQ(stretcher.init(static_cast<int>(channels), 2, kRate), 0);
        EXPECT_EQ(stretcher.findPeriod(tone(1024, 20000)), 200);
        for (const int sign : {-1, 1}) {
            const Samples output = toSamples(stretch(stretcher, toBytes(stereoTone(1024, channels)),
                                                     sign * 8820 * 2 * static_cast<int>(channels)));
            const Samples expected = stereoTone(static_cast<size_t>(1024 + sign * 200), channels);
            EXPECT_TRUE(
                std::ranges::equal(output, expected, [](int a, int b) { return std::abs(a - b) <= 1; }))
                << channels << " channels, " << sign;
        }
    }
}

// A channel that allows a fifth of a block drops or repeats two periods of 200 in a block of 2,048, without a
// seam; on a tone whose level changes, only as many as still repeat themselves from the splice on.
TEST(Stretcher, DropsOrRepeatsAsManyPeriodsInARowAsAllowed)
{
    RE_SoundStretcher stretcher;
    stretcher.init(1, 2, kRate);
    stretcher.setMostChange(0.2f);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    for (const int sign : {-1, 1}) {
        const Samples output = toSamples(stretch(stretcher, toBytes(tone(2048, 20000)), sign * 8820 * 2));
        EXPECT_TRUE(std::ranges::equal(output, tone(static_cast<size_t>(2048 + sign * 400), 20000), near))
            << sign << ": " << output.size();
    }
    // Three times as loud from frame 250 on: the period is 100, the splice at 100, and only the period after
    // it is like the one before it.
    Samples changing = tone(2048, 5000);
    for (size_t i = 250; i < changing.size(); ++i)
        changing[i] = static_cast<int16_t>(3 * changing[i]);
    EXPECT_EQ(stretcher.findPeriod(changing), 100);
    const Samples output = toSamples(stretch(stretcher, toBytes(changing), 8820 * 2));
    Samples expected(changing.begin(), changing.begin() + 100);
    expected.insert(expected.end(), changing.begin(), changing.end());
    EXPECT_EQ(output, expected);
}

TEST(Stretcher, SwitchesOnAboveATenthOfASecondAndOffWhenLittleIsLeft)
{
    RE_SoundStretcher stretcher;
    stretcher.init(1, 2, kRate);
    const Bytes block = toBytes(tone(1024, 20000));
    const auto samplesAfter = [&](int change) { return stretch(stretcher, block, 2 * change).size() / 2; };
    EXPECT_EQ(samplesAfter(4410), 1024u);
    EXPECT_EQ(samplesAfter(4411), 1224u);
    EXPECT_EQ(samplesAfter(-1000), 824u);
    EXPECT_EQ(samplesAfter(300), 1224u);
    EXPECT_FALSE(stretcher.isActive());
    EXPECT_EQ(samplesAfter(1000), 1024u);

    // A channel that keeps closer time sets its own bounds.
    stretcher.setBounds(0.01f, 0.003f);
    EXPECT_EQ(samplesAfter(441), 1024u);
    EXPECT_EQ(samplesAfter(-442), 824u);
    EXPECT_TRUE(stretcher.isActive());
    EXPECT_EQ(samplesAfter(-200), 824u);
    EXPECT_FALSE(stretcher.isActive());
}

// Noise has no period, and a hole of silence in it is heard where a splice is not: a piece is left out or
// played twice, at the same frame in both channels, and the seam cross-faded over 5 ms without a dip.
TEST(Stretcher, SplicesABlockWithoutAPeriodWithACrossFade)
{
    constexpr size_t kFrames = 1024, kFade = kRate / 200;
    const Samples input = toSamples(noise(1));
    const auto frame = [](const Samples& samples, size_t at) {
        return std::pair(samples[2 * at], samples[2 * at + 1]);
    };
    const auto level = [](std::span<const int16_t> samples) {
        double sum = 0;
        for (const int16_t sample : samples)
            sum += static_cast<double>(sample) * sample;
        return std::sqrt(sum / static_cast<double>(samples.size()));
    };
    for (const int sign : {-1, 1}) {
        RE_SoundStretcher stretcher;
        ASSERT_EQ(stretcher.init(2, 2, kRate), 0);
        stretcher.setMostChange(0.2f);
        // Asked for more than a fifth of the block, it changes it by a fifth.
        const Samples output = toSamples(stretch(stretcher, toBytes(input), sign * 8820 * 4));
        const size_t edited = kFrames / 5;
        ASSERT_EQ(output.size() / 2, sign < 0 ? kFrames - edited : kFrames + edited) << sign;

        size_t splice = 0;
        while (splice < output.size() / 2 && frame(output, splice) == frame(input, splice))
            ++splice;
        ASSERT_LT(splice + kFade, output.size() / 2) << sign;
        // After the fade the block goes on `edited` frames further on, or back, in both channels alike.
        for (size_t at = splice + kFade; at < output.size() / 2; ++at) {
            const size_t from = sign < 0 ? at + edited : at - edited;
            ASSERT_EQ(frame(output, at), frame(input, from)) << sign << ", frame " << at;
        }
        const double fade = level(std::span(output).subspan(2 * splice, 2 * kFade));
        EXPECT_GT(fade, 0.7 * level(input)) << sign;
        EXPECT_LT(fade, 1.4 * level(input)) << sign;
    }
}

TEST(Stretcher, CutsQuietBlocksAnywhere)
{
    RE_SoundStretcher stretcher;
    stretcher.init(1, 2, kRate);
    const Bytes quiet = toBytes(tone(1000, 100));
    EXPECT_EQ(stretch(stretcher, quiet, 100000), toBytes(tone(2000, 100)));
    EXPECT_EQ(stretch(stretcher, quiet, -100000), Bytes());
    EXPECT_EQ(stretcher.findPeriod(tone(300, 20000)), RE_SoundStretcher::kNoPeriod);

    // The end of a sound in a quiet block, as at a stop, is neither heard twice nor cut off: the quietest
    // frames are.
    RE_SoundStretcher eager;
    eager.init(1, 2, kRate);
    eager.setBounds(0.001f, 0.0001f);
    Samples edge(1000);
    std::ranges::fill(std::span(edge).first(9), 11000);
    for (const int64_t change : {300, -300}) {
        const Samples stretched = toSamples(stretch(eager, toBytes(edge), change));
        EXPECT_EQ(stretched.size(), edge.size() + change / 2) << change;
        EXPECT_EQ(std::ranges::count(stretched, 11000), 9) << change;
    }

    EXPECT_EQ(stretcher.init(3, 2, kRate), -1);
    EXPECT_EQ(stretcher.init(2, 3, kRate), -2);
    EXPECT_EQ(stretch(stretcher, quiet, 100000), quiet);

    stretcher.init(2, 1, kRate);
    EXPECT_EQ(stretch(stretcher, {1, 2, 0xF3, 4}, 100000), (Bytes{1, 2, 0xF3, 4}));
}

} // namespace
