#pragma once

#include <cstdint>
#include <memory>
#include <span>

class DL_Allocator;
struct DL_Packet;

struct DL_PacketChainReleaser {
    void operator()(DL_Packet* chain) const;
};

/// Holds one reference to a packet and to each packet that follows it along `Next`.
using DL_PacketPtr = std::unique_ptr<DL_Packet, DL_PacketChainReleaser>;

/// The record in which media data travels, from a received datagram to a complete access unit.
///
/// An access unit is a chain of packets linked by `Next`, whose head carries the unit's fields. A packet
/// remembers its allocator, so whoever drops the last reference gives the record and its data back. The count
/// is not atomic: a packet belongs to one thread at a time.
struct DL_Packet {
    DL_Packet* Next = nullptr; ///< In the chain, or in a reorder queue.
    DL_Packet* Prev = nullptr;
    DL_Allocator* Allocator = nullptr; ///< Owns the record and `Data`; without one the packet is never freed.
    uint8_t* Data = nullptr;
    const uint8_t* Payload = nullptr; ///< Moves forward as headers are consumed.
    uint32_t DataSize = 0;
    uint32_t PayloadLength = 0;
    int32_t RefCount = 0;

    int32_t ExtendedSequenceNumber = 0; ///< The RTP sequence number, extended with its wrap count.
    uint32_t RTPTime = 0;               ///< Counted from the stream's first RTP time stamp.
    uint32_t ArrivalTime = 0;           ///< Milliseconds of the session's clock.
    int64_t MediaTime = 0;
    int64_t OCR = 0;          ///< An SL packet's object clock reference, -1 when it has none.
    uint16_t PaddingBits = 0; ///< Bits at the end of the payload that are not data.
    bool Marker = false;      ///< The last packet of its access unit.

    // The access unit that this packet heads.
    bool Corrupted = false;     ///< A fragment was lost.
    bool Discontinuity = false; ///< Data was lost or dropped before this unit.
    bool Duplicate = false;     ///< Repeats the sequence number of the previous unit.
    bool RandomAccessPoint = false;
    uint16_t DegradationPriority = 0;
    int32_t AUSequenceNumber = 0; ///< -1 when the stream carries none.
    uint32_t AULength = 0;        ///< Bytes in the whole chain; 0 until the unit is complete.
    uint32_t InstantBitrate = 0;
    uint32_t TimeScale = 0; ///< Ticks per second of `DTS`, `CTS` and `MediaTime`.
    int64_t DTS = 0;
    int64_t CTS = 0;
    DL_Packet* NextAU = nullptr; ///< In an access-unit buffer.
    DL_Packet* PrevAU = nullptr;

    /// A blank record from the allocator, holding one reference; null when there is no room.
    [[nodiscard]] static DL_PacketPtr create(DL_Allocator& allocator);
    /// The same, with a copy of `bytes` as its data block and payload.
    [[nodiscard]] static DL_PacketPtr create(DL_Allocator& allocator, std::span<const uint8_t> bytes);

    /// A whole access unit over borrowed bytes, for a channel that keeps the record itself.
    [[nodiscard]] static DL_Packet wholeUnit(std::span<const uint8_t> bytes, int64_t dts, int64_t cts,
                                             uint32_t timeScale, bool isRandomAccessPoint);

    [[nodiscard]] std::span<const uint8_t> payload() const { return {Payload, PayloadLength}; }

    void clearRefs() { RefCount = 0; }
    void addRef() { ++RefCount; }
    /// Returns the new count, and destroys the packet when that is 0.
    int32_t release();
    /// Gives the data and the record back, whatever the count.
    void destroy();

    /// Releases every packet of a chain, which may be null.
    static void releaseChain(DL_Packet* chain);
    /// The bytes that a chain's payloads fill when they are joined without their padding bits.
    [[nodiscard]] static uint32_t chainLength(const DL_Packet* chain);
};

inline void DL_PacketChainReleaser::operator()(DL_Packet* chain) const
{
    DL_Packet::releaseChain(chain);
}
