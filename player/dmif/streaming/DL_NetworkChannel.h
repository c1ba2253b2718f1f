#pragma once

#include "player/dmif/DL_BufferAllocator.h"
#include "player/dmif/streaming/DL_NetChannel.h"
#include "player/dmif/streaming/DL_StreamFormat.h"

#include <atomic>
#include <memory>

class DL_IODispatcher;
class DL_NetSession;
class DL_OCRFreezer;
class DL_PacketHandler;
class DL_PayloadDepacketizer;
class DL_RTPTimeMapper;
class DL_SDPMediaDescription;
class DL_SystemClock;
class UT_Properties;
struct DL_SDPRtpMap;

/// One RTP stream of a network session. It builds the receive chain for the stream's payload format; the I/O
/// thread fills that and the media layer empties it, both under the dispatcher's lock.
class DL_NetworkChannel final : public DL_NetChannel, private DL_AllocatorListener {
public:
    /// What the channels of a session share. All of it outlives them.
    struct Context {
        const DL_SystemClock& clock;
        DL_IODispatcher& dispatcher;
        DL_NetSession& netSession;
        DL_OCRFreezer& freezer;
        const UT_Properties& properties;
    };

    /// The description is read here, by Setup and by Attach, and by nothing else.
    DL_NetworkChannel(const Context& context, const DL_SDPMediaDescription& media);
    ~DL_NetworkChannel() override;

    OS_Status nextAccessUnit(DL_Packet*& unit) override;
    OS_Status getBufferedTimeRange(DL_TimeRange& range) override;
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override;
    /// Follows the session's clock, not the argument, and lags the arrivals by the buffer time.
    int64_t getMediaTimeAt(int64_t milliseconds) override;
    uint32_t getTimeScale() const override { return m_clockRate; }
    uint32_t getESID() const override { return m_esId; }
    double getDuration() const override { return m_duration; }
    bool isAttached() const override { return m_attached; }
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return m_format.decoderSpecificInfo; }
    OD_StreamType getStreamType() const override { return m_format.streamType; }
    uint32_t getVersionId() const override { return m_versionId; }
    std::string getName() const override;
    /// Visits every buffered packet.
    DL_ChannelStatistics getStatistics() override;

    bool IsSetup() const override { return m_chain != nullptr; }
    OS_Status Setup() override;
    DL_RTPTransport* GetTransport() const override;
    OS_Status Attach(const DL_ChannelSetup& setup) override;
    void Detach() override;
    void Shutdown() override;
    DL_StreamProgress GetProgress() const override;

private:
    struct Chain;

    bool onOutOfMemory() override;

    [[nodiscard]] std::unique_ptr<DL_PayloadDepacketizer> makeDepacketizer(const DL_RTPTimeMapper& ocrClock,
                                                                           DL_PacketHandler& sink) const;
    [[nodiscard]] DL_TransportKind chooseTransport() const;
    OS_Status makeTransport(Chain& chain) const;
    [[nodiscard]] size_t getBufferSize(const DL_ChannelSetup& setup) const;
    [[nodiscard]] int64_t toMediaTime(uint32_t now) const;
    void dumpUnit(const DL_Packet& unit, int64_t mediaTime) const;

    Context m_context;
    const DL_SDPMediaDescription& m_media;
    const DL_SDPRtpMap* m_payloadMap;
    uint32_t m_esId;
    double m_duration;
    uint32_t m_versionId;
    uint32_t m_clockRate = 0;
    DL_StreamFormat m_format;
    const char* m_dumpPath;

    std::unique_ptr<Chain> m_chain;
    std::atomic<bool> m_attached = false;
    bool m_isDiscrete = false; ///< Known only when the channel is attached before it is set up.
    bool m_wasAttached = false;
    float m_bufferTime = 0.0f;
};
