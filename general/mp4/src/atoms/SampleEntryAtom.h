#pragma once

#include "general/mp4/src/atoms/MP4EntryListAtom.h"
#include "general/mp4/src/descriptors/MP4ES_Descriptor.h"

#include <array>
#include <cstdint>
#include <memory>

class ESDAtom final : public MP4FullAtomRecord {
public:
    ESDAtom() : MP4FullAtomRecord(MP4FourCC("esds"), "ESD") {}

    std::unique_ptr<MP4ES_Descriptor> esDescriptor;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override { out.write(esDescriptor.get()); }
};

/// Says how the samples that name it are coded, and in which data entry they lie. The MPEG kinds end with an
/// 'esds' atom; the fields before it are carried along but have no meaning here.
class SampleEntryAtom : public MP4AtomRecord {
public:
    static constexpr std::array kAllowedTypes{MP4FourCC("mp4s"), MP4FourCC("mp4v"), MP4FourCC("mp4a")};

    /// Under this type, which no file uses, an entry of any other type is read.
    static constexpr uint32_t kDefaultType = MP4FourCC("!gnr");

    uint32_t dataReferenceIndex = 0;
    std::unique_ptr<ESDAtom> esdAtom; ///< Null in a generic entry.

protected:
    using MP4AtomRecord::MP4AtomRecord;

    void codeCommonFields(MP4FieldCoder& io, const char* reservedName);

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) final { out.write(esdAtom.get()); }

    std::array<uint8_t, 6> m_reserved{};
};

class MPEGSampleEntryAtom final : public SampleEntryAtom {
public:
    MPEGSampleEntryAtom() : SampleEntryAtom(MP4FourCC("mp4s"), "MPEG sample entry") {}

private:
    void codeFields(MP4FieldCoder& io) override { codeCommonFields(io, "reserved"); }
};

class AudioSampleEntryAtom final : public SampleEntryAtom {
public:
    explicit AudioSampleEntryAtom(uint32_t timeScale = 44100)
        : SampleEntryAtom(MP4FourCC("mp4a"), "audio sample entry"), m_timeScale(timeScale)
    {}

private:
    void codeFields(MP4FieldCoder& io) override;

    std::array<uint8_t, 8> m_reserved2{};
    uint32_t m_channelCount = 2;
    uint32_t m_sampleSize = 16;
    uint32_t m_reserved5 = 0;
    uint32_t m_timeScale;
    uint32_t m_reserved6 = 0;
};

class VisualSampleEntryAtom final : public SampleEntryAtom {
public:
    VisualSampleEntryAtom() : SampleEntryAtom(MP4FourCC("mp4v"), "visual sample entry") {}

private:
    static constexpr uint32_t k72DotsPerInch = 72 << 16;

    void codeFields(MP4FieldCoder& io) override;

    std::array<uint8_t, 16> m_reserved2{};
    uint32_t m_widthAndHeight = 320 << 16 | 240;
    uint32_t m_horizontalResolution = k72DotsPerInch;
    uint32_t m_verticalResolution = k72DotsPerInch;
    uint32_t m_reserved6 = 0;
    uint32_t m_frameCount = 1;
    uint32_t m_nameLength = 0;
    std::array<uint8_t, 31> m_compressorName{};
    uint32_t m_depth = 24;
    uint32_t m_reserved9 = 0xFFFF;
};

/// An entry of any other type, kept as bytes. It tells nothing about its decoder.
class GenericSampleEntryAtom final : public SampleEntryAtom {
public:
    GenericSampleEntryAtom() : SampleEntryAtom(kDefaultType, "generic sample entry") {}

private:
    void codeFields(MP4FieldCoder& io) override;
    void readBody(MP4BodyReader&) override {}

    MP4Handle m_data;
};

class SampleDescriptionAtom final : public MP4EntryListAtom<SampleEntryAtom> {
public:
    SampleDescriptionAtom() : MP4EntryListAtom(MP4FourCC("stsd"), "sample description") {}
};
