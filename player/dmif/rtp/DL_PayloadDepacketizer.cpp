/*
 * Assembles packets into a pending chain and passes finished units to the sink with their length
 * and counters filled in. A unit is started with beginUnit, grown with appendToPending and handed
 * on through emit, while copyUnit serves packets that carry several units. Both start and reset
 * clear this state before the sink is told.
 */
#include "player/dmif/rtp/DL_PayloadDepacketizer.h"

#include "player/dmif/DL_Allocator.h"

#include <utility>

namespace {

DL_MallocAllocator g_copyAllocator;

} // namespace

void DL_PayloadDepacketizer::start(double start, double end, bool newPosition)
{
    resetState();
    m_sink.start(start, end, newPosition);
}

void DL_PayloadDepacketizer::reset()
{
    resetState();
    m_sink.reset();
}

void DL_PayloadDepacketizer::getStatistics(DL_ChannelStatistics& statistics) const
{
    statistics.accessUnitBytes = static_cast<int64_t>(m_unitBytes);
    statistics.accessUnitsReceived = static_cast<int32_t>(m_unitsDelivered);
    statistics.accessUnitsCorrupted = static_cast<int32_t>(m_unitsCorrupted);
}

void DL_PayloadDepacketizer::resetState()
{
    m_pending.reset();
    m_lastSequenceNumber = -1;
    m_unitBytes = 0;
    m_unitsDelivered = 0;
    m_unitsCorrupted = 0;
}

void DL_PayloadDepacketizer::appendToPending(DL_PacketPtr packet)
{
    // The old tail is stale once the pending unit has been taken, so it is used only while
    // m_pending is set.
    DL_Packet* previous = std::exchange(m_pendingTail, packet.get());
    if (m_pending) {
        packet->Prev = previous;
        previous->Next = packet.release();
    } else {
        m_pending = std::move(packet);
    }
}

void DL_PayloadDepacketizer::emit(DL_PacketPtr unit)
{
    if (!unit)
        return;
    // A damaged unit has the length of what arrived, which a decoder that conceals damage can still use.
    unit->AULength = DL_Packet::chainLength(unit.get());
    // Corrupted units still reach the sink, but their bytes stay out of m_unitBytes.
    if (unit->Corrupted) {
        ++m_unitsCorrupted;
    } else {
        ++m_unitsDelivered;
        m_unitBytes += unit->AULength;
    }
    m_sink.handlePacket(std::move(unit));
}

void DL_PayloadDepacketizer::beginUnit(DL_Packet& packet, uint32_t timeScale, bool isRandomAccessPoint) const
{
    // Needs m_lastSequenceNumber from before this packet: after 41, packet 42 continues and 43
    // marks a gap. While a unit is pending, no gap is marked here.
    packet.Discontinuity = !m_pending && !followsLastPacket(packet);
    packet.RandomAccessPoint = isRandomAccessPoint;
    packet.AUSequenceNumber = -1;
    packet.DTS = packet.CTS = packet.MediaTime;
    packet.TimeScale = timeScale;
}

DL_PacketPtr DL_PayloadDepacketizer::copyUnit(DL_Packet& packet, std::span<const uint8_t> bytes)
{
    DL_PacketPtr unit = DL_Packet::create(g_copyAllocator, bytes);
    // Returning before the exchange below leaves the discontinuity on the packet, for a later copy
    // to carry.
    if (!unit)
        return nullptr;
    unit->ExtendedSequenceNumber = packet.ExtendedSequenceNumber;
    unit->Marker = packet.Marker;
    unit->RTPTime = packet.RTPTime;
    unit->ArrivalTime = packet.ArrivalTime;
    unit->Discontinuity = std::exchange(packet.Discontinuity, false);
    unit->RandomAccessPoint = packet.RandomAccessPoint;
    unit->AUSequenceNumber = packet.AUSequenceNumber;
    unit->DTS = packet.DTS;
    unit->MediaTime = unit->CTS = packet.CTS;
    unit->TimeScale = packet.TimeScale;
    return unit;
}
