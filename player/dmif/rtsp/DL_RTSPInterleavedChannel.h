#pragma once

#include "player/dmif/rtp/DL_RTPTransport.h"
#include "player/dmif/rtsp/DL_RTSPReader.h"

class DL_RTSPSession;
class DL_SDPMediaDescription;

/// RTP inside the RTSP connection: "$" frames on an even channel carry RTP, those on an odd one RTCP. Nothing
/// is sent back. The owner stops it before destroying it, as the session's Teardown does.
class DL_RTSPInterleavedChannel final : public DL_RTPTransport, private DL_InterleavedReceiver {
public:
    /// The depacketizer and the session are borrowed; the description is only read here.
    DL_RTSPInterleavedChannel(DL_RTPDepacketizer& depacketizer, const DL_RTSPSession& session,
                              const DL_SDPMediaDescription& description);

    [[nodiscard]] std::string_view getControlURL() const override { return m_control; }
    [[nodiscard]] bool isMulticast() const override { return false; }
    [[nodiscard]] std::string_view getTransportName() const override { return "RTP/AVP/TCP"; }
    [[nodiscard]] bool isReliable() const override { return false; }
    void setRetransmit(bool /*retransmit*/) override {}
    [[nodiscard]] DL_PortPair getClientPorts() const override { return {}; }
    void setInterleavedChannels(DL_PortPair channels) override;
    [[nodiscard]] DL_RTPDepacketizer& getDepacketizer() const override { return m_depacketizer; }
    [[nodiscard]] bool needsSource() const override { return false; }
    OS_Status setServer(std::string_view address, DL_PortPair ports) override;
    OS_Status start(const DL_PlayInfo& play) override;
    void tick() override;
    void stop() override;
    [[nodiscard]] bool isStarted() const override { return m_started; }
    [[nodiscard]] std::string getDescription() const override;
    void getStatistics(DL_ChannelStatistics& statistics) const override;

private:
    [[nodiscard]] DL_Allocator& getAllocator(uint32_t id) override;
    void onFrame(uint32_t id, DL_Datagram frame) override;

    OS_Status registerChannels();
    void unregisterChannels();

    DL_RTPDepacketizer& m_depacketizer;
    const DL_RTSPSession& m_session;
    std::string m_control;
    uint32_t m_idA = 0;
    uint32_t m_idB = 0;
    bool m_started = false;
    uint32_t m_packets = 0;
    uint64_t m_bytes = 0;
};
