/*
 * Lays out the audio, visual and generic sample entries and reads the elementary stream descriptor
 * that may follow. Each codeFields starts with codeCommonFields, since all entries begin with the
 * same reserved block and data reference index. The fixed fields have to be consumed before
 * SampleEntryAtom::readBody, which expects a child atom next.
 */
#include "general/mp4/src/atoms/SampleEntryAtom.h"

#include "general/mp4/src/descriptors/MP4Descriptors.h"

void ESDAtom::readBody(MP4BodyReader& in)
{
    // An empty body is tolerated with a warning, and esDescriptor stays as it was, so users of it
    // must allow for null.
    if (in.remainder() == 0) {
        in.msg("Warning: ESD size is zero");
        return;
    }
    MP4DescriptorPtr child = MP4Descriptors_readChild(in);
    esDescriptor = MP4_takeAs<MP4ES_Descriptor>(child);
    if (child)
        in.check(MP4_FAIL(kInvalidMedia));
}

void SampleEntryAtom::codeCommonFields(MP4FieldCoder& io, const char* reservedName)
{
    io.block(m_reserved, reservedName);
    io.field16(dataReferenceIndex, "dataReferenceIndex");
}

void SampleEntryAtom::readBody(MP4BodyReader& in)
{
    MP4AtomPtr child = MP4Atoms_readChild(in);
    esdAtom = MP4_takeAs<ESDAtom>(child);
    // Whatever was not taken as an ESDAtom is still here and makes the entry invalid.
    if (child)
        in.check(MP4_FAIL(kInvalidMedia));
}

void AudioSampleEntryAtom::codeFields(MP4FieldCoder& io)
{
    codeCommonFields(io, "reserved1");
    io.block(m_reserved2, "reserved2");
    io.field16(m_channelCount, "reserved3");
    io.field16(m_sampleSize, "reserved4");
    io.field32(m_reserved5, "reserved5");
    io.field16(m_timeScale, "timeScale");
    io.field16(m_reserved6, "reserved6");
}

void VisualSampleEntryAtom::codeFields(MP4FieldCoder& io)
{
    codeCommonFields(io, "reserved1");
    io.block(m_reserved2, "reserved2");
    io.field32(m_widthAndHeight, "reserved3");
    io.field32(m_horizontalResolution, "reserved4");
    io.field32(m_verticalResolution, "reserved5");
    io.field32(m_reserved6, "reserved6");
    io.field16(m_frameCount, "reserved7");
    io.field8(m_nameLength, "nameLength");
    io.block(m_compressorName, "name31");
    io.field16(m_depth, "reserved8");
    io.field16(m_reserved9, "reserved9");
}

void GenericSampleEntryAtom::codeFields(MP4FieldCoder& io)
{
    codeCommonFields(io, "reserved");
    // Takes all remaining bytes uninterpreted, so no field can follow it.
    io.rest(m_data, "data");
}
