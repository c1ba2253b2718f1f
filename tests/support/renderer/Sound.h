#pragma once

#include "player/renderer/RE_AudioStream.h"
#include "tests/support/Files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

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

/// Hands out its blocks in order, under a clock that the test sets.
struct ScriptedStream final : RE_AudioStream {
    ScriptedStream(RE_AudioFormat format, Bytes data) : format(format), data(std::move(data)) {}

    OS_Status read(std::span<uint8_t> block, double, double& timeStamp) override
    {
        if (failure != kOk)
            return failure;
        if ((nextBlock + 1) * block.size() > data.size())
            return kEndOfStream;
        std::memcpy(block.data(), &data[nextBlock * block.size()], block.size());
        timeStamp = static_cast<double>(nextBlock++) * format.blockDuration();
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
    bool isPlaying() override { return true; }
    ML_HostClock* getClock() override { return clock; }
    void setClock(ML_HostClock* installed) override { clock = installed; }
    std::string getName() override { return "scripted"; }

    RE_AudioFormat format;
    Bytes data;
    size_t nextBlock = 0;
    double time = 0;
    bool unsynchronised = false;
    OS_Status failure = kOk; ///< The answer to every read, unless it is kOk.
    ML_HostClock* clock = nullptr;
};
