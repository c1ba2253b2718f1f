#pragma once

#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

/// In a file's initial object descriptor, stands for the ES descriptor of a track.
class MP4ES_ID_IncDescriptor final : public MP4DescriptorRecord {
public:
    explicit MP4ES_ID_IncDescriptor(uint32_t id = 0)
        : MP4DescriptorRecord(kES_ID_IncTag, "MP4ES_ID_IncDescriptor"), trackID(id)
    {}

    uint32_t trackID;

private:
    void codeFields(MP4FieldCoder& io) override { io.field32(trackID, "trackID"); }
};

/// In a file's object descriptor stream, stands for the ES descriptor of the track that an entry of the
/// 'mpod' reference names.
class MP4ES_ID_RefDescriptor final : public MP4DescriptorRecord {
public:
    MP4ES_ID_RefDescriptor() : MP4DescriptorRecord(kES_ID_RefTag, "MP4ES_ID_RefDescriptor") {}

    uint32_t refIndex = 0;

private:
    void codeFields(MP4FieldCoder& io) override { io.field16(refIndex, "refIndex"); }
};

/// What the two kinds of object descriptor share. They differ in the kind of `Reference` by which a file lets
/// them name a track.
template <class Reference>
class MP4ObjectDescriptorBase : public MP4DescriptorRecord {
public:
    /// Appends to the list for its tag; an OCI descriptor goes with the other descriptors.
    void addDescriptor(MP4DescriptorPtr descriptor);

    uint32_t objectDescriptorID = 0;
    MP4Handle URLString;
    MP4LinkedList<Reference> trackReferences;
    MP4DescriptorList esDescriptors;
    MP4DescriptorList ociDescriptors;
    MP4DescriptorList ipmpDescriptorPointers;
    MP4DescriptorList otherDescriptors;

protected:
    using MP4DescriptorRecord::MP4DescriptorRecord;

    /// Reads the word that holds the ID and the flags, and gives it.
    uint32_t readLeadingWord(MP4BodyReader& in);
    void readChildren(MP4BodyReader& in);
    void writeLeadingWordAndURL(MP4OutputStream& out, uint32_t lowBits) const;
};

extern template class MP4ObjectDescriptorBase<MP4ES_ID_IncDescriptor>;
extern template class MP4ObjectDescriptorBase<MP4ES_ID_RefDescriptor>;

/// Its ES_ID_Ref descriptors are not written: whoever passes it on puts ES descriptors in their place.
class MP4ObjectDescriptor final : public MP4ObjectDescriptorBase<MP4ES_ID_RefDescriptor> {
public:
    MP4ObjectDescriptor() : MP4ObjectDescriptorBase(kMP4_OD_Tag, "MP4ObjectDescriptor") {}

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
};

/// The entry point of a presentation: the profiles it needs and the streams to open first.
class MP4InitialObjectDescriptor final : public MP4ObjectDescriptorBase<MP4ES_ID_IncDescriptor> {
public:
    MP4InitialObjectDescriptor() : MP4ObjectDescriptorBase(kMP4_IOD_Tag, "MP4InitialObjectDescriptor") {}

    void removeESDescriptors() { esDescriptors.clear(); }
    void removeAllDescriptors();

    /// Writes the body with `streams` in place of the ES_ID_Inc descriptors.
    void writeWithStreams(MP4OutputStream& out, const MP4DescriptorList& streams) const;

    bool inlineProfileFlag = false;
    MP4ProfileLevels profileLevels;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;

    template <class List>
    void writeListing(MP4OutputStream& out, const List& streams) const;
};
