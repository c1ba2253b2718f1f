#pragma once

#include "general/mp4/src/tables/MP4RunIndex.h"
#include "general/mp4/src/tables/MP4TableAtom.h"

#include <cstdint>
#include <optional>
#include <vector>

/// Consecutive samples that share a value.
struct MP4SampleRun {
    uint32_t count = 0;
    uint32_t value = 0;

    bool operator==(const MP4SampleRun&) const = default;
};

/// A value for every sample, run-length coded.
class MP4SampleRunAtom : public MP4TableAtom<MP4SampleRun> {
protected:
    using MP4TableAtom::MP4TableAtom;

    void appendValue(uint32_t value, uint32_t count);

    /// Appends one value for all samples or one for each; kBadParameter when `values` is neither.
    MP4Status appendValues(MP4Words values, uint32_t count);

    void reindexFrom(size_t run) override;

    MP4RunIndex m_index;
};

/// The samples' durations, from which their decoding times follow.
class TimeToSampleAtom final : public MP4SampleRunAtom {
public:
    /// The samples around a time. Beyond the last sample `sampleNumber` is one past it, with its duration; an
    /// empty table leaves everything as it is here.
    struct Location {
        uint64_t prior = kMP4NoTime; ///< The last start of a sample before the time.
        uint64_t exact = kMP4NoTime; ///< The time itself, if a sample starts or the media ends there.
        uint64_t next = kMP4NoTime;  ///< The end of the sample that holds the time.
        uint32_t sampleNumber = 0;
        uint32_t duration = 0;

        bool operator==(const Location&) const = default;
    };

    TimeToSampleAtom();

    /// All zero for a sample that the table does not have.
    [[nodiscard]] MP4SampleTimes getSampleTime(uint32_t sampleNumber) const;
    [[nodiscard]] Location locateTime(uint64_t time) const;

    /// Modulo 2^32.
    [[nodiscard]] uint32_t getTotalDuration() const
    {
        return static_cast<uint32_t>(startOf(m_endTimes.size()));
    }

    /// See MP4SampleBatch::durations.
    MP4Status addSamples(uint32_t count, MP4Words durations);

private:
    void reindexFrom(size_t run) override;
    [[nodiscard]] uint64_t startOf(size_t run) const { return run == 0 ? 0 : m_endTimes[run - 1]; }
    [[nodiscard]] uint32_t countSamplesStartingBefore(uint64_t time) const;
    void addStampedSamples(uint32_t count, uint32_t timeStamp, uint32_t duration);

    std::vector<uint64_t> m_endTimes;
    uint32_t m_lastTimeStamp = 0;
};

/// The samples' composition times, as offsets from their decoding times.
class DecodingOffsetAtom final : public MP4SampleRunAtom {
public:
    DecodingOffsetAtom();

    [[nodiscard]] std::optional<int32_t> getSampleOffset(uint32_t sampleNumber) const;

    /// How far the decoding times must move back for no sample to be shown before it is decoded: the
    /// largest negative offset, or 0.
    [[nodiscard]] uint32_t getDecodingShift() const;

    /// Samples before `firstSampleNumber` that the table lacks get offset 0, as do all without `offsets`.
    MP4Status addSamples(uint32_t firstSampleNumber, uint32_t count, std::optional<MP4Words> offsets);
};
