/*
 * Answers questions about a media's header, handler, data references and sample descriptions, and
 * sets its language. The calls about sample descriptions build on one another: getSampleEntry
 * finds the entry, MP4GetMediaESD steps from it to the ES descriptor, and the decoder calls read
 * their values from that descriptor. A missing atom ends the chain with kInvalidMedia, which each
 * MP4_TRY on the way out logs again. Values are copied out, except for the track and the ES
 * descriptor, which are handed out as references into the media's own objects.
 */
#include "general/mp4/MP4Movies.h"

#include "general/mp4/src/MP4MovieRecord.h"

namespace {

MP4Status getSampleEntry(const MP4Media& media, uint32_t index, SampleEntryAtom*& entry)
{
    const SampleTableAtom* const tables = media.sampleTable();
    if (!tables || !tables->sampleDescription)
        return MP4_FAIL(kInvalidMedia);
    return tables->sampleDescription->getEntry(index, entry);
}

} // namespace

MP4Track& MP4GetMediaTrack(MP4Media& media)
{
    return *media.track;
}

MP4Status MP4GetMediaTimeScale(const MP4Media& media, uint32_t& timeScale)
{
    if (!media.mediaHeader)
        return MP4_FAIL(kInvalidMedia);
    timeScale = media.mediaHeader->timeScale;
    return MP4Status::kOk;
}

MP4Status MP4GetMediaDuration(MP4Media& media, uint64_t& duration)
{
    // The header's duration is brought up to date before it is read, so this getter changes the
    // media and cannot take it as const.
    MP4_TRY(media.updateDuration());
    duration = media.mediaHeader->duration;
    return MP4Status::kOk;
}

MP4Status MP4GetMediaLanguage(const MP4Media& media, MP4Language& language)
{
    if (!media.mediaHeader)
        return MP4_FAIL(kInvalidMedia);
    language = media.mediaHeader->language();
    return MP4Status::kOk;
}

MP4Status MP4SetMediaLanguage(MP4Media& media, MP4Language language)
{
    if (!media.mediaHeader)
        return MP4_FAIL(kInvalidMedia);
    media.mediaHeader->setLanguage(language);
    return MP4Status::kOk;
}

MP4Status MP4GetMediaHandlerDescription(const MP4Media& media, uint32_t& handlerType, MP4Handle* name)
{
    if (!media.handler)
        return MP4_FAIL(kInvalidMedia);
    // Copying the name may allocate, hence the guard. The handler type is assigned first, so it is
    // already set if that copy runs out of memory.
    return MP4_guarded([&] {
        handlerType = media.handler->handlerType;
        if (name)
            *name = media.handler->name;
        return MP4Status::kOk;
    });
}

MP4Status MP4GetMediaDataRefCount(const MP4Media& media, uint32_t& count)
{
    if (!media.dataReference())
        return MP4_FAIL(kInvalidMedia);
    count = media.dataReference()->getEntryCount();
    return MP4Status::kOk;
}

MP4Status MP4GetMediaDataReference(const MP4Media& media, uint32_t index, MP4DataReference& reference)
{
    if (!media.information)
        return MP4_FAIL(kInvalidMedia);
    DataEntryAtom* entry = nullptr;
    MP4_TRY(media.information->getDataEntry(index, entry));
    return MP4_guarded([&] {
        // The braces fill MP4DataReference by position, so their order must follow its members.
        // The temporary is complete before it is assigned, so a failed copy leaves the caller's
        // reference unchanged.
        reference = {entry->type(), entry->flags, entry->location, entry->nameURN};
        return MP4Status::kOk;
    });
}

MP4Status MP4CheckMediaDataReferences(const MP4Media& media)
{
    uint32_t count = 0;
    MP4_TRY(MP4GetMediaDataRefCount(media, count));
    return MP4_guarded([&] {
        // Indexes count from 1, so a count of 2 checks entries 1 and 2, and a count of 0 gives
        // kOk. MP4_TRY returns from the lambda, which ends the loop at the first entry that fails.
        for (uint32_t index = 1; index <= count; ++index)
            MP4_TRY(media.information->checkDataEntry(index));
        return MP4Status::kOk;
    });
}

MP4Status MP4GetMediaSampleDescription(MP4Media& media, uint32_t index, MP4Handle* sampleEntry,
                                       uint32_t* dataReferenceIndex)
{
    SampleEntryAtom* entry = nullptr;
    MP4_TRY(getSampleEntry(media, index, entry));
    if (sampleEntry)
        MP4_TRY(entry->serializeInto(*sampleEntry));
    // Reached only once any serialisation has succeeded, so a failure leaves the caller's index as
    // it was.
    if (dataReferenceIndex)
        *dataReferenceIndex = entry->dataReferenceIndex;
    return MP4Status::kOk;
}

MP4Status MP4GetMediaESD(MP4Media& media, uint32_t index, MP4ES_Descriptor*& descriptor,
                         uint32_t* dataReferenceIndex)
{
    SampleEntryAtom* entry = nullptr;
    MP4_TRY(getSampleEntry(media, index, entry));
    if (!entry->esdAtom || !entry->esdAtom->esDescriptor)
        return MP4_FAIL(kInvalidMedia);
    descriptor = entry->esdAtom->esDescriptor.get();
    if (dataReferenceIndex)
        *dataReferenceIndex = entry->dataReferenceIndex;
    return MP4Status::kOk;
}

// The ES descriptor of a sample description has always been parsed, so it has a decoder configuration.

MP4Status MP4GetMediaDecoderConfig(MP4Media& media, uint32_t index, MP4Handle& bytes)
{
    MP4ES_Descriptor* descriptor = nullptr;
    MP4_TRY(MP4GetMediaESD(media, index, descriptor));
    return descriptor->decoderConfig()->serializeInto(bytes);
}

MP4Status MP4GetMediaDecoderInformation(MP4Media& media, uint32_t index, MP4DecoderInformation& information,
                                        MP4Handle* decoderSpecificInfo)
{
    MP4ES_Descriptor* descriptor = nullptr;
    MP4_TRY(MP4GetMediaESD(media, index, descriptor));
    const MP4DecoderConfigDescriptor& config = *descriptor->decoderConfig();
    // A stream without decoder-specific information is no error: the payload is skipped and the
    // other fields are still delivered. As the payload comes first, a failure to fetch it leaves
    // `information` untouched.
    if (decoderSpecificInfo && config.decoderSpecificInfo)
        MP4_TRY(config.getDecoderSpecificPayload(*decoderSpecificInfo));
    information = config.information;
    return MP4Status::kOk;
}

MP4Status MP4GetMediaDecoderType(MP4Media& media, uint32_t index, MP4DecoderType& type,
                                 MP4Handle* decoderSpecificInfo)
{
    MP4DecoderInformation information;
    // The status is kept rather than passed through MP4_TRY, so this level adds no log line of its
    // own.
    const MP4Status status = MP4GetMediaDecoderInformation(media, index, information, decoderSpecificInfo);
    if (status == MP4Status::kOk)
        type = {information.objectTypeIndication, information.streamType, information.bufferSizeDB};
    return status;
}
