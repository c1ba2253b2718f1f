#include "general/mp4/src/descriptors/MP4SLConfigDescriptor.h"

#include "general/mp4/src/MP4Failure.h"

#include <array>

namespace {

struct Flag {
    uint32_t bit;
    bool MP4SLConfigSettings::*field;
    const char* name;
};

constexpr std::array<Flag, 8> kFlags{{
    {0x80, &MP4SLConfigSettings::useAccessUnitStartFlag, "useAccessUnitStartFlag"},
    {0x40, &MP4SLConfigSettings::useAccessUnitEndFlag, "useAccessUnitEndFlag"},
    {0x20, &MP4SLConfigSettings::useRandomAccessPointFlag, "useRandomAccessPointFlag"},
    {0x10, &MP4SLConfigSettings::hasRandomAccessUnitsOnlyFlag, "useRandomAccessUnitsOnlyFlag"},
    {0x08, &MP4SLConfigSettings::usePaddingFlag, "usePaddingFlag"},
    {0x04, &MP4SLConfigSettings::useTimeStampsFlag, "useTimestampsFlag"},
    {0x02, &MP4SLConfigSettings::useIdleFlag, "useIdleFlag"},
    {0x01, &MP4SLConfigSettings::durationFlag, "durationFlag"},
}};

constexpr uint32_t kOCRStreamFlag = 0x80;

void codeFlags(MP4FieldCoder& io, MP4SLConfigSettings& settings)
{
    uint32_t byte = 0;
    for (const Flag& flag : kFlags)
        byte |= settings.*flag.field ? flag.bit : 0;
    io.field8(byte);
    for (const Flag& flag : kFlags) {
        settings.*flag.field = (byte & flag.bit) != 0;
        io.msg("%s = %d", flag.name, settings.*flag.field);
    }
}

/// Three lengths of 4, 5 and 5 bits, then two reserved bits.
void codePackedLengths(MP4FieldCoder& io, MP4SLConfigSettings& settings)
{
    uint32_t word = settings.degradationPriorityLength << 12 | settings.AU_seqNumLength << 7
                    | settings.packetSeqNumLength << 2 | 0x3;
    io.field16(word);
    settings.degradationPriorityLength = word >> 12;
    settings.AU_seqNumLength = word >> 7 & 0x1F;
    settings.packetSeqNumLength = word >> 2 & 0x1F;
    io.msg("degradationPriorityLength = %u", settings.degradationPriorityLength);
    io.msg("AUSeqNumLength = %u", settings.AU_seqNumLength);
    io.msg("packetSeqNumLength = %u", settings.packetSeqNumLength);
}

} // namespace

MP4Status MP4SLConfigDescriptor::applyPredefined()
{
    return settings.applyPredefined() ? MP4Status::kOk : MP4_FAIL(kInvalidMedia);
}

void MP4SLConfigDescriptor::codeFields(MP4FieldCoder& io)
{
    io.field8(settings.predefined, "predefined");
    io.check(applyPredefined());
    if (settings.predefined == 0) {
        codeFlags(io, settings);
        io.field32(settings.timeStampResolution, "timestampResolution");
        io.field32(settings.OCRResolution, "OCRResolution");
        io.field8(settings.timeStampLength, "timestampLength");
        io.field8(settings.OCRLength, "OCRLength");
        io.field8(settings.AU_Length, "AULength");
        io.field8(settings.instantBitrateLength, "instantBitrateLength");
        codePackedLengths(io, settings);
    }
    if (settings.durationFlag) {
        io.field32(settings.timeScale, "timeScale");
        io.field16(settings.accessUnitDuration, "AUDuration");
        io.field16(settings.compositionUnitDuration, "CUDuration");
    }
}

void MP4SLConfigDescriptor::readBody(MP4BodyReader& in)
{
    if (!settings.useTimeStampsFlag)
        in.readBlock(startTimeStampBytes(), "timestamps+pad");
    if (in.hasMore()) {
        const bool hasOCRStream = (in.read8() & kOCRStreamFlag) != 0;
        in.msg("OCRStreamFlag = %d", hasOCRStream);
        if (hasOCRStream)
            OCRESID_forPreCOR1Compatibility = in.read16("OCRESID_forPreCOR1Compatibility");
    }
}

void MP4SLConfigDescriptor::writeBody(MP4OutputStream& out)
{
    if (settings.useTimeStampsFlag)
        return;
    const uint32_t length = settings.timeStampLength;
    const uint32_t bytes = startTimeStampBytes();
    if (length > 32) {
        out.writeUnavailable(bytes, MP4Status::kNotImplemented);
        return;
    }
    const uint64_t both = settings.startDecodingTimeStamp << length | settings.startCompositionTimeStamp;
    out.writeNumber(bytes, both << (8 * bytes - 2 * length));
}
