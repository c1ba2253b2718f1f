/*
 * Strips the bit-packed SL header from each packet and gathers the remaining payloads into access
 * units. handlePacket reads the flags first, then the packet's fields, then either the fields of a
 * new unit or a check that the packet continues the pending one. Each read moves the same bit
 * reader on, so the order of the reads is the layout of the header. m_state describes the last
 * accepted packet and unit; the checks compare against it, so it is updated only after they have
 * passed. A unit is emitted at its marker, or when a later packet shows that it is over.
 */
#include "player/dmif/rtp/DL_SLDepacketizer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_BitReader.h"
#include "player/dmif/rtp/DL_TimeMath.h"

#include <algorithm>
#include <cinttypes>

namespace {

constexpr const char* kLogCategory = "data.sl";

/// A flag that is in the header only when the configuration says so.
bool readFlagIf(UT_BitReader& reader, bool isPresent)
{
    return isPresent && reader.readBit();
}

// Adding as unsigned avoids signed overflow at the highest number; -1 gives 0.
int32_t successorOf(int32_t number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1);
}

} // namespace

void DL_SLDepacketizer::setSLConfig(const OD_SLConfigDescriptor* config)
{
    // The descriptor is copied; without one, handlePacket refuses every packet.
    m_slConfig = config ? std::optional(*config) : std::nullopt;
}

void DL_SLDepacketizer::getStatistics(DL_ChannelStatistics& statistics) const
{
    DL_PayloadDepacketizer::getStatistics(statistics);
    statistics.slBytes = static_cast<int64_t>(m_state.payloadBytes);
    statistics.slPacketsReceived = static_cast<int32_t>(m_state.packets);
    // Numbers count from 0, so the last one plus one is the number expected: 41 gives 42.
    statistics.slPacketsExpected = successorOf(m_lastSequenceNumber);
    const bool numbersUnits = m_slConfig && m_slConfig->AU_seqNumLength > 0;
    statistics.accessUnitsExpected = numbersUnits ? successorOf(m_state.lastAUSequenceNumber) : -1;
}

bool DL_SLDepacketizer::handlePacket(DL_PacketPtr packet)
{
    if (!m_slConfig)
        return false;
    // Counted before any check, so idle, padding and refused packets are included, and the bytes
    // include the SL header.
    ++m_state.packets;
    m_state.payloadBytes += packet->PayloadLength;

    UT_BitReader reader(packet->payload());
    const Flags flags = readFlags(reader, *packet);
    if (flags.isIdle)
        return false;
    if (flags.isPaddingOnly)
        return handlePadding(std::move(packet), flags);
    // A repeat of the last accepted packet must stop here, before it can disturb the pending unit.
    if (packet->ExtendedSequenceNumber == m_lastSequenceNumber)
        return false;

    readPacketFields(reader, *packet, flags.hasOCR);
    if (!(flags.startsUnit ? readUnitFields(reader, *packet) : continuesPendingUnit(*packet)))
        return false;
    // At least some payload must follow the header, otherwise there is nothing to append.
    if (reader.isAtEnd()) {
        OS_LOG_WARNING(kLogCategory, "SL es=%d Header short packet %d", m_esId,
                       packet->ExtendedSequenceNumber);
        return false;
    }
    // The payload begins at the next whole byte: a header of 13 bits takes (13 + 7) / 8 = 2 bytes.
    const auto headerLength = static_cast<uint32_t>((reader.getPosition() + 7) / 8);
    packet->Payload += headerLength;
    packet->PayloadLength -= headerLength;

    // Has to come before append, which gives the packet away.
    remember(*packet, flags);
    append(std::move(packet));
    return true;
}

void DL_SLDepacketizer::resetState()
{
    DL_PayloadDepacketizer::resetState();
    m_state = {};
}

DL_SLDepacketizer::Flags DL_SLDepacketizer::readFlags(UT_BitReader& reader, DL_Packet& packet) const
{
    const OD_SLConfigDescriptor& config = *m_slConfig;
    Flags flags;
    // Without a start flag, the end of the last unit implies a start; with neither flag in use,
    // each packet starts a unit. The end itself is taken from the packet's marker, not from this
    // header.
    flags.startsUnit = config.useAccessUnitStartFlag ? reader.readBit()
                                                     : !config.useAccessUnitEndFlag || m_state.lastEndFlag;
    flags.hasOCR = readFlagIf(reader, config.OCRLength > 0);
    flags.isIdle = readFlagIf(reader, config.useIdleFlag);
    const bool hasPadding = readFlagIf(reader, config.usePaddingFlag);
    packet.PaddingBits = hasPadding ? reader.readBits16(3) : 0;
    // The padding flag with a count of 0 means that the whole payload is padding; counts of 1 to 7
    // leave data in the packet.
    flags.isPaddingOnly = hasPadding && packet.PaddingBits == 0;
    return flags;
}

bool DL_SLDepacketizer::handlePadding(DL_PacketPtr packet, const Flags& flags)
{
    if (flags.startsUnit || flags.hasOCR) {
        OS_LOG_WARNING(
            kLogCategory,
            "SL es=%d Received padding flag with zero padding bits and AU start flag or OCR flag - "
            "not allowed",
            m_esId);
        return false;
    }
    // Padding only matters inside a unit. It is appended with no payload, so that its marker can
    // still end that unit.
    if (!pending())
        return false;
    packet->PayloadLength = 0;
    append(std::move(packet));
    return true;
}

void DL_SLDepacketizer::readPacketFields(UT_BitReader& reader, DL_Packet& packet, bool hasOCR) const
{
    const OD_SLConfigDescriptor& config = *m_slConfig;
    if (readFlagIf(reader, config.degradationPriorityLength > 0))
        packet.DegradationPriority = reader.readBits16(config.degradationPriorityLength);

    // -1 stands for no OCR. The first OCR is taken as it is; later ones are extended beyond their
    // field width relative to the last one.
    packet.OCR = -1;
    if (hasOCR) {
        const uint64_t value = reader.readBits64(config.OCRLength);
        packet.OCR = m_state.lastOCR ? unwrap(value, config.OCRLength, *m_state.lastOCR, packet.ArrivalTime)
                                     : static_cast<int64_t>(value);
    }
}

// Returns false when the unit's time cannot be determined; the packet is then dropped before the
// pending unit is touched.
bool DL_SLDepacketizer::readUnitFields(UT_BitReader& reader, DL_Packet& packet)
{
    const OD_SLConfigDescriptor& config = *m_slConfig;
    packet.TimeScale = config.timeStampResolution;
    // A layout that says nothing of where decoding may begin (neither flag, as in the null header of
    // predefined 1) lets it begin at any unit, as a payload without that information does; else the stream
    // could never start.
    packet.RandomAccessPoint = !config.useRandomAccessPointFlag || reader.readBit();
    packet.AUSequenceNumber = config.AU_seqNumLength > 0 ? readAUSequenceNumber(reader) : -1;

    const bool hasDTS = readFlagIf(reader, config.useTimeStampsFlag);
    readFlagIf(reader, config.useTimeStampsFlag); // The CTS is in the RTP header, whatever its flag says.
    // Only the flag stands here; the value it announces comes last, after the time stamps and the
    // unit length.
    const bool hasInstantBitrate = readFlagIf(reader, config.instantBitrateLength > 0);

    if (config.useTimeStampsFlag)
        readTimeStamps(reader, packet, hasDTS);
    else if (!deriveTimeStamps(packet))
        return false;
    checkTimeStampOrder(packet);

    packet.AULength = reader.readBits(config.AU_Length);
    packet.InstantBitrate = hasInstantBitrate ? reader.readBits(config.instantBitrateLength) : 0;
    // Runs once the unit number is known, and closes the previous unit before this packet is
    // appended.
    checkUnitSequence(packet);
    return true;
}

int32_t DL_SLDepacketizer::readAUSequenceNumber(UT_BitReader& reader)
{
    constexpr unsigned kMaxBits = 16;
    const uint32_t number = reader.readBits16(m_slConfig->AU_seqNumLength);
    // No composition time yet means that this is the first unit: its number becomes the base, so
    // units count from 0 whatever the server starts with.
    if (!m_state.lastCTS) {
        m_state.auSequenceBase = number;
        return 0;
    }

    // The nearest number with these low bits; the later one of two, so that a field of one bit counts up.
    const uint32_t cycle = 1u << std::min<unsigned>(m_slConfig->AU_seqNumLength, kMaxBits);
    const auto last = static_cast<uint32_t>(m_state.lastAUSequenceNumber);
    // With 4 bits, base 14 and last 3, a field of 2 gives step 1 and unit 4; a field of 0 gives
    // step 15, more than half the cycle of 16, and so unit 2. The unsigned wrap does no harm
    // because the cycle is a power of two.
    const uint32_t step = (number - m_state.auSequenceBase - last) % cycle;
    return static_cast<int32_t>(step <= cycle / 2 ? last + step : last + step - cycle);
}

void DL_SLDepacketizer::readTimeStamps(UT_BitReader& reader, DL_Packet& packet, bool hasDTS) const
{
    const unsigned bits = m_slConfig->timeStampLength;
    // Taken once, so that DTS and CTS are extended from the same point.
    const TimeReference reference = referenceFor(packet);
    const auto toTimeStamp = [&](const char* name, uint64_t value) {
        const int64_t time = unwrap(value, bits, reference, packet.ArrivalTime);
        if (time < 0)
            OS_LOG_WARNING(kLogCategory, "SL es=%d %s %" PRId64 " < 0, resetting to 0", m_esId, name, time);
        return std::max<int64_t>(time, 0);
    };

    if (hasDTS)
        packet.DTS = toTimeStamp("DTS", reader.readBits64(bits));
    packet.CTS = toTimeStamp("CTS", packet.RTPTime);
    if (!hasDTS)
        packet.DTS = packet.CTS;
}

bool DL_SLDepacketizer::deriveTimeStamps(DL_Packet& packet) const
{
    const OD_SLConfigDescriptor& config = *m_slConfig;
    if (config.timeScale == 0) {
        // A header without time stamps, and no durations to count units by (the null header of predefined
        // 1): the RTP time stamp is the unit's composition time, in the clock rate of its payload type, as
        // RFC 3640 and RFC 3016 have it.
        if (m_clockRate == 0) {
            OS_LOG_WARNING(kLogCategory, "SL es=%d Unknown DTS packet %d", m_esId,
                           packet.ExtendedSequenceNumber);
            return false;
        }
        // Replaces the configured resolution, because the media time used below counts in the
        // clock rate.
        packet.TimeScale = m_clockRate;
        packet.DTS = packet.CTS = std::max<int64_t>(packet.MediaTime, 0);
        return true;
    }

    // Units are counted by their number where they have one, else by how many were delivered.
    const int64_t index = config.AU_seqNumLength > 0 ? int64_t{packet.AUSequenceNumber} : getUnitsDelivered();
    const auto toTimeStamp = [&](uint64_t start, uint64_t duration) {
        // Computed from the index each time, so rounding does not add up. Unit 3 with a duration
        // of 40 at a time scale of 1000 and a resolution of 90000 begins 3 * 40 * 90000 / 1000 =
        // 10800 ticks after the start.
        const int64_t elapsed = DL_rescale(index, duration * config.timeStampResolution, config.timeScale);
        return static_cast<int64_t>(start + static_cast<uint64_t>(elapsed));
    };
    packet.DTS = toTimeStamp(config.startDecodingTimeStamp, config.accessUnitDuration);
    packet.CTS = toTimeStamp(config.startCompositionTimeStamp, config.compositionUnitDuration);
    return true;
}

void DL_SLDepacketizer::checkTimeStampOrder(DL_Packet& packet) const
{
    // A step backwards is only logged; the time stamp stays as it is.
    if (packet.DTS < m_state.lastDTS) {
        OS_LOG_WARNING(kLogCategory,
                       "SL es=%d Current DTS is less than previous DTS %" PRId64 " < %" PRId64
                       " (continuing on anyway seq=%d)",
                       m_esId, packet.DTS, m_state.lastDTS, packet.ExtendedSequenceNumber);
    }
    if (packet.CTS < packet.DTS) {
        OS_LOG_WARNING(kLogCategory,
                       "SL es=%d CTS is less than DTS %" PRId64 " < %" PRId64
                       " (continuing on anyway seq=%d)",
                       m_esId, packet.CTS, packet.DTS, packet.ExtendedSequenceNumber);
        // A unit cannot be due for decoding after it is due for composition, so the DTS gives way:
        // DTS 1200 with CTS 900 becomes 900.
        packet.DTS = packet.CTS;
    }
}

void DL_SLDepacketizer::checkUnitSequence(DL_Packet& packet)
{
    if (!followsLastPacket(packet)) {
        packet.Discontinuity = true;
        // A gap while a unit is pending may have swallowed its end, so that unit is marked before
        // it is emitted below.
        if (pending()) {
            pending()->Corrupted = true;
        } else {
            OS_LOG_WARNING(kLogCategory, "SL es=%d Lost a whole AU seq num %d != %d", m_esId,
                           packet.ExtendedSequenceNumber, successorOf(m_lastSequenceNumber));
        }
    }
    emit(takePending());

    if (m_slConfig->AU_seqNumLength == 0)
        return;
    const int32_t expected = successorOf(m_state.lastAUSequenceNumber);
    // A repeated unit is only marked here, and still passed on.
    if (packet.AUSequenceNumber == m_state.lastAUSequenceNumber) {
        packet.Duplicate = true;
    } else if (packet.AUSequenceNumber != expected) {
        OS_LOG_WARNING(kLogCategory, "SL es=%d Lost a whole AU au seq num %d != %d", m_esId,
                       packet.AUSequenceNumber, expected);
        packet.Discontinuity = true;
    }
}

bool DL_SLDepacketizer::continuesPendingUnit(const DL_Packet& packet)
{
    if (pending()) {
        if (followsLastPacket(packet))
            return true;
        pending()->Corrupted = true;
        // The damaged unit goes out at once if this packet ends it or has another RTP time;
        // otherwise it stays pending. The packet itself is refused either way.
        if (packet.Marker || packet.RTPTime != pending()->RTPTime)
            emit(takePending());
    }
    // Without start flags, only the end of the skipped unit tells where the next one begins.
    m_state.lastEndFlag = packet.Marker;
    OS_LOG_WARNING(kLogCategory, "SL es=%d Skip in seq packet %d", m_esId, packet.ExtendedSequenceNumber);
    return false;
}

void DL_SLDepacketizer::remember(const DL_Packet& packet, const Flags& flags)
{
    // Only the first packet of a unit has these fields filled in. Setting lastCTS also tells
    // readAUSequenceNumber that the base is fixed.
    if (flags.startsUnit) {
        m_state.lastAUSequenceNumber = packet.AUSequenceNumber;
        m_state.lastDTS = packet.DTS;
        m_state.lastCTS = TimeReference{packet.CTS, packet.ArrivalTime};
    }
    if (flags.hasOCR)
        m_state.lastOCR = TimeReference{packet.OCR, packet.ArrivalTime};
    m_state.lastEndFlag = packet.Marker;
    m_lastSequenceNumber = packet.ExtendedSequenceNumber;
}

void DL_SLDepacketizer::append(DL_PacketPtr packet)
{
    // Read now, because the packet is moved away on the next line.
    const bool endsUnit = packet->Marker;
    appendToPending(std::move(packet));
    if (endsUnit)
        emit(takePending());
}

DL_SLDepacketizer::TimeReference DL_SLDepacketizer::referenceFor(const DL_Packet& packet) const
{
    // The media clock, when attached, gives the time expected at arrival. Otherwise the last
    // composition time serves, or 0 for the first unit.
    if (m_timeMapper)
        return {m_timeMapper->toMediaTime(packet.ArrivalTime), packet.ArrivalTime};
    return m_state.lastCTS.value_or(TimeReference{0, packet.ArrivalTime});
}

int64_t DL_SLDepacketizer::unwrap(uint64_t value, unsigned bits, TimeReference reference,
                                  uint32_t arrival) const
{
    // An arrival before the reference counts as no wait, where the unsigned difference would wrap
    // to a huge one.
    const uint32_t waited = arrival > reference.arrival ? arrival - reference.arrival : 0;
    // Moves the reference on by the time passed, so that a field that wrapped during a long pause
    // is still placed correctly: 500 units of a 1000 Hz clock are 45000 ticks at a resolution of
    // 90000.
    const int64_t elapsed = DL_rescale(waited, m_slConfig->timeStampResolution, m_clock.getRate());
    return DL_unwrap(value, bits, DL_clampTime(reference.time) + elapsed);
}
