#pragma once

#include "player/renderer/RE_AudioStream.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <span>

using Samples = std::vector<int16_t>;

constexpr int kRate = 44100;
constexpr RE_AudioFormat kStereo{kRate, 2, 1024, 2};

inline Bytes toBytes(const Samples& samples)
{
    const auto* first = reinterpret_cast<const uint8_t*>(samples.data());
    return {first, first + 2 * samples.size()};
}

inline Samples toSamples(const Bytes& bytes)
{
    Samples samples(bytes.size() / 2);
    std::copy_n(bytes.begin(), 2 * samples.size(), reinterpret_cast<uint8_t*>(samples.data()));
    return samples;
}

inline Bytes noise(size_t blocks)
{
    Bytes bytes(blocks * kStereo.blockBytes());
    std::ranges::generate(
        bytes, [random = std::mt19937(3)]() mutable { return static_cast<uint8_t>(random() | 1); });
    return bytes;
}

inline Samples tone(size_t count, double amplitude, size_t channels = 1)
{
    constexpr size_t kPeriod = 100;
    Samples samples(count * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * (i / channels % kPeriod) / kPeriod));
    return samples;
}

/// The level in decibels of each frequency of one channel, from 0 to half the rate in steps of rate / size,
/// relative to the strongest. `size` is a power of two; a Kaiser window keeps leaks below -150 dB, and
/// smears a pure tone over about ten steps on either side.
inline std::vector<double> spectrum(std::span<const int16_t> interleaved, size_t channels, size_t size)
{
    constexpr double kBeta = 20;
    const auto bessel = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 60; ++k)
            sum += term *= (x / (2 * k)) * (x / (2 * k));
        return sum;
    };
    std::vector<std::complex<double>> values(size);
    for (size_t i = 0; i < size; ++i) {
        const double r = 2.0 * static_cast<double>(i) / static_cast<double>(size - 1) - 1;
        values[i] = interleaved[i * channels] * bessel(kBeta * std::sqrt(1 - r * r)) / bessel(kBeta);
    }
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    for (size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> turn =
            std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
        for (size_t start = 0; start < size; start += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> a = values[start + k], b = w * values[start + k + length / 2];
                values[start + k] = a + b;
                values[start + k + length / 2] = a - b;
            }
        }
    }
    std::vector<double> levels(size / 2 + 1);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = 20 * std::log10(std::abs(values[i]) + 1e-300);
    const double strongest = *std::ranges::max_element(levels);
    for (double& level : levels)
        level -= strongest;
    return levels;
}

/// The strongest frequency of a piece of sound, and the level of the strongest of the others.
inline std::pair<double, double> loudestAndNext(std::span<const int16_t> stereo)
{
    constexpr size_t kSize = 16384;
    constexpr size_t kSmear = 12;
    const std::vector<double> levels = spectrum(stereo, 2, kSize);
    const auto loudest = static_cast<size_t>(std::ranges::max_element(levels) - levels.begin());
    double next = -400;
    for (size_t i = kSmear; i < levels.size(); ++i) {
        if (i + kSmear < loudest || i > loudest + kSmear)
            next = std::max(next, levels[i]);
    }
    return {static_cast<double>(loudest) * kRate / kSize, next};
}

/// Seconds from the first sound to the last, of stereo.
inline double heardSeconds(const Samples& heard)
{
    const auto first = std::ranges::find_if(heard, [](int16_t sample) { return sample != 0; });
    const auto last = std::find_if(heard.rbegin(), heard.rend(), [](int16_t sample) { return sample != 0; });
    return first == heard.end()
               ? 0
               : static_cast<double>(heard.rend() - last - (first - heard.begin())) / 2 / kRate;
}

/// Mono 16-bit at 1000 Hz, in blocks of 1024 frames, the last filled up with silence as the decoder does.
inline Bytes threeSecondTone(int rate)
{
    Bytes tone = ffmpeg("-f lavfi -i sine=f=1000:r=" + std::to_string(rate) + ":d=3 -f s16le -");
    tone.resize((tone.size() / 2048 + 1) * 2048);
    return tone;
}

/// How far `heard`, 16-bit stereo, follows `stream`, in bytes of `heard`: its size when it follows to the end
/// of either. The stretcher may leave out or repeat a piece of a block without a period where it joins two
/// pieces of it, with a cross-fade of a few milliseconds that is neither, and the splices of two blocks in a
/// row may meet; every other change parts from the stream, a jump without a fade among them.
inline size_t followedBytes(std::span<const uint8_t> heard, std::span<const uint8_t> stream)
{
    // Two splices of a fifth of the longest block, two of the longest fades, and what says that the two
    // meet again.
    constexpr ptrdiff_t kMostSplice = 2 * (2048 / 5 + 1), kShortestFade = 16, kLongestFade = 2 * 256,
                        kMatched = 16;
    const auto heardFrames = std::ssize(heard) / 4, streamFrames = std::ssize(stream) / 4;
    const auto same = [&](ptrdiff_t in, ptrdiff_t at, ptrdiff_t frames) {
        return std::equal(heard.begin() + 4 * in, heard.begin() + 4 * (in + frames), stream.begin() + 4 * at);
    };
    ptrdiff_t in = 0, at = 0;
    while (in < heardFrames && at < streamFrames) {
        if (same(in, at, 1)) {
            ++in, ++at;
            continue;
        }
        if (in + kLongestFade + kMostSplice + kMatched > heardFrames
            || at + kLongestFade + kMostSplice + kMatched > streamFrames)
            return heard.size();
        bool met = false;
        for (ptrdiff_t fade = kShortestFade; fade <= kLongestFade && !met; ++fade) {
            for (ptrdiff_t splice = -kMostSplice; splice <= kMostSplice && !met; ++splice) {
                if (at + fade + splice >= 0 && same(in + fade, at + fade + splice, kMatched)) {
                    in += fade;
                    at += fade + splice;
                    met = true;
                }
            }
        }
        if (!met)
            return static_cast<size_t>(4 * in);
    }
    return heard.size();
}

/// Where the longest run of silence lies in 16-bit stereo after its first frame that is not silent, and how
/// many frames it spans.
inline std::pair<size_t, size_t> longestSilence(const Bytes& heard)
{
    const Samples samples = toSamples(heard);
    std::pair<size_t, size_t> longest;
    size_t run = 0;
    bool begun = false;
    for (size_t frame = 0; 2 * frame + 1 < samples.size(); ++frame) {
        const bool silent = samples[2 * frame] == 0 && samples[2 * frame + 1] == 0;
        begun = begun || !silent;
        run = begun && silent ? run + 1 : 0;
        if (run > longest.second)
            longest = {frame + 1 - run, run};
    }
    return longest;
}

/// Hands out its blocks in order, under a clock that the test sets.
struct ScriptedStream final : RE_AudioStream {
    ScriptedStream(RE_AudioFormat format, Bytes data) : format(format), data(std::move(data)) {}

    OS_Status read(std::span<uint8_t> block, double, double& timeStamp) override
    {
        if (failure != kOk)
            return failure;
        while (std::ranges::find(lost, nextBlock) != lost.end())
            ++nextBlock;
        if ((nextBlock + 1) * block.size() > data.size())
            return kEndOfStream;
        std::memcpy(block.data(), &data[nextBlock * block.size()], block.size());
        timeStamp = firstTime + static_cast<double>(nextBlock++) * format.blockDuration();
        return kOk;
    }

    OS_Status getFormat(RE_AudioFormat& result) override
    {
        result = format;
        return kOk;
    }

    void setLoop(bool) override {}
    double getTime() override { return time; }
    bool isUnsynchronised() override { return unsynchronised; }
    bool isPlaying() override { return playing; }
    ML_HostClock* getClock() override { return clock; }
    void setClock(ML_HostClock* installed) override { clock = installed; }
    std::string getName() override { return "scripted"; }

    RE_AudioFormat format;
    Bytes data;
    size_t nextBlock = 0;
    double firstTime = 0;     ///< The time stamp of the first block.
    std::vector<size_t> lost; ///< Blocks that never come, their time left out.
    double time = 0;
    bool unsynchronised = false;
    bool playing = true;     ///< A stream that has not yet started after a start of its media is not.
    OS_Status failure = kOk; ///< The answer to every read, unless it is kOk.
    ML_HostClock* clock = nullptr;
};
