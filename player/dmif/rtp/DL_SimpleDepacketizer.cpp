/*
 * Splits each packet into access units by the headers at its front, whose field widths are parsed
 * once from the format parameters. Units that end inside the packet are copied, joined to the
 * pending unit and emitted at once. What remains of the payload is appended to the pending unit,
 * which goes out on the packet's marker, or marked as corrupted when a packet with another time
 * arrives first.
 */
#include "player/dmif/rtp/DL_SimpleDepacketizer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_BitReader.h"
#include "player/dmif/net/DL_SDPParser.h"
#include "player/dmif/rtp/DL_TimeMath.h"

#include <algorithm>

namespace {

constexpr uint32_t kHeadersLengthBits = 16;
constexpr uint32_t kMaxFieldBits = 32;

/// A flag, then a two's-complement number of `length` bits when it is set.
int64_t readOptionalDelta(UT_BitReader& reader, uint32_t length)
{
    if (length == 0 || !reader.readBit())
        return 0;
    const uint32_t unusedBits = 64 - length;
    // The shift up brings the sign to bit 63 and the shift down spreads it: the 4 bits 1110 give
    // -2.
    return static_cast<int64_t>(reader.readBits64(length) << unusedBits) >> unusedBits;
}

} // namespace

DL_SimpleDepacketizer::HeaderFormat
DL_SimpleDepacketizer::HeaderFormat::parse(std::string_view formatParameters)
{
    HeaderFormat format;
    DL_FormatParameterReader reader(formatParameters);
    while (const auto parameter = reader.next()) {
        const UT_StringSlice name = parameter->name;
        const uint32_t value = UT_TextScanner(parameter->value).readUnsigned();
        if (name.equalsIgnoreCase("SizeLength")) {
            format.sizeLength = value;
            // readHeader prefers a constant size, so dropping it here lets the later of the two
            // parameters win.
            format.constantSize.reset();
        } else if (name.equalsIgnoreCase("ConstantSize")) {
            format.constantSize = value;
        } else if (name.equalsIgnoreCase("IndexLength")) {
            format.indexLength = value;
        } else if (name.equalsIgnoreCase("IndexDeltaLength")) {
            format.indexDeltaLength = value;
        } else if (name.equalsIgnoreCase("CTSDeltaLength")) {
            format.ctsDeltaLength = value;
        } else if (name.equalsIgnoreCase("DTSDeltaLength")) {
            format.dtsDeltaLength = value;
        }
    }
    return format;
}

bool DL_SimpleDepacketizer::HeaderFormat::hasHeaders() const
{
    // A constant size does not count, as it takes no bits in a header.
    return std::max({sizeLength, std::min(indexLength, indexDeltaLength), ctsDeltaLength, dtsDeltaLength})
           > 0;
}

bool DL_SimpleDepacketizer::HeaderFormat::isReadable() const
{
    return std::max({sizeLength, indexLength, indexDeltaLength, ctsDeltaLength, dtsDeltaLength})
           <= kMaxFieldBits;
}

DL_SimpleDepacketizer::DL_SimpleDepacketizer(uint32_t esId, uint32_t timeScale,
                                             std::string_view formatParameters, DL_PacketHandler& sink)
    : DL_PayloadDepacketizer(esId, sink),
      m_timeScale(timeScale),
      m_format(HeaderFormat::parse(formatParameters))
{}

bool DL_SimpleDepacketizer::handlePacket(DL_PacketPtr packet)
{
    // The bound of 2^60 leaves readHeader room to add a delta of up to 32 bits without overflow.
    packet->MediaTime = DL_clampTime(packet->MediaTime);
    // A new time while a unit is pending means that the packet with its marker never came.
    if (pending() && pending()->MediaTime != packet->MediaTime) {
        pending()->Corrupted = true;
        emit(takePending());
    }
    if (pending() && !followsLastPacket(*packet))
        pending()->Corrupted = true;

    // Also for a fragment: a further unit may begin behind it in the same packet.
    beginUnit(*packet, m_timeScale, true);
    if (m_format.hasHeaders() && !unpack(*packet))
        return false;

    // A packet that unpack refuses returns before this, so the number stays that of the last one
    // accepted.
    m_lastSequenceNumber = packet->ExtendedSequenceNumber;
    // Read now, because the packet is moved away on the next line.
    const bool endsUnit = packet->Marker;
    appendToPending(std::move(packet));
    if (endsUnit)
        emit(takePending());
    return true;
}

bool DL_SimpleDepacketizer::unpack(DL_Packet& packet)
{
    UT_BitReader reader(packet.payload());
    const uint32_t headersLength = reader.readBits(kHeadersLengthBits);
    // Signed, so that a payload of one byte gives -8 and is refused below instead of wrapping to a
    // huge count.
    const int64_t bitsLeft = int64_t{packet.PayloadLength} * 8 - kHeadersLengthBits;
    if (headersLength >= bitsLeft) {
        OS_LOG_WARNING("data.sl", "simpleRTPPayload es=%d AUHeaderSection is too long (%d > %d)", m_esId,
                       headersLength, static_cast<int>(bitsLeft));
    }
    if (headersLength > bitsLeft || !m_format.isReadable())
        return false;
    if (headersLength == 0)
        return true;

    const uint32_t headersEnd = kHeadersLengthBits + headersLength;
    // The data starts on a whole byte: headers of 13 bits end at bit 29, so it begins at byte 4.
    std::span<const uint8_t> data = packet.payload().subspan((headersEnd + 7) / 8);
    for (bool isFirst = true;; isFirst = false) {
        const uint64_t headerStart = reader.getPosition();
        const size_t size = readHeader(reader, packet, isFirst);
        // A header without any bits would keep the loop from advancing, and one that ends past the
        // section has taken unit data for fields.
        if (reader.getPosition() == headerStart || reader.getPosition() > headersEnd || reader.isAtEnd())
            return false;

        if (reader.getPosition() == headersEnd) {
            // The header of a fragment gives the size of the whole unit.
            data = data.first(std::min(size, data.size()));
            break;
        }
        if (size > data.size()) {
            if (!isFirst || !pending())
                return false;
            break;
        }
        // When no copy can be made the unit is left out, but the data still moves past it, so that
        // the sizes that follow stay aligned.
        if (DL_PacketPtr unit = copyUnit(packet, data.first(size))) {
            appendToPending(std::move(unit));
            emit(takePending());
        }
        data = data.subspan(size);
    }
    // The last unit is not copied: the packet is narrowed to it, and handlePacket appends that to
    // the pending unit.
    packet.Payload = data.data();
    packet.PayloadLength = static_cast<uint32_t>(data.size());
    return true;
}

uint32_t DL_SimpleDepacketizer::readHeader(UT_BitReader& reader, DL_Packet& packet, bool isFirst) const
{
    const uint32_t size =
        m_format.constantSize ? *m_format.constantSize : reader.readBits(m_format.sizeLength);
    // Units are taken in the order they come; interleaving is not undone.
    reader.skipBits(isFirst ? m_format.indexLength : m_format.indexDeltaLength);
    packet.CTS = packet.MediaTime + readOptionalDelta(reader, m_format.ctsDeltaLength);
    packet.DTS = packet.MediaTime + readOptionalDelta(reader, m_format.dtsDeltaLength);
    return size;
}
