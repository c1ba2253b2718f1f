#pragma once

#include "general/mp4/src/atoms/DataInformationAtom.h"
#include "general/mp4/src/atoms/MP4HeaderAtoms.h"
#include "general/mp4/src/readers/MP4DataHandler.h"
#include "general/mp4/src/tables/SampleTableAtom.h"

#include <memory>

class TrackAtom;

/// Joins a media's sample table to the places where the samples' bytes lie. A call that needs a child which
/// is missing gives kInvalidMedia.
class MediaInformationAtom final : public MP4ContainerAtom {
public:
    MediaInformationAtom() : MP4ContainerAtom(MP4FourCC("minf"), "media information") {}

    MP4Status buildNew(uint32_t handlerType, std::unique_ptr<DataEntryAtom> dataEntry);

    /// The handler for a 1-based data entry. It stays open until another entry is asked for.
    MP4Status openDataHandler(uint32_t dataEntryIndex, MP4DataHandler*& handler);

    /// Whether the entry's data can be reached, without opening anything.
    MP4Status checkDataEntry(uint32_t dataEntryIndex) const;

    /// A failure does not undo what the tables have already taken.
    MP4Status addSamples(MP4Bytes data, const MP4SampleBatch& batch);
    MP4Status addSampleReferences(uint64_t dataOffset, const MP4SampleBatch& batch);

    /// Adds `delta` to the offsets of the chunks that lie in the movie's own file.
    MP4Status shiftChunkOffsets(uint32_t delta);

    [[nodiscard]] DataReferenceAtom* dataReference() const
    {
        return dataInformation ? dataInformation->dataReference : nullptr;
    }

    MP4Status getDataEntry(uint32_t index, DataEntryAtom*& entry) const;

    MediaInformationHeaderAtom* mediaInformationHeader = nullptr;
    DataInformationAtom* dataInformation = nullptr;
    SampleTableAtom* sampleTable = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override;
    void readBody(MP4BodyReader& in) override;

    /// Takes the batch's sample entry, if it has one, and finds the data entry that the batch goes to.
    MP4Status beginBatch(const MP4SampleBatch& batch, DataEntryAtom*& entry);

    const MP4InputStream* m_inputStream = nullptr; ///< The movie's; null in a media built in memory.
    std::unique_ptr<MP4DataHandler> m_dataHandler;
    uint32_t m_dataEntryIndex = 0;
};

/// The samples of a track, with their own time scale.
class MediaAtom final : public MP4ContainerAtom {
public:
    MediaAtom() : MP4ContainerAtom(MP4FourCC("mdia"), "media") {}

    /// Gives a fresh media its children, with `dataEntry` as the only data reference.
    MP4Status buildNew(uint32_t handlerType, uint32_t timeScale, std::unique_ptr<DataEntryAtom> dataEntry);

    /// Copies the sum of the samples' durations into the media header.
    MP4Status updateDuration();

    [[nodiscard]] SampleTableAtom* sampleTable() const
    {
        return information ? information->sampleTable : nullptr;
    }
    [[nodiscard]] DataReferenceAtom* dataReference() const
    {
        return information ? information->dataReference() : nullptr;
    }

    TrackAtom* track = nullptr;
    MediaHeaderAtom* mediaHeader = nullptr;
    HandlerAtom* handler = nullptr;
    MediaInformationAtom* information = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override
    {
        return fileOnce(child, mediaHeader, handler, information);
    }
};
