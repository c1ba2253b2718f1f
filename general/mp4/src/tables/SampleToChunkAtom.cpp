#include "general/mp4/src/tables/SampleToChunkAtom.h"

#include "general/mp4/src/atoms/DataInformationAtom.h"
#include "general/mp4/src/atoms/SampleEntryAtom.h"
#include "general/mp4/src/tables/ChunkOffsetAtom.h"

#include <array>

namespace {

constexpr std::array kWordNames{"firstChunk", "samplesPerChunk", "sampleDescriptionIndex"};

} // namespace

SampleToChunkAtom::SampleToChunkAtom() : MP4TableAtom(MP4FourCC("stsc"), "sample to chunk", kWordNames) {}

void SampleToChunkAtom::reindexFrom(size_t run)
{
    m_index.truncate(run);
    for (; run < m_entries.size(); ++run) {
        const bool isLast = run + 1 == m_entries.size();
        const uint64_t chunks =
            isLast ? UINT32_MAX : m_entries[run + 1].firstChunk - m_entries[run].firstChunk;
        m_index.append(chunks * m_entries[run].samplesPerChunk);
    }
}

MP4Status SampleToChunkAtom::findChunk(uint32_t sampleNumber, Chunk& chunk) const
{
    if (sampleNumber == 0)
        return MP4_FAIL(kBadParameter);
    chunk = {};
    const std::optional<size_t> found = m_index.find(sampleNumber);
    if (!found)
        return m_entries.empty() ? MP4Status::kOk : MP4_FAIL(kInvalidMedia);
    const MP4ChunkRun& run = m_entries[*found];
    const uint32_t earlierInRun = sampleNumber - 1 - m_index.samplesBefore(*found);
    chunk = {
        .number = run.firstChunk + earlierInRun / run.samplesPerChunk,
        .sampleDescriptionIndex = run.sampleDescriptionIndex,
        .firstSample = sampleNumber - earlierInRun % run.samplesPerChunk,
        .sampleCount = run.samplesPerChunk,
    };
    return MP4Status::kOk;
}

MP4Status SampleToChunkAtom::shiftChunkOffsets(uint32_t delta, const SampleDescriptionAtom& descriptions,
                                               const DataReferenceAtom& dataReferences,
                                               ChunkOffsetAtom& chunkOffsets) const
{
    if (m_entries.empty() || getEntryCount() != chunkOffsets.getEntryCount())
        return MP4_FAIL(kInvalidMedia);
    for (uint32_t chunk = 1; chunk <= getEntryCount(); ++chunk) {
        SampleEntryAtom* description = nullptr;
        DataEntryAtom* dataEntry = nullptr;
        MP4_TRY(descriptions.getEntry(m_entries[chunk - 1].sampleDescriptionIndex, description));
        MP4_TRY(dataReferences.getEntry(description->dataReferenceIndex, dataEntry));
        if (dataEntry->isSelfContained())
            MP4_TRY(chunkOffsets.shiftOffset(chunk, delta));
    }
    return MP4Status::kOk;
}
