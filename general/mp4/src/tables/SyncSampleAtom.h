#pragma once

#include "general/mp4/src/tables/MP4TableAtom.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

/// Sample numbers at which decoding can start, ascending. In a media without this table, all are such.
class SyncSampleAtom final : public MP4TableAtom<uint32_t> {
public:
    SyncSampleAtom();

    [[nodiscard]] bool isSyncSample(uint32_t sampleNumber) const
    {
        return std::ranges::binary_search(m_entries, sampleNumber);
    }

    /// The nearest one in a direction, which may be the sample itself. Looking back from before the first one
    /// finds that.
    [[nodiscard]] std::optional<uint32_t> findNearest(uint32_t sampleNumber, MP4Direction direction) const;

    /// `syncSamples` count from 1 at `firstSampleNumber`. A new table first lists all the samples before it,
    /// which were sync samples for want of a table.
    MP4Status appendSyncSamples(uint32_t firstSampleNumber, MP4Words syncSamples);

private:
    bool m_inForce = false;
};

struct MP4ShadowSync {
    uint32_t shadowedSampleNumber = 0;
    uint32_t syncSampleNumber = 0;
};

/// Only read and written.
class ShadowSyncAtom final : public MP4TableAtom<MP4ShadowSync> {
public:
    ShadowSyncAtom();
};

/// A priority for each sample; only read and written.
class DegradationPriorityAtom final : public MP4FullAtomRecord {
public:
    DegradationPriorityAtom() : MP4FullAtomRecord(MP4FourCC("stdp"), "degradation prioritye") {}

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;

    std::vector<uint16_t> m_priorities;
};
