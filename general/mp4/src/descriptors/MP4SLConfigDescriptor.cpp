/*
 * Reads and writes the body of an SL configuration descriptor. Reading takes the rest of the body
 * as one block, lets UT_readSLConfig fill the settings from its bits and turns the fault into a
 * status. Writing gives the `predefined` byte, the full layout only if that is 0, and then the
 * optional durations and start time stamps that the settings call for.
 */
#include "general/mp4/src/descriptors/MP4SLConfigDescriptor.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_SLConfig.h"

#include <array>
#include <cinttypes>
#include <optional>

namespace {

struct Flag {
    uint32_t bit;
    bool MP4SLConfigSettings::*field;
};

// Used for writing only. Access unit start and time stamps together, for example, give 0x80 | 0x04
// = 0x84.
constexpr std::array<Flag, 8> kFlags{{
    {0x80, &MP4SLConfigSettings::useAccessUnitStartFlag},
    {0x40, &MP4SLConfigSettings::useAccessUnitEndFlag},
    {0x20, &MP4SLConfigSettings::useRandomAccessPointFlag},
    {0x10, &MP4SLConfigSettings::hasRandomAccessUnitsOnlyFlag},
    {0x08, &MP4SLConfigSettings::usePaddingFlag},
    {0x04, &MP4SLConfigSettings::useTimeStampsFlag},
    {0x02, &MP4SLConfigSettings::useIdleFlag},
    {0x01, &MP4SLConfigSettings::durationFlag},
}};

/// The two reserved bits after the packed lengths are set.
constexpr uint32_t kPackedLengthsReserved = 0x3;

// The last word packs three lengths without masking them, so each must fit its width: 3, 10 and 8
// give 3 << 12 | 10 << 7 | 8 << 2 | 3 = 0x3523.
void writeLayout(MP4OutputStream& out, const MP4SLConfigSettings& settings)
{
    uint32_t flags = 0;
    for (const Flag& flag : kFlags)
        flags |= settings.*flag.field ? flag.bit : 0;
    out.write8(flags);
    out.write32(settings.timeStampResolution);
    out.write32(settings.OCRResolution);
    out.write8(settings.timeStampLength);
    out.write8(settings.OCRLength);
    out.write8(settings.AU_Length);
    out.write8(settings.instantBitrateLength);
    // Lengths of 4, 5 and 5 bits.
    out.write16(settings.degradationPriorityLength << 12 | settings.AU_seqNumLength << 7
                | settings.packetSeqNumLength << 2 | kPackedLengthsReserved);
}

// A body that ends too early is bad data; one that can be read but not used is invalid media.
MP4Status statusOf(UT_SLConfigFault fault)
{
    switch (fault) {
    case UT_SLConfigFault::kNone: return MP4Status::kOk;
    case UT_SLConfigFault::kShort: return MP4_FAIL(kBadData);
    case UT_SLConfigFault::kUnknownPredefined:
    case UT_SLConfigFault::kTimeStampTooLong: break;
    }
    return MP4_FAIL(kInvalidMedia);
}

} // namespace

MP4Status MP4SLConfigDescriptor::applyPredefined()
{
    return settings.applyPredefined() ? MP4Status::kOk : MP4_FAIL(kInvalidMedia);
}

// The bits are read as the object-descriptor decoder reads them, so that a stream has one layout whichever
// carries its descriptor; the dump shows each field under the standard's name.
void MP4SLConfigDescriptor::readBody(MP4BodyReader& in)
{
    // Taking the block counts all its bytes as read, however many of them the bit reader uses.
    const MP4Handle body = in.readBlock(in.remainder(), nullptr);
    if (!in.ok())
        return;
    UT_BitReader bits(body);
    std::optional<uint16_t> clockStream;
    const UT_SLConfigFault fault =
        UT_readSLConfig(bits, bits.getBitsLeft(), settings, clockStream,
                        [&in](const char* name, uint64_t value) { in.msg("%s = %" PRIu64, name, value); });
    // An absent clock stream becomes 0.
    OCRESID_forPreCOR1Compatibility = clockStream.value_or(0);
    in.check(statusOf(fault));
}

void MP4SLConfigDescriptor::writeBody(MP4OutputStream& out)
{
    out.write8(settings.predefined);
    // This has to come before the tests below, since a predefined layout also sets the flags that
    // they look at.
    if (!out.check(applyPredefined()))
        return;
    if (settings.predefined == 0)
        writeLayout(out, settings);
    if (settings.durationFlag) {
        out.write32(settings.timeScale);
        out.write16(settings.accessUnitDuration);
        out.write16(settings.compositionUnitDuration);
    }
    // The start time stamps are written only when the packets carry no time stamps of their own.
    if (settings.useTimeStampsFlag)
        return;
    const uint32_t length = settings.timeStampLength;
    const uint32_t bytes = startTimeStampBytes();
    // Two longer stamps do not fit the 64-bit number below: a length of 33 needs 66 bits, or 9
    // bytes.
    if (length > 32) {
        out.writeUnavailable(bytes, MP4Status::kNotImplemented);
        return;
    }
    // The pair is moved up so that the padding ends the last byte. With a length of 10, stamps 1
    // and 2 give 0x402; 20 bits take 3 bytes, so the shift is 4 and the bytes are 00 40 20.
    const uint64_t both = settings.startDecodingTimeStamp << length | settings.startCompositionTimeStamp;
    out.writeNumber(bytes, both << (8 * bytes - 2 * length));
}
