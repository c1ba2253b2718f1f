#pragma once

#include "player/dmif/DL_ChannelStatistics.h"
#include "player/dmif/rtp/DL_PacketHandler.h"

#include <span>

struct UT_SLConfig;
using OD_SLConfigDescriptor = UT_SLConfig;

/// Turns the packets of one RTP payload format, given in sequence, into access units. This base keeps the
/// unit that is being assembled and counts what goes to the sink.
class DL_PayloadDepacketizer : public DL_PacketHandler {
public:
    void start(double start, double end, bool newPosition) final;
    void endOfStream() final { m_sink.endOfStream(); }
    void onTimer() final { m_sink.onTimer(); }
    void reset() final;

    /// The layout of the SL packet headers, which is copied; null for none. Only some formats need it.
    virtual void setSLConfig(const OD_SLConfigDescriptor* /*config*/) {}

    /// The stream's decoder configuration. Only some formats need it.
    virtual void setDecoderSpecificInfo(std::span<const uint8_t> /*info*/) {}

    /// Fills in the access-unit counters and, where the format has them, those of the SL packets.
    virtual void getStatistics(DL_ChannelStatistics& statistics) const;

    /// Hands on what is kept back for a successor that has not come by the media time at which it is due:
    /// it would be too late to change anything now. Only some formats keep anything back.
    virtual void releaseDue(int64_t /*mediaTime*/) {}

    /// Whether something that was received is still kept back.
    [[nodiscard]] virtual bool isHolding() const { return false; }

protected:
    DL_PayloadDepacketizer(uint32_t esId, DL_PacketHandler& sink) : m_esId(esId), m_sink(sink) {}

    /// Forgets everything that was learnt from packets.
    virtual void resetState();

    /// The head of the unit that is being assembled, or null.
    [[nodiscard]] DL_Packet* pending() const { return m_pending.get(); }
    void appendToPending(DL_PacketPtr packet);
    [[nodiscard]] DL_PacketPtr takePending() { return std::move(m_pending); }

    /// Counts a unit, if there is one, and hands it to the sink.
    void emit(DL_PacketPtr unit);
    [[nodiscard]] uint32_t getUnitsDelivered() const { return m_unitsDelivered; }

    [[nodiscard]] bool followsLastPacket(const DL_Packet& packet) const
    {
        return packet.ExtendedSequenceNumber == int64_t{m_lastSequenceNumber} + 1;
    }

    /// Makes a packet the head of a unit whose time stamps are the packet's media time.
    void beginUnit(DL_Packet& packet, uint32_t timeScale, bool isRandomAccessPoint) const;

    /// A unit of its own, on the heap, for some `bytes` of a packet that holds several; null without memory.
    /// A discontinuity moves from the packet to the copy.
    [[nodiscard]] static DL_PacketPtr copyUnit(DL_Packet& packet, std::span<const uint8_t> bytes);

    const uint32_t m_esId;
    int32_t m_lastSequenceNumber = -1; ///< Of the last packet that was accepted.

private:
    DL_PacketHandler& m_sink;
    DL_PacketPtr m_pending;
    DL_Packet* m_pendingTail = nullptr;

    uint64_t m_unitBytes = 0;
    uint32_t m_unitsDelivered = 0;
    uint32_t m_unitsCorrupted = 0;
};
