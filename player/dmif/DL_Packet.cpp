/*
 * Creates and frees reference-counted packets and measures chains of them. A packet remembers its
 * allocator, and when release() brings the count to zero, destroy() returns the data block and the
 * record there. wholeUnit() sets no allocator and only borrows its bytes, which must outlive the
 * unit.
 */
#include "player/dmif/DL_Packet.h"

#include "player/dmif/DL_Allocator.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

static_assert(std::is_trivially_destructible_v<DL_Packet>, "destroy() only frees the record");

DL_PacketPtr DL_Packet::create(DL_Allocator& allocator)
{
    void* record = allocator.allocate(sizeof(DL_Packet));
    if (!record)
        return nullptr;
    DL_Packet* packet = std::construct_at(static_cast<DL_Packet*>(record));
    // destroy() frees nothing unless this is set, so it has to happen before the packet can be
    // released.
    packet->Allocator = &allocator;
    packet->addRef();
    return DL_PacketPtr(packet);
}

DL_PacketPtr DL_Packet::create(DL_Allocator& allocator, std::span<const uint8_t> bytes)
{
    DL_PacketPtr packet = create(allocator);
    if (!packet)
        return nullptr;
    packet->Data = static_cast<uint8_t*>(allocator.allocate(bytes.size()));
    if (!packet->Data)
        return nullptr;
    std::ranges::copy(bytes, packet->Data);
    packet->Payload = packet->Data;
    packet->DataSize = packet->PayloadLength = static_cast<uint32_t>(bytes.size());
    return packet;
}

DL_Packet DL_Packet::wholeUnit(std::span<const uint8_t> bytes, int64_t dts, int64_t cts, uint32_t timeScale,
                               bool isRandomAccessPoint)
{
    DL_Packet unit;
    unit.Payload = bytes.data();
    unit.PayloadLength = unit.AULength = static_cast<uint32_t>(bytes.size());
    unit.MediaTime = unit.DTS = dts;
    unit.CTS = cts;
    unit.TimeScale = timeScale;
    unit.RandomAccessPoint = isRandomAccessPoint;
    unit.ExtendedSequenceNumber = unit.AUSequenceNumber = -1;
    return unit;
}

int32_t DL_Packet::release()
{
    // The count is kept in a local because the record may be gone once destroy() returns.
    const int32_t count = --RefCount;
    if (count == 0)
        destroy();
    return count;
}

void DL_Packet::destroy()
{
    if (DL_Allocator* allocator = Allocator) {
        // Data goes first, since the pointer to it lies in the record that the next call frees.
        allocator->free(Data);
        allocator->free(this);
    }
}

void DL_Packet::releaseChain(DL_Packet* chain)
{
    while (chain)
        std::exchange(chain, chain->Next)->release();
}

uint32_t DL_Packet::chainLength(const DL_Packet* chain)
{
    uint64_t bits = 0;
    for (; chain; chain = chain->Next) {
        // A sender can claim padding in a packet that has no payload.
        const uint64_t payloadBits = uint64_t{chain->PayloadLength} * 8;
        bits += payloadBits - std::min<uint64_t>(chain->PaddingBits, payloadBits);
    }
    // Rounding up happens once for the whole chain: two payloads of 10 bytes with 4 padding bits
    // each make 152 bits, so 19 bytes. A larger total than 32 bits can hold is capped.
    return static_cast<uint32_t>(std::min<uint64_t>((bits + 7) / 8, std::numeric_limits<uint32_t>::max()));
}
