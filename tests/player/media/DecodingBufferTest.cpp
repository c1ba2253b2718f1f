/*
 * Runs the decoding buffer against a fake channel and a fake clock, with no real delivery or
 * waiting. A test describes its units, builds a Rig, which starts the buffer at once, and drains
 * it with fetchAll(), comparing the times that came out and the status that ended the run. The
 * fetch time and the clock are set separately, so a test can tell reading ahead from being late.
 * Settings are put in place before the rig they apply to is built.
 */
#include "player/media/ML_Clock.h"
#include "player/media/decoding/ML_MediaDecodingBuffer.h"
#include "tests/support/Environment.h"
#include "tests/support/media/FakeDelivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace {

using Times = std::vector<int64_t>;

/// A started buffer whose clock stands at `now`.
struct Rig final : ML_Clock {
    explicit Rig(std::vector<FakeUnit> units, double endTime = -1.0,
                 OD_StreamType type = OD_StreamType::kAudio)
        : channel(1, std::move(units)), streamType(type)
    {
        buffer.start(endTime);
    }

    double getTime(uint64_t) const override { return now; }

    /// The times of all units that are due; `status` is what ended the run.
    Times fetchAll(double time)
    {
        Times times;
        ML_AccessUnit unit;
        while ((status = buffer.fetchAccessUnit(time, 0, unit)) == kOk) {
            // Composition times are collected, while `time` is compared with the decoding time;
            // the two differ only where a test adjusts CTS.
            times.push_back(unit.cts);
            // Copied before the unit is released, and replaced by each further unit, so it ends up
            // holding the last one.
            last.assign(unit.data.begin(), unit.data.end());
            buffer.releaseAccessUnit(unit.handle);
        }
        return times;
    }

    double now = 0.0;
    FakeChannel channel;
    OD_StreamType streamType;
    // Must stay declared after channel and streamType, which its initializer uses: members are
    // initialised in order of declaration.
    ML_MediaDecodingBuffer buffer{FakeStream{.id = 7, .type = streamType}.toRecord(), channel, *this};
    OS_Status status = kOk;
    Bytes last;
};

/// A unit every 100 ms, with a random access point every second.
std::vector<FakeUnit> groupsOfTen(int count)
{
    std::vector<FakeUnit> units;
    for (int i = 0; i < count; ++i)
        units.push_back({.time = i * 100, .isRandomAccessPoint = i % 10 == 0});
    return units;
}

// Due once the clock has reached it, and not half a tick before; a time that misses it only by the rounding
// of a multiple of steps has reached it.
TEST(DecodingBuffer, HoldsAUnitUntilItsDecodingTime)
{
    // The second unit is decoded at 41 ms but has a CTS of 500. It must come out at 41 ms, so CTS
    // plays no part in when a unit is due, though getCurrentCTS() already reports it while the
    // unit waits.
    Rig rig({{0}, {.time = 41, .adjust = [](DL_Packet& unit) { unit.CTS = 500; }}});
    EXPECT_EQ(rig.fetchAll(0.0409), Times{0});
    EXPECT_EQ(rig.status, kNoData);
    EXPECT_EQ(rig.buffer.getCurrentCTS(), 500);
    EXPECT_EQ(rig.fetchAll(0.004 + 0.037), Times{500});
    EXPECT_EQ(rig.status, kEndOfStream);
    EXPECT_EQ(rig.buffer.getCurrentCTS(), -1);
    EXPECT_EQ(rig.buffer.getDeliveredCount(), 2u);
}

TEST(DecodingBuffer, EndsOnceAtTheEndTimeAndRestartsAtARandomAccessPoint)
{
    // The end time is inclusive: 2000 still comes out and 2001 does not. The end is reported once,
    // then kNoData. The second run has no end time, yet starts with 2003, because 2001 went with
    // the first run and 2002 is no random access point.
    Rig rig({{2000}, {2001}, {.time = 2002, .isRandomAccessPoint = false}, {2003}}, 2.0);
    EXPECT_EQ(rig.fetchAll(9.0), Times{2000});
    EXPECT_EQ(rig.status, kEndOfStream);
    EXPECT_EQ(rig.fetchAll(9.0), Times{});
    EXPECT_EQ(rig.status, kNoData);

    rig.buffer.stop();
    EXPECT_EQ(rig.channel.onLoan, 0);
    rig.buffer.start(-1.0);
    EXPECT_EQ(rig.fetchAll(9.0), Times{2003});
}

// A channel plays again from its random access point; a run that resumes goes on after what it had handed
// out, two units of one time included, without waiting for a random access point. Any other run begins
// afresh.
TEST(DecodingBuffer, ResumesAfterTheUnitsItHandedOut)
{
    const auto notRandom = [](int64_t time) { return FakeUnit{.time = time, .isRandomAccessPoint = false}; };
    Rig rig({{0}, notRandom(0), notRandom(2000), notRandom(2000), notRandom(4000)}, -1.0,
            OD_StreamType::kSceneDescription);
    EXPECT_EQ(rig.fetchAll(0.0), (Times{0, 0}));
    rig.buffer.stop();
    rig.channel.next = 0;
    rig.buffer.start(-1.0, true);
    EXPECT_EQ(rig.fetchAll(3.0), (Times{2000, 2000}));

    // The resuming pass has to come first, as it depends on the run before having stopped after
    // both units at 2000.
    for (const bool resumes : {true, false}) {
        rig.buffer.stop();
        rig.channel.next = 0;
        rig.buffer.start(-1.0, resumes);
        EXPECT_EQ(rig.fetchAll(5.0), resumes ? Times{4000} : (Times{0, 0, 2000, 2000, 4000})) << resumes;
        EXPECT_EQ(rig.channel.onLoan, 0);
    }
}

TEST(DecodingBuffer, SpreadsAFloodOfUnitsOverSeveralStepsAndLosesNone)
{
    constexpr size_t kBurst = ML_MediaDecodingBuffer::kLongestBurst;
    // All units are due at time 0, so only the burst limit can split them. A full burst ends with
    // kNoData although more are due, and the next call goes on at the same time.
    Rig rig(std::vector<FakeUnit>(2 * kBurst + 1, {0}));
    EXPECT_EQ(rig.fetchAll(0.0).size(), kBurst);
    EXPECT_EQ(rig.status, kNoData);
    EXPECT_EQ(rig.fetchAll(0.0).size(), kBurst);
    EXPECT_EQ(rig.fetchAll(0.0).size(), 1u);
    EXPECT_EQ(rig.status, kEndOfStream);
}

TEST(DecodingBuffer, SkipsOnlyWhatIsLateByTheClock)
{
    // Random access points lie at 0, 1000 and 2000. With the clock at 2.2 s the run skips to the
    // last one reached, 2000. With the clock at 0 nothing is late, so all 23 units from 0 to 2200
    // come out.
    Rig late(groupsOfTen(30));
    late.now = 2.2;
    EXPECT_EQ(late.fetchAll(2.2), (Times{2000, 2100, 2200}));

    Rig readingAhead(groupsOfTen(30));
    EXPECT_EQ(readingAhead.fetchAll(2.2).size(), 23u);

    const ScopedConfig off("media.autoSkip", "no");
    Rig patient(groupsOfTen(30));
    patient.now = 2.2;
    EXPECT_EQ(patient.fetchAll(2.2).size(), 23u);
}

// A video decoder conceals what a damaged unit lacks, so by default video goes on with what arrived.
TEST(DecodingBuffer, DropsDamagedUnitsAndWhatDependsOnThem)
{
    struct Case {
        bool DL_Packet::*flag;
        const char* alwaysSkipToRAP; ///< Null for the default.
        OD_StreamType type;
        Times expected;
    };
    // Unit 1 bears the flag, unit 2 depends on it and unit 3 is a random access point. {0, 3}
    // means waiting for that point, {0, 2, 3} means losing only the flagged unit. A discontinuity
    // without the wait loses nothing, since the unit itself is whole.
    for (const Case& test : {
             Case{&DL_Packet::Corrupted, nullptr, OD_StreamType::kAudio, {0, 3}},
             Case{&DL_Packet::Corrupted, "false", OD_StreamType::kAudio, {0, 2, 3}},
             Case{&DL_Packet::Discontinuity, "true", OD_StreamType::kAudio, {0, 3}},
             Case{&DL_Packet::Discontinuity, "false", OD_StreamType::kAudio, {0, 1, 2, 3}},
             Case{&DL_Packet::Duplicate, "true", OD_StreamType::kAudio, {0, 2, 3}},
             Case{&DL_Packet::Corrupted, nullptr, OD_StreamType::kVisual, {0, 1, 2, 3}},
             Case{&DL_Packet::Discontinuity, nullptr, OD_StreamType::kVisual, {0, 1, 2, 3}},
             Case{&DL_Packet::Corrupted, "true", OD_StreamType::kVisual, {0, 3}},
             Case{&DL_Packet::Corrupted, nullptr, OD_StreamType::kSceneDescription, {0, 3}},
         }) {
        std::optional<ScopedConfig> config;
        if (test.alwaysSkipToRAP)
            config.emplace("media.alwaysSkipToRAP", test.alwaysSkipToRAP);
        Rig rig(
            {{0}, {1, {0}, false, [&](DL_Packet& unit) { unit.*test.flag = true; }}, {2, {0}, false}, {3}},
            -1.0, test.type);
        EXPECT_EQ(rig.fetchAll(1.0), test.expected) << static_cast<int>(test.type);
    }

    // The first unit of a run has no predecessor it could repeat, so its duplicate flag must not
    // cost it.
    Rig tuningIn({{.time = 5, .adjust = [](DL_Packet& unit) { unit.Duplicate = true; }}});
    EXPECT_EQ(tuningIn.fetchAll(1.0), Times{5});
}

TEST(DecodingBuffer, JoinsFragmentsBitByBit)
{
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        std::vector<Bytes> payloads(2 + random() % 4);
        std::vector<DL_Packet> chain(payloads.size());
        std::vector<bool> bits;
        for (size_t i = 0; i < chain.size(); ++i) {
            payloads[i].resize(random() % 4); // Some are empty.
            std::ranges::generate(payloads[i], [&] { return static_cast<uint8_t>(random()); });
            chain[i] = DL_Packet::wholeUnit(payloads[i], 0, 0, 1000, true);
            // An empty fragment must have no padding, or the unsigned bound of the bit loop below
            // would wrap around.
            chain[i].PaddingBits = payloads[i].empty() ? 0 : random() % 8;
            chain[i].Next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
            for (size_t bit = 0; bit < payloads[i].size() * 8 - chain[i].PaddingBits; ++bit)
                bits.push_back(payloads[i][bit / 8] >> (7 - bit % 8) & 1);
        }
        // Rounded up to whole bytes: fragments of 13 and 8 bits make 21 bits, so 3 bytes.
        chain[0].AULength = static_cast<uint32_t>((bits.size() + 7) / 8);

        Rig rig({{.adjust = [&](DL_Packet& unit) { unit = chain[0]; }}});
        ASSERT_EQ(rig.fetchAll(0.0).size(), 1u);
        ASSERT_EQ(rig.last.size(), chain[0].AULength);
        for (size_t bit = 0; bit < bits.size(); ++bit)
            ASSERT_EQ(rig.last[bit / 8] >> (7 - bit % 8) & 1, bits[bit])
                << "round " << round << " bit " << bit;
    }
    EXPECT_NE(readLog().find("buffer for ES 7 was too small, resizing from 0 to "), std::string::npos);
}

TEST(DecodingBuffer, FrameDurationIsTheShortestStepBelowTheDefault)
{
    Rig rig({{0}, {100}, {140}, {140}, {240}});
    // Steps of 100 ms leave the default of 0.05 s. The later step from 100 to 140 brings it to
    // 0.04, and the zero step between the two units at 140 does not count.
    rig.fetchAll(0.1);
    EXPECT_EQ(rig.buffer.getFrameDuration(), 0.05);
    rig.fetchAll(1.0);
    EXPECT_EQ(rig.buffer.getFrameDuration(), 0.04);
}

} // namespace
