#pragma once

#include "player/dmif/rtp/DL_PacketHandler.h"

/// Restores the sending order of a stream's RTP packets. They wait here, sorted by extended sequence number,
/// until the channel has them delivered; a missing one is waited for until the channel gives up on it.
class DL_RTPPacketQueue final : public DL_PacketHandler {
public:
    DL_RTPPacketQueue(uint32_t esId, uint32_t timeScale, DL_PacketHandler& sink)
        : m_esId(esId), m_timeScale(timeScale), m_sink(sink)
    {}
    DL_RTPPacketQueue(const DL_RTPPacketQueue&) = delete;
    DL_RTPPacketQueue& operator=(const DL_RTPPacketQueue&) = delete;
    ~DL_RTPPacketQueue() override { flush(); }

    void start(double start, double end, bool newPosition) override;
    void endOfStream() override { m_sink.endOfStream(); }
    /// Refuses a packet that comes too late or twice.
    bool handlePacket(DL_PacketPtr packet) override;
    void onTimer() override { m_sink.onTimer(); }
    void reset() override;

    /// Hands the next packet in sequence to the sink; false when it is missing. With `force`, a gap before a
    /// packet whose media time is at or before `timeLimit` is given up as lost (and logged, unless nothing
    /// was delivered since the flush).
    bool deliver(bool force, int64_t timeLimit);

    /// Delivers for as long as that succeeds.
    void deliverAll(bool force, int64_t timeLimit);

    [[nodiscard]] DL_TimeStampRange getMediaTimeRange() const;
    [[nodiscard]] bool isEmpty() const { return m_headRTPPacket == nullptr; }

    /// Drops every packet and waits for number 0.
    void flush();

private:
    uint32_t m_esId;
    uint32_t m_timeScale;
    DL_PacketHandler& m_sink;

    // Owned, and linked in ascending order through Next and Prev.
    DL_Packet* m_headRTPPacket = nullptr;
    DL_Packet* m_tailRTPPacket = nullptr;
    int64_t m_currentReadExtendedSequenceNumber = 0;
    bool m_hasDelivered = false; ///< Since the last flush.
};
