#pragma once

#include "general/mp4/src/atoms/MP4ContainerAtom.h"
#include "general/mp4/src/atoms/MP4EntryListAtom.h"

#include <cstdint>

class MediaDataAtom;

/// Says where samples lie: in the movie's own file, or at a location.
class DataEntryAtom : public MP4FullAtomRecord {
public:
    static constexpr uint32_t kSelfContainedFlag = 1;
    static constexpr MP4Words kAllowedTypes{};
    static constexpr uint32_t kDefaultType = 0;

    [[nodiscard]] bool isSelfContained() const { return (flags & kSelfContainedFlag) != 0; }

    /// Where the next bytes given to addSamples will start.
    [[nodiscard]] uint32_t getDataOffset() const;

    /// Without `mediaData` the bytes are only counted: the owner of the external file puts them in place.
    MP4Status addSamples(MP4Bytes data);

    /// Whether samples may refer to bytes that are in place already, which those in `mediaData` may not.
    MP4Status addSampleReferences() const;

    /// Holds the samples of a self-contained entry that was built in memory; the movie owns it.
    MediaDataAtom* mediaData = nullptr;

    /// The texts as they were read or given, with their zero byte if they have one.
    MP4Handle location;
    MP4Handle nameURN;

protected:
    using MP4FullAtomRecord::MP4FullAtomRecord;

private:
    uint32_t m_externalBytes = 0;
};

class DataEntryURLAtom final : public DataEntryAtom {
public:
    DataEntryURLAtom() : DataEntryAtom(MP4FourCC("url "), "data entry URL") {}

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};

class DataEntryURNAtom final : public DataEntryAtom {
public:
    DataEntryURNAtom() : DataEntryAtom(MP4FourCC("urn "), "data entry URN") {}

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};

class DataReferenceAtom final : public MP4EntryListAtom<DataEntryAtom> {
public:
    DataReferenceAtom() : MP4EntryListAtom(MP4FourCC("dref"), "data reference") {}
};

class DataInformationAtom final : public MP4ContainerAtom {
public:
    DataInformationAtom() : MP4ContainerAtom(MP4FourCC("dinf"), "data information") {}

    DataReferenceAtom* dataReference = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override { return fileOnce(child, dataReference); }
};
