#pragma once

#include "general/mp4/src/atoms/MP4ContainerAtom.h"
#include "general/mp4/src/atoms/SampleEntryAtom.h"
#include "general/mp4/src/tables/ChunkOffsetAtom.h"
#include "general/mp4/src/tables/SampleSizeAtom.h"
#include "general/mp4/src/tables/SampleToChunkAtom.h"
#include "general/mp4/src/tables/SyncSampleAtom.h"
#include "general/mp4/src/tables/TimeToSampleAtom.h"

#include <memory>

/// Gathers the tables that describe a media's samples. A call that needs a table which is missing gives
/// kInvalidMedia.
class SampleTableAtom final : public MP4ContainerAtom {
public:
    SampleTableAtom() : MP4ContainerAtom(MP4FourCC("stbl"), "sample table") {}

    void createDefaultTables();
    MP4Status getDuration(uint32_t& duration) const;

    /// What the tables together say about a sample, and where its bytes start.
    MP4Status locateSample(uint32_t sampleNumber, MP4Sample& sample, uint64_t* dataOffset) const;

    /// The entry becomes the current one, which the samples added next refer to.
    MP4Status addSampleEntry(std::unique_ptr<SampleEntryAtom> entry);
    MP4Status getCurrentDataReferenceIndex(uint32_t& index) const;

    /// Appends the batch as one chunk; its sample entry is the caller's business.
    MP4Status addSamples(uint32_t dataOffset, const MP4SampleBatch& batch);

    SampleDescriptionAtom* sampleDescription = nullptr;
    TimeToSampleAtom* timeToSample = nullptr;
    SampleToChunkAtom* sampleToChunk = nullptr;
    SampleSizeAtom* sampleSize = nullptr;
    ChunkOffsetAtom* chunkOffset = nullptr;
    DecodingOffsetAtom* decodingOffset = nullptr;
    SyncSampleAtom* syncSample = nullptr;
    ShadowSyncAtom* shadowSync = nullptr;
    DegradationPriorityAtom* degradationPriority = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override;
    [[nodiscard]] bool canLocateSamples() const
    {
        return timeToSample && sampleToChunk && sampleSize && chunkOffset;
    }

    const SampleEntryAtom* m_currentEntry = nullptr;
};
