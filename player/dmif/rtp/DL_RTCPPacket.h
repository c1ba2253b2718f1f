#pragma once

// The wire format of RTCP (RFC 3550, 6.4).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// The first byte of an RTP or RTCP packet starts with the version, 2, and the padding flag.
inline constexpr uint8_t DL_kRTPVersionMask = 0xC0;
inline constexpr uint8_t DL_kRTPVersion = 0x80;
inline constexpr uint8_t DL_kRTPPaddingFlag = 0x20;

enum class DL_RTCPType : uint8_t {
    kSenderReport = 200,
    kReceiverReport,
    kSourceDescription,
    kBye,
    kApplication,
};

/// One packet of a compound datagram, as a view into it.
struct DL_RTCPPacket {
    DL_RTCPType type{};
    size_t itemCount = 0;
    uint32_t ssrc = 0;
    std::span<const uint8_t> body; ///< What follows the SSRC, without padding; for a BYE, all its SSRCs.

    /// Takes the first packet off `rest`. Nothing, after a warning, when it is malformed.
    [[nodiscard]] static std::optional<DL_RTCPPacket> read(std::span<const uint8_t>& rest);
};

/// Appends one packet to a datagram, word by word, and keeps its length field right.
class DL_RTCPWriter {
public:
    DL_RTCPWriter(std::vector<uint8_t>& datagram, DL_RTCPType type, uint8_t itemCount);

    void write(uint32_t word);
    /// The result is valid until the next write.
    std::span<uint8_t> writeZeros(size_t wordCount);

private:
    std::vector<uint8_t>& m_datagram;
    size_t m_start;
};
