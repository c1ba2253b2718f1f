/*
 * Checks the tables that lead from a time or sample number to a sample's place, size and kind. The
 * lookup tests mostly parse tables from hex, while the others start with an empty table and grow
 * it in batches, then compare its runs or serialised bytes. Sample numbers count from 1, also
 * within a batch, and calls whose counts do not fit are expected to fail with kBadParameter. Later
 * expectations in a test build on the batches accepted before them.
 */
#include "tests/general/mp4/Fixtures.h"

#include <array>

namespace {

using enum MP4Status;
using testing::ElementsAre;
using Location = TimeToSampleAtom::Location;

// In a Location this marks a time that does not exist. As the time looked for, it leads past the
// last sample.
constexpr uint64_t kNone = kMP4NoTime;

TEST(TimeToSample, LocatesTimes)
{
    // The run without samples must make no difference.
    const auto table = parseAs<TimeToSampleAtom>(fullAtom("stts", words({3, 3, 10, 0, 7, 2, 20})));
    // A Location holds the start before the time, an exact match, the next start, the sample
    // number and its duration. The samples start at 0, 10, 20, 30 and 50 and end at 70. Time 25 is
    // inside sample 3, so it has 20 before it and no match, while 70 matches the end and gives
    // number 6.
    const std::vector<std::pair<uint64_t, Location>> cases{
        {0, {kNone, 0, 10, 1, 10}},         {20, {10, 20, 30, 3, 10}},    {25, {20, kNone, 30, 3, 10}},
        {30, {20, 30, 50, 4, 20}},          {69, {50, kNone, 70, 5, 20}}, {70, {50, 70, kNone, 6, 20}},
        {kNone, {50, kNone, kNone, 6, 20}},
    };
    for (const auto& [time, expected] : cases)
        EXPECT_EQ(table->locateTime(time), expected) << time;
    // Sample 6 does not exist, and its time is given as 0.
    for (const auto& [number, time] : {std::pair{5, 50U}, {1, 0}, {4, 30}, {3, 20}, {6, 0}})
        EXPECT_EQ(table->getSampleTime(number).decodingTime, time) << number;
    EXPECT_EQ(TimeToSampleAtom().locateTime(0), Location());

    // Samples 2, 3 and 4 all start at 10, as two of them last no time. The first is chosen for 10
    // itself, and the one that lasts for 11.
    const auto instant = parseAs<TimeToSampleAtom>(fullAtom("stts", words({3, 1, 10, 2, 0, 1, 10})));
    EXPECT_EQ(instant->locateTime(10), (Location{0, 10, 10, 2, 0}));
    EXPECT_EQ(instant->locateTime(11), (Location{10, kNone, 20, 4, 10}));

    // The times add up to 5,000,000,000, which needs 64 bits. The total duration keeps the low 32
    // bits, 705,032,704.
    const auto lengthy = parseAs<TimeToSampleAtom>(fullAtom("stts", words({1, 100000, 50000})));
    EXPECT_EQ(lengthy->locateTime(4'999'999'999).sampleNumber, 100000U);
    EXPECT_EQ(lengthy->getTotalDuration(), static_cast<uint32_t>(5'000'000'000));
}

TEST(TimeToSample, TimeStampsCorrectTheSampleBefore)
{
    TimeToSampleAtom table;
    // A stamp sets the length of the sample before it, and the new sample is taken to last as
    // long. Stamp 35 makes sample 3 last 35 - 20 = 15, and sample 4 gets 15 too.
    for (const uint32_t stamp : {0, 10, 20, 35})
        must(table.addSamples(1, std::array{0U, stamp, 0U}));
    EXPECT_THAT(table.entries(), ElementsAre(MP4SampleRun{2, 10}, MP4SampleRun{2, 15}));
    // For three samples the same form is a list of durations: sample 5 starts at 50, sample 6 at
    // 65 and sample 7 at 66.
    must(table.addSamples(3, std::array{15U, 1U, 1U}));
    EXPECT_EQ(table.getSampleTime(7).decodingTime, 66U);
    EXPECT_EQ(table.addSamples(3, std::array{1U, 2U}), kBadParameter);
    EXPECT_EQ(table.addSamples(1, {}), kBadParameter);
}

TEST(DecodingOffsets, EarlierSamplesGetZero)
{
    DecodingOffsetAtom table;
    // The batch starts at sample 4, so samples 1 to 3 get offset 0 and share a run with sample 4.
    // 0xFFFFFFFE is read back as -2.
    must(table.addSamples(4, 2, std::array{0U, 0xFFFFFFFEU}));
    EXPECT_THAT(table.entries(), ElementsAre(MP4SampleRun{4, 0}, MP4SampleRun{1, 0xFFFFFFFE}));
    EXPECT_EQ(table.getSampleOffset(5), -2);
    EXPECT_EQ(table.getSampleOffset(6), std::nullopt);
    EXPECT_EQ(table.addSamples(5, 1, std::nullopt), kBadParameter);
    EXPECT_EQ(table.addSamples(6, 2, std::array{1U, 2U, 3U}), kBadParameter);
}

TEST(SampleToChunk, FindsChunksInAnyOrder)
{
    const auto table = parseAs<SampleToChunkAtom>(fullAtom("stsc", words({3, 1, 3, 1, 3, 0, 9, 4, 2, 2})));
    // Chunks 1 and 2 hold three samples each, chunk 3 none, and those from 4 on two. Sample 10 is
    // thus in chunk 5, which starts with sample 9. Looking for 2 after 10 makes the table search
    // backwards.
    const std::vector<std::pair<uint32_t, SampleToChunkAtom::Chunk>> cases{
        {10, {5, 2, 9, 2}}, {2, {1, 1, 1, 3}}, {6, {2, 1, 4, 3}}, {7, {4, 2, 7, 2}}};
    for (const auto& [sample, expected] : cases) {
        SampleToChunkAtom::Chunk chunk;
        must(table->findChunk(sample, chunk));
        EXPECT_EQ(chunk, expected) << sample;
    }
}

TEST(SampleSizes, StayConstantForAsLongAsTheyCan)
{
    SampleSizeAtom table;
    uint32_t size = 0;
    uint32_t offset = 0;
    must(table.appendSizes(2, std::array{8U}));
    must(table.appendSizes(1, std::array{8U}));
    EXPECT_EQ(serialised(table), normalised(fullAtom("stsz", words({8, 3}))));
    // The first different size turns the common size into a list, which stays a list when 8
    // returns.
    must(table.appendSizes(2, std::array{10U, 20U}));
    must(table.appendSizes(2, std::array{8U}));
    EXPECT_EQ(serialised(table), normalised(fullAtom("stsz", words({0, 7, 8, 8, 8, 10, 20, 8, 8}))));
    // The chunk starts with sample 3, so sample 5 lies behind 8 + 10 = 18 bytes.
    must(table.locateSampleInChunk(5, 3, size, offset));
    EXPECT_EQ(size, 20U);
    EXPECT_EQ(offset, 18U);
    EXPECT_EQ(table.locateSampleInChunk(4, 5, size, offset), kBadParameter);
    EXPECT_EQ(table.getSampleSize(8, size), kBadParameter);
    EXPECT_EQ(table.appendSizes(3, std::array{1U, 2U}), kBadParameter);
    EXPECT_EQ(table.appendSizes(1, {}), kBadParameter);
}

TEST(SyncSamples, ANewTableListsTheSamplesBeforeIt)
{
    SyncSampleAtom table;
    // Without a table all samples count as sync samples, so samples 1 and 2 are listed first.
    // Number 2 of a batch from 3 is sample 4.
    must(table.appendSyncSamples(3, std::array{2U}));
    must(table.appendSyncSamples(11, std::array{3U}));
    // The number 0 is refused together with its whole batch, so 21 is not listed either.
    EXPECT_EQ(table.appendSyncSamples(21, std::array{1U, 0U}), kBadParameter);
    EXPECT_THAT(table.entries(), ElementsAre(1, 2, 4, 13));

    SyncSampleAtom late;
    // An empty batch already creates the table, so samples 1 and 2 stay out of it later.
    must(late.appendSyncSamples(1, {}));
    must(late.appendSyncSamples(3, std::array{1U}));
    EXPECT_THAT(late.entries(), ElementsAre(3));
    // With no sync sample at or before 1, a backward search settles for the first one after it.
    EXPECT_EQ(late.findNearest(1, MP4Direction::kBackward), 3U);
    EXPECT_EQ(late.findNearest(4, MP4Direction::kForward), std::nullopt);
}

} // namespace
