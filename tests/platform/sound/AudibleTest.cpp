/*
 * Plays a file with a 1000 Hz tone through the command-line player while SDL writes the sound to
 * disk, then counts the hundredths of a second in which the tone has the loudness that ffmpeg's
 * decoding of the same file gives it. A single-frequency Fourier sum measures each piece.
 */
#include "tests/support/Process.h"
#include "tests/support/renderer/Sound.h"

#include <gtest/gtest.h>

namespace {

/// The amplitude of one frequency in the left channel of a piece of stereo sound.
double amplitudeAt(double frequency, std::span<const int16_t> sound)
{
    double real = 0;
    double imaginary = 0;
    for (size_t i = 0; i < sound.size(); i += 2) {
        // Here i counts the samples of both channels, so the frame is i / 2 and the usual factor 2
        // pi becomes pi.
        const double phase = std::numbers::pi * frequency * static_cast<double>(i) / kRate;
        real += sound[i] * std::cos(phase);
        imaginary += sound[i] * std::sin(phase);
    }
    // A sine of amplitude A sums to A * size / 4 over whole cycles; a hundredth of a second holds
    // ten.
    return 4 * std::hypot(real, imaginary) / static_cast<double>(sound.size());
}

class Audible : public testing::TestWithParam<int> {};

// SDL's disk driver follows the clock only roughly, so what counts is how much of the tone is heard at all.
TEST_P(Audible, ThePlayerSoundsAFilesTone)
{
    const TempDir folder;
    ffmpeg("-f lavfi -i testsrc=s=64x48:d=3 -f lavfi -i sine=1000:r=48000:d=3 -ac 2 -c:v mpeg4 -c:a aac "
           "-skip_iods 0 "
           + folder.path("tone.mp4"));
    const CommandResult result =
        runCommand("SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=11 SDL_DISKAUDIOFILE=" + folder.path("heard")
                   + " " + buildPath("bin/lumisto-play") + " --mode " + std::to_string(GetParam()) + " "
                   + folder.path("tone.mp4") + " 2>&1");
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    const Samples source = toSamples(ffmpeg("-ss 1 -i " + folder.path("tone.mp4") + " -ar 44100 -f s16le -"));
    constexpr size_t kPiece = 2 * kRate / 100;
    const double amplitude = amplitudeAt(1000, std::span(source).first(kPiece));
    ASSERT_GT(amplitude, 1000);

    const Samples heard = toSamples(readFile(folder.path("heard")));
    int hundredths = 0;
    // A piece counts when within 5 percent; silence differs by the full amplitude, and a shorter
    // remainder is dropped.
    for (std::span rest(heard); rest.size() >= kPiece; rest = rest.subspan(kPiece))
        hundredths += std::abs(amplitudeAt(1000, rest.first(kPiece)) - amplitude) < amplitude / 20;
    EXPECT_GT(hundredths, 100);
    RecordProperty("hundredths", hundredths);
}

INSTANTIATE_TEST_SUITE_P(InMode, Audible, testing::Values(1, 4), testing::PrintToStringParamName());

} // namespace
