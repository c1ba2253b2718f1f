/*
 * Finds the samples of a media by number or by time and gives their data, times and descriptions.
 * A time is first turned into a sample number by timeToSample; locateSample() turns the number
 * into an offset, a size and a description index. The description names the data entry, and that
 * entry's handler reads the bytes. Sample numbers count from 1, and a missing table that a lookup
 * cannot do without gives kInvalidMedia.
 */
#include "general/mp4/MP4Movies.h"

#include "general/mp4/src/MP4MovieRecord.h"

namespace {

// Vouches for timeToSample alone. A caller that uses sampleSize, sampleToChunk, decodingOffset or
// syncSample directly has to check it for null itself.
MP4Status getTimedTables(const MP4Media& media, const SampleTableAtom*& tables)
{
    tables = media.sampleTable();
    return tables && tables->timeToSample ? MP4Status::kOk : MP4_FAIL(kInvalidMedia);
}

MP4Status readSampleData(MP4Media& media, const MP4Sample& sample, uint64_t offset, MP4Handle& data)
{
    uint32_t dataEntryIndex = 0;
    MP4DataHandler* handler = nullptr;
    MP4_TRY(MP4GetMediaSampleDescription(media, sample.descriptionIndex, nullptr, &dataEntryIndex));
    MP4_TRY(media.information->openDataHandler(dataEntryIndex, handler));
    // An empty sample has nothing to read, but the handle is cleared so that it does not keep the
    // bytes of an earlier sample. The data entry has been opened by then, so a bad entry fails for
    // empty samples too.
    if (sample.size != 0)
        return handler->read(offset, sample.size, data);
    data.clear();
    return MP4Status::kOk;
}

// A missing table and a sample without an entry both give 0: the sample is then shown at its
// decoding time.
int32_t compositionOffsetOf(const SampleTableAtom& tables, uint32_t sampleNumber)
{
    return tables.decodingOffset ? tables.decodingOffset->getSampleOffset(sampleNumber).value_or(0) : 0;
}

} // namespace

MP4Status MP4GetMediaSampleCount(const MP4Media& media, uint32_t& count)
{
    const SampleTableAtom* const tables = media.sampleTable();
    if (!tables || !tables->sampleSize)
        return MP4_FAIL(kInvalidMedia);
    count = tables->sampleSize->sampleCount();
    return MP4Status::kOk;
}

// Gives the decoding time of the first sample whose bytes are not there, or the full duration if
// none is missing. With samples of 100 ticks each and the third one missing, the result is 200,
// even if later samples are present.
MP4Status MP4GetMediaDurationInFile(MP4Media& media, uint64_t& duration)
{
    // The status tells whether the sample could be looked up, `there` whether its bytes exist. An
    // empty sample needs no bytes and so counts as there.
    const auto isThere = [&](uint32_t sampleNumber, bool& there) {
        const SampleTableAtom* tables = nullptr;
        uint64_t offset = 0;
        MP4Sample sample;
        uint32_t dataEntryIndex = 0;
        MP4DataHandler* handler = nullptr;
        MP4_TRY(getTimedTables(media, tables));
        MP4_TRY(tables->locateSample(sampleNumber, sample, &offset));
        MP4_TRY(MP4GetMediaSampleDescription(media, sample.descriptionIndex, nullptr, &dataEntryIndex));
        MP4_TRY(media.information->openDataHandler(dataEntryIndex, handler));
        there = sample.size == 0 || handler->holds(offset, sample.size);
        return MP4Status::kOk;
    };

    uint32_t count = 0;
    MP4_TRY(MP4GetMediaSampleCount(media, count));
    bool there = true;
    // Samples lie in the order of their numbers unless a writer chose otherwise, so a file whose last sample
    // is there is whole, and only a file cut short is searched sample by sample.
    if (count == 0 || (MP4_guarded([&] { return isThere(count, there); }) == MP4Status::kOk && there))
        return MP4GetMediaDuration(media, duration);
    // A failed lookup of the last sample does not end the call above. The search may still find an
    // earlier sample that is missing, and only a failure met before that is returned.
    for (uint32_t number = 1; number <= count; ++number) {
        MP4_TRY(MP4_guarded([&] { return isThere(number, there); }));
        if (!there) {
            MP4SampleTimes times;
            MP4_TRY(MP4SampleNumToMediaTime(media, number, times));
            duration = times.decodingTime;
            return MP4Status::kOk;
        }
    }
    return MP4GetMediaDuration(media, duration);
}

// Goes from time to sample number to chunk, since the description index is recorded for chunks and
// not for single samples.
MP4Status MP4GetMediaSampleDescIndex(const MP4Media& media, uint64_t mediaTime, uint32_t& index)
{
    const SampleTableAtom* tables = nullptr;
    MP4_TRY(getTimedTables(media, tables));
    if (!tables->sampleSize || !tables->sampleToChunk)
        return MP4_FAIL(kInvalidMedia);
    SampleToChunkAtom::Chunk chunk;
    MP4_TRY(
        tables->sampleToChunk->findChunk(tables->timeToSample->locateTime(mediaTime).sampleNumber, chunk));
    index = chunk.sampleDescriptionIndex;
    return MP4Status::kOk;
}

MP4Status MP4GetIndMediaSample(MP4Media& media, uint32_t sampleNumber, MP4Handle* data, MP4Sample& sample)
{
    const SampleTableAtom* tables = nullptr;
    uint64_t offset = 0;
    MP4Sample found;
    MP4_TRY(getTimedTables(media, tables));
    // Without `data` no offset is asked for and no data handler is opened, so the facts about a
    // sample can be had even when its data cannot.
    MP4_TRY(tables->locateSample(sampleNumber, found, data ? &offset : nullptr));
    if (data)
        MP4_TRY(MP4_guarded([&] { return readSampleData(media, found, offset, *data); }));
    // Set last, so the caller's sample is untouched when the lookup or the read fails.
    sample = found;
    return MP4Status::kOk;
}

MP4Status MP4GetIndMediaSampleReference(MP4Media& media, uint32_t sampleNumber, uint32_t& dataOffset,
                                        MP4Sample& sample, MP4Handle* sampleEntry)
{
    const SampleTableAtom* tables = nullptr;
    uint64_t offset = 0;
    MP4Sample found;
    MP4_TRY(getTimedTables(media, tables));
    MP4_TRY(tables->locateSample(sampleNumber, found, &offset));
    if (sampleEntry)
        MP4_TRY(MP4GetMediaSampleDescription(media, found.descriptionIndex, sampleEntry));
    dataOffset = static_cast<uint32_t>(offset);
    sample = found;
    return MP4Status::kOk;
}

// The sample filled in by the second step supplies the description index for the third. If that
// last step fails, `data` and `sample` have already been set.
MP4Status MP4GetMediaSample(MP4Media& media, uint64_t mediaTime, MP4Handle& data, MP4Sample& sample,
                            MP4Handle* sampleEntry)
{
    uint32_t sampleNumber = 0;
    MP4_TRY(MP4MediaTimeToSampleNum(media, mediaTime, sampleNumber));
    MP4_TRY(MP4GetIndMediaSample(media, sampleNumber, &data, sample));
    return MP4GetMediaSampleDescription(media, sample.descriptionIndex, sampleEntry);
}

MP4Status MP4MediaTimeToSampleNum(const MP4Media& media, uint64_t mediaTime, uint32_t& sampleNumber,
                                  MP4SampleTimes* times)
{
    const SampleTableAtom* tables = nullptr;
    MP4_TRY(getTimedTables(media, tables));
    const TimeToSampleAtom::Location found = tables->timeToSample->locateTime(mediaTime);
    sampleNumber = found.sampleNumber;
    if (times) {
        // `exact` is set only if a sample starts at the given time. With samples at 0, 100 and
        // 200, time 100 gives 100 as the exact start, and time 150 gives 100 as the prior one.
        const uint64_t start = found.exact != kMP4NoTime ? found.exact : found.prior;
        *times = {start, compositionOffsetOf(*tables, sampleNumber), found.duration};
    }
    return MP4Status::kOk;
}

MP4Status MP4SampleNumToMediaTime(const MP4Media& media, uint32_t sampleNumber, MP4SampleTimes& times)
{
    // Numbers count from 1, and getSampleTime() returns times rather than a status, so 0 has to be
    // refused here.
    if (sampleNumber == 0)
        return MP4_FAIL(kBadParameter);
    const SampleTableAtom* tables = nullptr;
    MP4_TRY(getTimedTables(media, tables));
    times = tables->timeToSample->getSampleTime(sampleNumber);
    times.compositionOffset = compositionOffsetOf(*tables, sampleNumber);
    return MP4Status::kOk;
}

MP4Status MP4GetMediaNextInterestingTime(const MP4Media& media, uint32_t flags, uint64_t searchFromTime,
                                         MP4Direction direction, uint64_t& time, uint32_t* duration)
{
    if (flags == 0)
        return MP4_FAIL(kBadParameter);
    const SampleTableAtom* tables = nullptr;
    MP4_TRY(getTimedTables(media, tables));
    const TimeToSampleAtom::Location around = tables->timeToSample->locateTime(searchFromTime);

    MP4SampleTimes found{.duration = around.duration};
    // A sync search wins over the other flags. A missing or empty sync table is taken to mean that
    // every sample is a sync sample, so the search goes on as one for ordinary samples.
    if ((flags & kMP4SearchSyncSamples) && tables->syncSample && tables->syncSample->getEntryCount() != 0) {
        const std::optional<uint32_t> syncSample =
            tables->syncSample->findNearest(around.sampleNumber, direction);
        // Running out of sync samples is reported as the end of the file, and `time` and
        // `duration` keep their values.
        if (!syncSample)
            return MP4Status::kEndOfFile;
        found = tables->timeToSample->getSampleTime(*syncSample);
    } else if ((flags & kMP4SearchIncludesStart) && around.exact != kMP4NoTime) {
        // With samples at 0, 100 and 200, a forward search from 100 gives 100 here, but 200
        // without kMP4SearchIncludesStart. From 150 no sample starts exactly, so the flag makes no
        // difference.
        found.decodingTime = around.exact;
    } else {
        found.decodingTime = direction == MP4Direction::kForward ? around.next : around.prior;
    }
    time = found.decodingTime;
    if (duration)
        *duration = found.duration;
    return MP4Status::kOk;
}
