/*
 * Reads and writes RTCP packets that lie one behind another in a datagram. DL_RTCPPacket::read
 * takes one packet from the front of `rest`, and its body is a view into the same bytes.
 * DL_RTCPWriter appends one packet to a vector and keeps its length field current as words are
 * added.
 */
#include "player/dmif/rtp/DL_RTCPPacket.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

namespace {

constexpr const char* kLogCategory = "data.rtcp";
constexpr size_t kWordSize = 4;
constexpr size_t kLengthOffset = 2;
constexpr uint8_t kItemCountMask = 0x1F;

} // namespace

std::optional<DL_RTCPPacket> DL_RTCPPacket::read(std::span<const uint8_t>& rest)
{
    if (rest.size() < 2 * kWordSize) {
        OS_LOG_WARNING(kLogCategory, "RTCP packet has short header (only %zu bytes)", rest.size());
        return std::nullopt;
    }
    const uint8_t flags = rest[0];
    if ((flags & DL_kRTPVersionMask) != DL_kRTPVersion) {
        OS_LOG_WARNING(kLogCategory, "RTCP packet with invalid version");
        return std::nullopt;
    }

    DL_RTCPPacket packet;
    packet.type = static_cast<DL_RTCPType>(rest[1]);
    packet.itemCount = flags & kItemCountMask;
    packet.ssrc = UT_loadBigEndian<uint32_t>(rest.subspan(kWordSize));

    // The field holds the length in words less one, so 6 means 28 bytes.
    const size_t size = (UT_loadBigEndian<uint16_t>(rest.subspan(kLengthOffset)) + size_t{1}) * kWordSize;
    // The SSRC of a BYE is the first entry of its list, so it stays in the body too.
    const size_t headerSize = packet.type == DL_RTCPType::kBye ? kWordSize : 2 * kWordSize;
    if (size < headerSize || size > rest.size()) {
        OS_LOG_WARNING(kLogCategory, "RTCP payload is too long (%d bytes).",
                       static_cast<int>(size - headerSize));
        return std::nullopt;
    }
    packet.body = rest.first(size).subspan(headerSize);

    if (flags & DL_kRTPPaddingFlag) {
        // The last byte counts the padding, itself included: 4 cuts a body of 24 bytes to 20. An
        // empty body gets 1, which fails the check below.
        const size_t padding = packet.body.empty() ? 1 : packet.body.back();
        if (padding > packet.body.size()) {
            OS_LOG_WARNING(kLogCategory, "Invalid padding: longer than packet %d",
                           static_cast<int>(packet.body.size() - padding));
            return std::nullopt;
        }
        packet.body = packet.body.first(packet.body.size() - padding);
    }
    // Only success advances `rest`, so a loop over the datagram must stop at the first nullopt.
    rest = rest.subspan(size);
    return packet;
}

DL_RTCPWriter::DL_RTCPWriter(std::vector<uint8_t>& datagram, DL_RTCPType type, uint8_t itemCount)
    : m_datagram(datagram), m_start(datagram.size())
{
    const std::span<uint8_t> header = writeZeros(1);
    // The count is not masked, so it must not exceed 31 or it would change the flag bits.
    header[0] = DL_kRTPVersion | itemCount;
    header[1] = static_cast<uint8_t>(type);
}

void DL_RTCPWriter::write(uint32_t word)
{
    UT_storeBigEndian(writeZeros(1), word);
}

std::span<uint8_t> DL_RTCPWriter::writeZeros(size_t wordCount)
{
    // Growing may move the buffer, so spans from earlier calls are no longer valid. The packet is
    // taken to reach the datagram's end, so it must be finished before another is begun.
    m_datagram.resize(m_datagram.size() + wordCount * kWordSize);
    const std::span<uint8_t> packet = std::span(m_datagram).subspan(m_start);
    UT_storeBigEndian(packet.subspan(kLengthOffset), static_cast<uint16_t>(packet.size() / kWordSize - 1));
    return packet.last(wordCount * kWordSize);
}
