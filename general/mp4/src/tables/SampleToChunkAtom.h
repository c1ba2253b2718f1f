#pragma once

#include "general/mp4/src/tables/MP4RunIndex.h"
#include "general/mp4/src/tables/MP4TableAtom.h"

#include <cstdint>

class ChunkOffsetAtom;
class DataReferenceAtom;
class SampleDescriptionAtom;

/// Chunks that are alike, up to the first chunk of the next run. The last run has no end.
struct MP4ChunkRun {
    uint32_t firstChunk = 0;
    uint32_t samplesPerChunk = 0;
    uint32_t sampleDescriptionIndex = 0;
};

/// How samples are grouped into chunks.
class SampleToChunkAtom final : public MP4TableAtom<MP4ChunkRun> {
public:
    struct Chunk {
        uint32_t number = 0;
        uint32_t sampleDescriptionIndex = 0;
        uint32_t firstSample = 0;
        uint32_t sampleCount = 0;

        bool operator==(const Chunk&) const = default;
    };

    SampleToChunkAtom();

    /// An empty table gives chunk 0, and the table does not know where the media ends. kInvalidMedia when the
    /// sample falls to a last run whose chunks hold no samples.
    MP4Status findChunk(uint32_t sampleNumber, Chunk& chunk) const;

    void appendEntry(const MP4ChunkRun& run) { append(run); }

    /// Adds `delta` to the offset of every chunk whose data entry is self-contained. kInvalidMedia unless
    /// there is one run for each chunk, as in a table built in memory.
    MP4Status shiftChunkOffsets(uint32_t delta, const SampleDescriptionAtom& descriptions,
                                const DataReferenceAtom& dataReferences, ChunkOffsetAtom& chunkOffsets) const;

private:
    void reindexFrom(size_t run) override;

    MP4RunIndex m_index;
};
