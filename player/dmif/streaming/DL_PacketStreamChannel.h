#pragma once

#include "general/os/OS_Mutex.h"
#include "lumisto/source.h"
#include "player/dmif/DL_Allocator.h"
#include "player/dmif/DL_Channel.h"
#include "player/dmif/rtp/DL_AccessUnitBuffer.h"
#include "player/dmif/rtp/DL_PayloadDepacketizer.h"
#include "player/dmif/streaming/DL_StreamFormat.h"

#include <memory>

/// The media stream of a DL_PacketStreamSession: it pulls the host's packets and makes access units of them.
///
/// Payloads stay in the host's memory. The source is called on the host's thread only, so a packet that the
/// decoding thread gives back goes home with the next pull.
class DL_PacketStreamChannel final : public DL_Channel, private DL_Allocator {
public:
    /// Reads the source's headers. Both arguments are borrowed.
    DL_PacketStreamChannel(DL_PacketSource& source, const DL_SystemClock& clock);
    ~DL_PacketStreamChannel() override;

    /// kInternalError for headers that describe no stream that can be played.
    OS_Status init();
    void setAttached(bool attached) { m_attached = attached; }
    void start(double start, double end, bool newPosition);
    void stop() { m_depacketizer->endOfStream(); }

    OS_Status nextAccessUnit(DL_Packet*& unit) override;
    void releaseAccessUnit(DL_Packet* unit) override { DL_Packet::releaseChain(unit); }
    OS_Status getBufferedTimeRange(DL_TimeRange& range) override;
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override;
    int64_t getMediaTimeAt(int64_t /*milliseconds*/) override { return m_source.getMediaTime(&m_source); }
    uint32_t getTimeScale() const override { return m_timeScale; }
    uint32_t getESID() const override { return m_esId; }
    double getDuration() const override { return m_durationTicks / m_timeScale; }
    bool isAttached() const override { return m_attached; }
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return m_format.decoderSpecificInfo; }
    OD_StreamType getStreamType() const override { return m_format.streamType; }
    uint32_t getVersionId() const override { return 0; }
    std::string getName() const override { return "packetStream"; }
    DL_ChannelStatistics getStatistics() override { return {.transportKind = DL_TransportKind::kUnicastUDP}; }

private:
    struct Record;

    // Of packet records, and nothing else.
    void* allocate(size_t size) override;
    void* reallocate(void* block, size_t size) override;
    void free(void* block) override;

    bool readPacket(uint32_t now);
    void returnPackets();

    DL_PacketSource& m_source;
    const DL_SystemClock& m_clock;
    uint32_t m_esId;
    uint32_t m_timeScale;
    double m_durationTicks;
    DL_StreamFormat m_format;
    bool m_attached = false;
    uint32_t m_packetCount = 0;

    OS_Mutex m_mutex;
    Record* m_released = nullptr; ///< Owned, and guarded by the mutex: their handles are still to go back.

    DL_AccessUnitBuffer m_units;
    std::unique_ptr<DL_PayloadDepacketizer> m_depacketizer;
};
