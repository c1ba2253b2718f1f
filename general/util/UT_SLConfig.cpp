/*
 * Parses the body of an SLConfigDescriptor into a UT_SLConfig. The first byte decides whether the
 * layout is read from the bits or filled in from a fixed table, and that layout then decides which
 * durations and start time stamps follow. A small helper wraps the bit reader, reports each field
 * to the note and counts bits from the start of the body, which padding, the optional clock stream
 * and the final length check depend on.
 */
#include "general/util/UT_SLConfig.h"

#include "general/util/UT_BitReader.h"

#include <algorithm>

bool UT_SLConfig::applyPredefined()
{
    // Starting from defaults clears whatever the chosen case does not set, including durationFlag,
    // so no durations are read after a predefined layout. An unknown value returns before *this is
    // changed.
    UT_SLConfig layout{.predefined = predefined};
    switch (predefined) {
    case 0: return true;
    case 1:
        layout.timeStampResolution = 1000;
        layout.timeStampLength = 32;
        break;
    case kPredefinedForFiles: layout.useTimeStampsFlag = true; break;
    case 3:
    case 4: layout.useAccessUnitEndFlag = true; break;
    default: return false;
    }
    layout.timeScale = timeScale;
    layout.accessUnitDuration = accessUnitDuration;
    layout.compositionUnitDuration = compositionUnitDuration;
    layout.startDecodingTimeStamp = startDecodingTimeStamp;
    layout.startCompositionTimeStamp = startCompositionTimeStamp;
    *this = layout;
    return true;
}

namespace {

// A start time stamp is returned in a uint64_t, but its 8-bit length field can ask for up to 255
// bits.
constexpr uint32_t kLongestTimeStamp = 64;

/// The fields of one body, each traced by the bit reader and shown to the note.
class SLConfigFields {
public:
    SLConfigFields(UT_BitReader& in, uint64_t bodyBits, const UT_SLConfigNote& note)
        : m_in(in), m_start(in.getPosition()), m_bodyBits(bodyBits), m_note(note)
    {}

    uint64_t number(const char* name, uint32_t bits)
    {
        const uint64_t value = m_in.readTraced64(name, bits);
        if (m_note)
            m_note(name, value);
        return value;
    }

    // The cast loses nothing as long as callers ask for at most 32 bits.
    uint32_t number32(const char* name, uint32_t bits) { return static_cast<uint32_t>(number(name, bits)); }

    bool flag(const char* name)
    {
        const bool value = m_in.readTracedBool(name);
        if (m_note)
            m_note(name, value);
        return value;
    }

    [[nodiscard]] uint64_t bitsRead() const { return m_in.getPosition() - m_start; }
    // Stops at 0 when the fields have run past the body, where a plain subtraction would wrap to a
    // huge count and make more fields seem present.
    [[nodiscard]] uint64_t bitsLeft() const { return m_bodyBits - std::min(m_bodyBits, bitsRead()); }
    [[nodiscard]] bool ranOver() const { return m_in.isAtEnd() || bitsRead() > m_bodyBits; }

private:
    UT_BitReader& m_in;
    uint64_t m_start;
    uint64_t m_bodyBits;
    // Held by reference, so the function must outlive this object. It may be empty, hence the test
    // before each call.
    const UT_SLConfigNote& m_note;
};

void readLayout(SLConfigFields& in, UT_SLConfig& sl)
{
    sl.useAccessUnitStartFlag = in.flag("useAccessUnitStartFlag");
    sl.useAccessUnitEndFlag = in.flag("useAccessUnitEndFlag");
    sl.useRandomAccessPointFlag = in.flag("useRandomAccessPointFlag");
    sl.hasRandomAccessUnitsOnlyFlag = in.flag("hasRandomAccessUnitsOnlyFlag");
    sl.usePaddingFlag = in.flag("usePaddingFlag");
    sl.useTimeStampsFlag = in.flag("useTimeStampsFlag");
    sl.useIdleFlag = in.flag("useIdleFlag");
    sl.durationFlag = in.flag("durationFlag");
    sl.timeStampResolution = in.number32("timeStampResolution", 32);
    sl.OCRResolution = in.number32("OCRResolution", 32);
    sl.timeStampLength = in.number32("timeStampLength", 8);
    sl.OCRLength = in.number32("OCRLength", 8);
    sl.AU_Length = in.number32("AU_Length", 8);
    sl.instantBitrateLength = in.number32("instantBitrateLength", 8);
    sl.degradationPriorityLength = in.number32("degradationPriorityLength", 4);
    sl.AU_seqNumLength = in.number32("AU_seqNumLength", 5);
    sl.packetSeqNumLength = in.number32("packetSeqNumLength", 5);
    in.number("reserved", 2);
}

} // namespace

UT_SLConfigFault UT_readSLConfig(UT_BitReader& reader, uint64_t bodyBits, UT_SLConfig& config,
                                 std::optional<uint16_t>& clockStream, const UT_SLConfigNote& note)
{
    SLConfigFields in(reader, bodyBits, note);
    config = {};
    config.predefined = in.number32("predefined", 8);
    if (config.predefined == 0)
        readLayout(in, config);
    else if (!config.applyPredefined())
        return UT_SLConfigFault::kUnknownPredefined;

    if (config.durationFlag) {
        config.timeScale = in.number32("timeScale", 32);
        config.accessUnitDuration = in.number32("accessUnitDuration", 16);
        config.compositionUnitDuration = in.number32("compositionUnitDuration", 16);
    }
    if (!config.useTimeStampsFlag) {
        // This bounds only lengths that are used here. With useTimeStampsFlag set, a longer one
        // stays in config for the reader of the packet headers to check.
        if (config.timeStampLength > kLongestTimeStamp)
            return UT_SLConfigFault::kTimeStampTooLong;
        config.startDecodingTimeStamp = in.number("startDecodingTimeStamp", config.timeStampLength);
        config.startCompositionTimeStamp = in.number("startCompositionTimeStamp", config.timeStampLength);
    }

    // Start time stamps of an odd length are padded to a whole byte.
    if (const auto odd = static_cast<uint32_t>(in.bitsRead() % 8); odd != 0)
        in.number("padding", 8 - odd);
    // With predefined 1, the 8 bits and two 32-bit stamps end at bit 72: a 9-byte body stops
    // there, while a 12-byte one has 24 bits left for the flag, the reserved bits and the stream
    // number. Without the flag, clockStream keeps the caller's value.
    if (in.bitsLeft() >= 8) {
        const bool hasClockStream = in.flag("OCRstreamFlag");
        in.number("reserved", 7);
        if (hasClockStream)
            clockStream = static_cast<uint16_t>(in.number("OCR_ES_Id", 16));
    }
    // Length is judged only here, so after kShort both config and clockStream may hold values
    // taken from beyond the body.
    return in.ranOver() ? UT_SLConfigFault::kShort : UT_SLConfigFault::kNone;
}
