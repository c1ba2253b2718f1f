/*
 * Combines the separate tables of a track to answer where a sample lies and when it plays, and
 * extends them together when samples are added. locateSample() goes from sample number to chunk,
 * then to the place in the chunk and in the file. addSamples() makes one new chunk of each batch,
 * and needs a sample description to be there already.
 */
#include "general/mp4/src/tables/SampleTableAtom.h"

MP4Status SampleTableAtom::fileChild(MP4AtomRecord& child)
{
    return fileOnce(child, sampleDescription, timeToSample, sampleToChunk, sampleSize, chunkOffset,
                    decodingOffset, syncSample, shadowSync, degradationPriority);
}

void SampleTableAtom::createDefaultTables()
{
    // The tables for decoding offsets and sync samples are left out here; addSamples() creates
    // them once a batch calls for them.
    ensure(sampleDescription);
    ensure(timeToSample);
    ensure(sampleToChunk);
    ensure(sampleSize);
    ensure(chunkOffset);
}

MP4Status SampleTableAtom::getDuration(uint32_t& duration) const
{
    if (!timeToSample)
        return MP4_FAIL(kInvalidMedia);
    duration = timeToSample->getTotalDuration();
    return MP4Status::kOk;
}

MP4Status SampleTableAtom::locateSample(uint32_t sampleNumber, MP4Sample& sample, uint64_t* dataOffset) const
{
    if (!canLocateSamples())
        return MP4_FAIL(kInvalidMedia);
    // Assigning a whole new sample also drops flags left by an earlier use, as the code below only
    // adds to them.
    sample = {timeToSample->getSampleTime(sampleNumber)};
    if (decodingOffset) {
        const std::optional<int32_t> offset = decodingOffset->getSampleOffset(sampleNumber);
        if (!offset)
            return MP4_FAIL(kBadParameter);
        sample.compositionOffset = *offset;
        sample.flags |= kMP4SampleHasCompositionOffset;
    }
    // Without a sync table, every sample counts as a sync sample.
    if (syncSample && !syncSample->isSyncSample(sampleNumber))
        sample.flags |= kMP4SampleNotSync;

    SampleToChunkAtom::Chunk chunk;
    uint32_t offsetInChunk = 0;
    MP4_TRY(sampleToChunk->findChunk(sampleNumber, chunk));
    MP4_TRY(sampleSize->locateSampleInChunk(sampleNumber, chunk.firstSample, sample.size, offsetInChunk));
    sample.descriptionIndex = chunk.sampleDescriptionIndex;
    // The chunk offsets are consulted only if the caller wants the place in the file. A chunk at
    // 5000 and a sample 25 bytes into it give 5025.
    if (dataOffset) {
        MP4_TRY(chunkOffset->getChunkOffset(chunk.number, *dataOffset));
        if (*dataOffset > UINT64_MAX - offsetInChunk)
            return MP4_FAIL(kIoError);
        *dataOffset += offsetInChunk;
    }
    return MP4Status::kOk;
}

MP4Status SampleTableAtom::addSampleEntry(std::unique_ptr<SampleEntryAtom> entry)
{
    if (!sampleDescription)
        return MP4_FAIL(kInvalidMedia);
    // The table takes over the entry, and the pointer kept here is what
    // getCurrentDataReferenceIndex() reads.
    m_currentEntry = &sampleDescription->addEntry(std::move(entry));
    return MP4Status::kOk;
}

MP4Status SampleTableAtom::getCurrentDataReferenceIndex(uint32_t& index) const
{
    if (!m_currentEntry)
        return MP4_FAIL(kInvalidMedia);
    index = m_currentEntry->dataReferenceIndex;
    return MP4Status::kOk;
}

MP4Status SampleTableAtom::addSamples(uint32_t dataOffset, const MP4SampleBatch& batch)
{
    if (!canLocateSamples() || !sampleDescription || sampleDescription->getEntryCount() == 0)
        return MP4_FAIL(kInvalidMedia);
    if (batch.decodingOffsets)
        ensure(decodingOffset);
    // While every sample is a sync sample, no table is needed to say so.
    if (batch.syncSamples && batch.syncSamples->size() != batch.sampleCount)
        ensure(syncSample);

    // Has to be read before appendSizes() raises the count, as the tables below are told the
    // number of the batch's first sample.
    const uint32_t first = sampleSize->sampleCount() + 1;
    MP4_TRY(timeToSample->addSamples(batch.sampleCount, batch.durations));
    // Once the table exists, batches without offsets go through it too.
    if (decodingOffset)
        MP4_TRY(decodingOffset->addSamples(first, batch.sampleCount, batch.decodingOffsets));
    if (syncSample && batch.syncSamples)
        MP4_TRY(syncSample->appendSyncSamples(first, *batch.syncSamples));
    MP4_TRY(sampleSize->appendSizes(batch.sampleCount, batch.sizes));
    // The offset goes in first, so that the entry count below is already the new chunk's number:
    // after four chunks it is 5. The chunk uses the latest sample description.
    chunkOffset->appendOffset(dataOffset);
    sampleToChunk->appendEntry(
        {chunkOffset->getEntryCount(), batch.sampleCount, sampleDescription->getEntryCount()});
    return MP4Status::kOk;
}
