#pragma once

#include "platform/PL_Failures.h"
#include "platform/sound/PL_Mixer.h"
#include "player/renderer/DirectSound/RE_DDStreamingSoundChannel.h"
#include "player/renderer/RE_BackEnds.h"
#include "player/renderer/RE_SoundRenderer.h"
#include "tests/support/Environment.h"
#include "tests/support/renderer/Sound.h"

#include <gtest/gtest.h>
#include <tuple>

/// A back-end with one channel, and the test in the place of the device.
struct SoundRig {
    static constexpr size_t kStepBytes = PL_Mixer::kStepFrames * 4;

    SoundRig(RE_SoundFactory factory, Bytes data, RE_AudioFormat format = kStereo)
        : stream(format, std::move(data)), renderer(factory("", nullptr))
    {
        EXPECT_EQ(renderer->init(), kOk);
    }

    ~SoundRig() { PL_clearFailures(); }

    void startStreaming()
    {
        channel.reset(renderer->createChannel(false));
        EXPECT_EQ(channel->open(stream), kOk);
        EXPECT_EQ(channel->start(0), kOk);
    }

    OS_Status openBuffered(float seconds)
    {
        channel.reset(renderer->createChannel(true));
        EXPECT_EQ(channel->setBufferLength(seconds), kOk);
        return channel->open(stream);
    }

    /// What is heard over so many blocks of kStereo, with an update every updateSeconds unless the host is
    /// stalled.
    Bytes play(size_t blocks, bool stalled = false)
    {
        Samples heard(blocks * kStereo.blockBytes() / 2);
        for (size_t done = 0; done < heard.size(); done += kStepBytes / 2) {
            if (!stalled && stream.time >= nextUpdate) {
                std::ignore = channel->update(0);
                nextUpdate = stream.time + updateSeconds;
            }
            PL_Mixer::get().render(std::span(heard).subspan(done, kStepBytes / 2));
            stream.time += clockSpeed * kStereo.seconds(kStepBytes);
            // This time passes far too quickly for the polling thread to follow.
            if (auto* polled = dynamic_cast<RE_DDStreamingSoundChannel*>(channel.get()))
                polled->poll();
        }
        return toBytes(heard);
    }

    /// Where each block's worth of the sound lies in the stream, in blocks; -1 for silence, -2 for neither. A
    /// block that begins in a cross-fade of the stretcher is placed by a later piece of it.
    [[nodiscard]] std::vector<double> locate(const Bytes& sound) const
    {
        std::vector<double> places;
        for (auto block = sound.begin(); block != sound.end(); block += 4096) {
            double place = std::count(block, block + 64, 0) == 64 ? -1 : -2;
            for (ptrdiff_t piece = 0; piece < 4096 && place == -2; piece += 1024) {
                const auto found =
                    std::search(stream.data.begin(), stream.data.end(), block + piece, block + piece + 64);
                if (found != stream.data.end())
                    place = static_cast<double>(found - stream.data.begin() - piece) / 4096;
            }
            places.push_back(place);
        }
        return places;
    }

    PL_Mixer::DeviceHandle device = PL_Mixer::get().takeOverDevice();
    ScriptedStream stream;
    std::unique_ptr<RE_SoundRenderer> renderer;
    RE_SoundChannelHandle channel;
    double nextUpdate = 0;
    double clockSpeed = 1;        ///< Of the stream's clock, against the device's.
    double updateSeconds = 0.035; ///< Of the stream's clock, between two updates.
};

inline Bytes blocksOf(const Bytes& sound, size_t first, size_t count)
{
    const auto part = std::span(sound).subspan(first * kStereo.blockBytes(), count * kStereo.blockBytes());
    return {part.begin(), part.end()};
}

/// Whether blocks heard in a row lie where they are expected in the stream, in blocks, or are silent where
/// that is expected (-1): the first exactly, each after it as much nearer or further as the stretcher may
/// have made the blocks before it, by a fifth of each, which is a quarter of a block heard, and a fifth more
/// where a block is heard across two splices.
inline testing::AssertionResult arePlacedAt(const std::vector<double>& places,
                                            const std::vector<double>& expected)
{
    constexpr double kMostStretch = 0.2, kFrame = 1.0 / 1024;
    bool near = places.size() == expected.size();
    for (size_t k = 0; near && k < places.size(); ++k) {
        const double off = k == 0 ? kFrame
                                  : (static_cast<double>(k) / (1 - kMostStretch) - static_cast<double>(k))
                                        + kMostStretch + kFrame;
        near = expected[k] < 0 ? places[k] == expected[k] : std::abs(places[k] - expected[k]) <= off;
    }
    if (near)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(places) << " where "
                                       << testing::PrintToString(expected) << " is expected";
}

inline bool isSilent(const Bytes& sound)
{
    return std::ranges::all_of(sound, [](uint8_t byte) { return byte == 0; });
}
