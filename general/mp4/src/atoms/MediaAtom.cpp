/*
 * Builds the atoms below a media and connects its sample table with the data entries that hold the
 * bytes. To add samples, beginBatch takes over the batch's sample entry and finds the data entry
 * that the table currently points to; then the table records the samples and the data entry is
 * told of them. For reading, openDataHandler keeps one handler together with the index it was
 * opened for. Adding samples does not touch the duration in the media header, so updateDuration
 * has to be called afterwards.
 */
#include "general/mp4/src/atoms/MediaAtom.h"

namespace {

constexpr MP4Language kUndeterminedLanguage{'u', 'n', 'd'};

// A handler type other than the three listed is no error; it gets the general 'nmhd' header.
MP4AtomPtr createHeaderFor(uint32_t handlerType)
{
    switch (handlerType) {
    case kMP4VisualHandler: return std::make_unique<VideoMediaHeaderAtom>();
    case kMP4AudioHandler: return std::make_unique<SoundMediaHeaderAtom>();
    case kMP4HintHandler: return std::make_unique<HintMediaHeaderAtom>();
    default: return std::make_unique<MPEGMediaHeaderAtom>();
    }
}

// The batch carries its sample entry as the bytes of an atom, so it is parsed from a memory stream
// like an atom from a file.
MP4Status parseSampleEntry(MP4Bytes bytes, std::unique_ptr<SampleEntryAtom>& entry)
{
    MP4MemoryInputStream stream(bytes);
    MP4AtomPtr atom;
    MP4_TRY(MP4Atoms_parseAtomOfTypes(stream, SampleEntryAtom::kAllowedTypes, SampleEntryAtom::kDefaultType,
                                      atom));
    entry = MP4_takeAs<SampleEntryAtom>(atom);
    return MP4Status::kOk;
}

} // namespace

MP4Status MediaInformationAtom::fileChild(MP4AtomRecord& child)
{
    return fileOnce(child, mediaInformationHeader, dataInformation, sampleTable);
}

void MediaInformationAtom::readBody(MP4BodyReader& in)
{
    MP4ContainerAtom::readBody(in);
    // Only the address is kept, so the stream must outlive every later call that opens or tests a
    // data entry.
    m_inputStream = &in.stream();
}

MP4Status MediaInformationAtom::buildNew(uint32_t handlerType, std::unique_ptr<DataEntryAtom> dataEntry)
{
    MP4_TRY(addAtom(createHeaderFor(handlerType)));
    DataInformationAtom& data = ensure(dataInformation);
    // The data reference takes ownership of the entry. In a fresh media it becomes entry 1, as
    // entries count from 1.
    data.ensure(data.dataReference).addEntry(std::move(dataEntry));
    ensure(sampleTable).createDefaultTables();
    return MP4Status::kOk;
}

MP4Status MediaInformationAtom::getDataEntry(uint32_t index, DataEntryAtom*& entry) const
{
    // Index 0 names no entry and is refused as a bad argument, even if the data reference is
    // missing as well.
    if (index == 0)
        return MP4_FAIL(kBadParameter);
    if (!dataReference())
        return MP4_FAIL(kInvalidMedia);
    return dataReference()->getEntry(index, entry);
}

MP4Status MediaInformationAtom::openDataHandler(uint32_t dataEntryIndex, MP4DataHandler*& handler)
{
    if (!m_dataHandler || m_dataEntryIndex != dataEntryIndex) {
        // The old handler goes before the new one is looked for, so a pointer handed out earlier
        // is dead even if this call fails. With entry 1 open, asking for 1 again gives the same
        // handler, while asking for 2 closes it first.
        m_dataHandler.reset();
        DataEntryAtom* entry = nullptr;
        MP4_TRY(getDataEntry(dataEntryIndex, entry));
        MP4_TRY(MP4CreateDataHandler(m_inputStream, *entry, m_dataHandler));
        // Set only after success, so that the index describes the handler that is held.
        m_dataEntryIndex = dataEntryIndex;
    }
    handler = m_dataHandler.get();
    return MP4Status::kOk;
}

MP4Status MediaInformationAtom::checkDataEntry(uint32_t dataEntryIndex) const
{
    // A handler that is already open for this entry is proof enough; otherwise the entry is tested
    // and the open handler is left alone.
    if (m_dataHandler && m_dataEntryIndex == dataEntryIndex)
        return MP4Status::kOk;
    DataEntryAtom* entry = nullptr;
    MP4_TRY(getDataEntry(dataEntryIndex, entry));
    return MP4TestDataEntry(m_inputStream, *entry);
}

MP4Status MediaInformationAtom::beginBatch(const MP4SampleBatch& batch, DataEntryAtom*& entry)
{
    if (!sampleTable || !dataInformation)
        return MP4_FAIL(kInvalidMedia);
    if (batch.sampleCount == 0)
        return MP4_FAIL(kBadParameter);
    // A batch without a sample entry goes on with the table's current one. A new entry must be
    // added before the index is asked for below, since it may point to another data reference.
    if (!batch.sampleEntry.empty()) {
        std::unique_ptr<SampleEntryAtom> sampleEntry;
        MP4_TRY(parseSampleEntry(batch.sampleEntry, sampleEntry));
        MP4_TRY(sampleTable->addSampleEntry(std::move(sampleEntry)));
    }
    uint32_t index = 0;
    MP4_TRY(sampleTable->getCurrentDataReferenceIndex(index));
    return getDataEntry(index, entry);
}

MP4Status MediaInformationAtom::addSamples(MP4Bytes data, const MP4SampleBatch& batch)
{
    DataEntryAtom* entry = nullptr;
    MP4_TRY(beginBatch(batch, entry));
    // Such an entry stands for the file that was read, which cannot take the bytes.
    if (entry->isSelfContained() && !entry->mediaData)
        return MP4_FAIL(kBadParameter);
    // The offset is asked for before the entry receives the bytes, because it has to be the place
    // where they will start.
    MP4_TRY(sampleTable->addSamples(entry->getDataOffset(), batch));
    return entry->addSamples(data);
}

// No bytes pass through here: the samples already lie at `dataOffset`, and the data entry is only
// told that it is referred to.
MP4Status MediaInformationAtom::addSampleReferences(uint64_t dataOffset, const MP4SampleBatch& batch)
{
    DataEntryAtom* entry = nullptr;
    MP4_TRY(beginBatch(batch, entry));
    MP4_TRY(sampleTable->addSamples(static_cast<uint32_t>(dataOffset), batch));
    return entry->addSampleReferences();
}

MP4Status MediaInformationAtom::shiftChunkOffsets(uint32_t delta)
{
    // Everything is checked before any offset changes. A chunk offset does not say which file it
    // belongs to; that takes the way from the chunk to its sample description and on to the data
    // reference.
    if (!dataReference() || !sampleTable || !sampleTable->sampleToChunk || !sampleTable->chunkOffset
        || !sampleTable->sampleDescription)
        return MP4_FAIL(kInvalidMedia);
    return sampleTable->sampleToChunk->shiftChunkOffsets(delta, *sampleTable->sampleDescription,
                                                         *dataReference(), *sampleTable->chunkOffset);
}

MP4Status MediaAtom::buildNew(uint32_t handlerType, uint32_t timeScale,
                              std::unique_ptr<DataEntryAtom> dataEntry)
{
    MediaHeaderAtom& header = ensure(mediaHeader);
    header.stampAsNew();
    header.timeScale = timeScale;
    header.setLanguage(kUndeterminedLanguage);

    ensure(handler).handlerType = handlerType;
    // A single zero byte is an empty C string, whereas an empty handle would leave the name out of
    // the atom altogether.
    handler->name = {'\0'};

    return ensure(information).buildNew(handlerType, std::move(dataEntry));
}

MP4Status MediaAtom::updateDuration()
{
    if (!mediaHeader || !sampleTable())
        return MP4_FAIL(kInvalidMedia);
    // The sum goes through a local variable so that a failure leaves the header's old duration in
    // place. It counts in the media's own time scale.
    uint32_t duration = 0;
    MP4_TRY(sampleTable()->getDuration(duration));
    mediaHeader->duration = duration;
    return MP4Status::kOk;
}
