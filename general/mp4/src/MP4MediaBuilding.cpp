/*
 * Builds serialized sample descriptions for a track and adds sample batches, data references and
 * descriptor pointers to its media. A description is put together from a sample entry and an ESD
 * atom that exist only during the call, while the adding functions change the media's own tables.
 * The index from MP4AddMediaDataReference() is of the kind a description takes as
 * dataReferenceIndex. MP4EndMediaEdits() belongs after the batches, because it updates the media's
 * duration.
 */
#include "general/mp4/MP4Movies.h"

#include "general/mp4/src/MP4MovieRecord.h"
#include "general/mp4/src/descriptors/MP4Descriptors.h"

namespace {

// Only an audio entry takes the media's time scale, so an audio track without media fails here,
// while the other two entries can be made before the track has any.
MP4Status createSampleEntry(MP4Track& track, std::unique_ptr<SampleEntryAtom>& entry)
{
    if (track.kind() == MP4TrackKind::kVisual) {
        entry = std::make_unique<VisualSampleEntryAtom>();
    } else if (track.kind() == MP4TrackKind::kAudio) {
        MP4Media* media = nullptr;
        uint32_t timeScale = 0;
        MP4_TRY(MP4GetTrackMedia(track, media));
        MP4_TRY(MP4GetMediaTimeScale(*media, timeScale));
        entry = std::make_unique<AudioSampleEntryAtom>(timeScale);
    } else {
        entry = std::make_unique<MPEGSampleEntryAtom>();
    }
    return MP4Status::kOk;
}

MP4Status createESDAtom(const MP4DecoderInformation& decoder, MP4Bytes decoderSpecificInfo, uint32_t OCRESID,
                        std::unique_ptr<ESDAtom>& atom)
{
    auto config = std::make_unique<MP4DecoderConfigDescriptor>();
    config->information = decoder;
    // Changes the copy alone; the caller's decoder information keeps its own upstream value.
    config->information.upstream = 0;
    // The bytes go through the descriptor parser, so they must be a whole serialized descriptor
    // and not just its payload. Without bytes, decoderSpecificInfo stays unset.
    if (!decoderSpecificInfo.empty()) {
        MP4MemoryInputStream stream(decoderSpecificInfo);
        MP4_TRY(MP4Descriptors_parseDescriptor(stream, config->decoderSpecificInfo));
    }
    auto descriptor = std::make_unique<MP4ES_Descriptor>();
    descriptor->OCRESID = OCRESID;
    descriptor->subDescriptors->decoderConfig = std::move(config);
    descriptor->slConfig.emplace().settings.predefined = MP4SLConfigDescriptor::kPredefinedForFiles;
    // Made last, so that bytes which fail to parse leave `atom` as it was.
    atom = std::make_unique<ESDAtom>();
    atom->esDescriptor = std::move(descriptor);
    return MP4Status::kOk;
}

} // namespace

MP4Status MP4BeginMediaEdits(MP4Media&)
{
    // The tables are usable after every batch, so there is nothing to prepare.
    return MP4Status::kOk;
}

MP4Status MP4EndMediaEdits(MP4Media& media)
{
    return media.updateDuration();
}

MP4Status MP4NewSampleDescription(MP4Track& track, MP4Handle& sampleEntry, uint32_t dataReferenceIndex,
                                  const MP4DecoderInformation& decoder, MP4Bytes decoderSpecificInfo)
{
    return MP4NewSampleDescriptionWithOCRAssociation(track, sampleEntry, dataReferenceIndex, decoder,
                                                     decoderSpecificInfo, 0);
}

// The track is only consulted for its kind and time scale. The caller gets the description as
// bytes in `sampleEntry`, and the track does not change.
MP4Status MP4NewSampleDescriptionWithOCRAssociation(MP4Track& track, MP4Handle& sampleEntry,
                                                    uint32_t dataReferenceIndex,
                                                    const MP4DecoderInformation& decoder,
                                                    MP4Bytes decoderSpecificInfo, uint32_t OCRESID)
{
    return MP4_guarded([&] {
        std::unique_ptr<SampleEntryAtom> entry;
        MP4_TRY(createSampleEntry(track, entry));
        MP4_TRY(createESDAtom(decoder, decoderSpecificInfo, OCRESID, entry->esdAtom));
        entry->dataReferenceIndex = dataReferenceIndex;
        return entry->serializeInto(sampleEntry);
    });
}

MP4Status MP4AddMediaSamples(MP4Media& media, MP4Bytes data, const MP4SampleBatch& batch)
{
    if (!media.information)
        return MP4_FAIL(kInvalidMedia);
    return MP4_guarded([&] { return media.information->addSamples(data, batch); });
}

// Unlike MP4AddMediaSamples(), this takes no sample bytes, only the offset at which the data lies.
MP4Status MP4AddMediaSampleReference(MP4Media& media, uint64_t dataOffset, const MP4SampleBatch& batch)
{
    if (!media.information)
        return MP4_FAIL(kInvalidMedia);
    return MP4_guarded([&] { return media.information->addSampleReferences(dataOffset, batch); });
}

MP4Status MP4AddMediaDataReference(MP4Media& media, uint32_t& index, std::optional<MP4Bytes> location,
                                   std::optional<MP4Bytes> name)
{
    DataReferenceAtom* const references = media.dataReference();
    if (!references)
        return MP4_FAIL(kInvalidMedia);
    return MP4_guarded([&] {
        references->addEntry(media.track->movie->createDataEntry(location, name));
        // Entries are counted from 1 and the new one is the last, so the count is its index: with
        // one entry already there, the new one gets 2.
        index = references->getEntryCount();
        return MP4Status::kOk;
    });
}

MP4Status MP4AddMediaIPMPDescriptorPointer(MP4Media& media, uint8_t IPMPDescriptorID)
{
    MP4ES_Descriptor* descriptor = nullptr;
    // The descriptor still belongs to the media, so the pointer is added in place, and only to the
    // descriptor of sample description 1.
    MP4_TRY(MP4GetMediaESD(media, 1, descriptor));
    return MP4_guarded([&] {
        descriptor->addDescriptor(std::make_unique<MP4IPMP_DescriptorPointer>(IPMPDescriptorID));
        return MP4Status::kOk;
    });
}
