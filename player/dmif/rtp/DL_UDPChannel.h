#pragma once

#include "player/dmif/net/DL_Datagram.h"
#include "player/dmif/net/DL_IODispatcher.h"
#include "player/dmif/net/DL_SocketHandle.h"
#include "player/dmif/rtp/DL_RTPTransport.h"

#include <memory>
#include <vector>

class DL_SDPMediaDescription;
class UT_Properties;

/// RTP over UDP, unicast or multicast, with RTCP in both directions on the next port.
///
/// A unicast stream listens on a pair of local ports from 6970 upwards, whatever its description says; a
/// multicast stream on the ports of its description. For testing it can drop and swap datagrams.
class DL_UDPChannel final : public DL_RTPTransport, private DL_IOEventHandler, private DL_TimerHandler {
public:
    DL_UDPChannel();
    /// Needs the dispatcher's lock, like every other call, and the depacketizer still alive.
    ~DL_UDPChannel() override;

    /// Opens the sockets; no other call is valid before it has succeeded. The depacketizer and the dispatcher
    /// are borrowed; the description and the properties (which may be null) are only read here.
    /// Before Preinit: whether the sender was told the ports beforehand, so that no others will do.
    void setPortsAreFixed(bool fixed) { m_portsAreFixed = fixed; }

    OS_Status Preinit(DL_RTPDepacketizer* depacketizer, DL_IODispatcher* dispatcher,
                      const DL_SDPMediaDescription* description, const UT_Properties* properties);

    [[nodiscard]] std::string_view getControlURL() const override { return m_control; }
    [[nodiscard]] bool isMulticast() const override { return m_multicast; }
    [[nodiscard]] std::string_view getTransportName() const override { return "RTP/AVP"; }
    [[nodiscard]] bool isReliable() const override;
    void setRetransmit(bool retransmit) override;
    [[nodiscard]] DL_PortPair getClientPorts() const override { return m_localPorts; }
    void setInterleavedChannels(DL_PortPair /*channels*/) override {}
    [[nodiscard]] DL_RTPDepacketizer& getDepacketizer() const override { return *m_depacketizer; }
    [[nodiscard]] bool needsSource() const override;
    OS_Status setServer(std::string_view address, DL_PortPair ports) override;
    OS_Status start(const DL_PlayInfo& play) override;
    void tick() override;
    void stop() override;
    [[nodiscard]] bool isStarted() const override { return m_started; }
    [[nodiscard]] std::string getDescription() const override;
    void getStatistics(DL_ChannelStatistics& statistics) const override;

private:
    void handleIOEvent(DL_IOHandle& handle, OS_Status status) override;
    std::optional<float> onTimer(uint32_t now) override;

    void checkTTL();
    OS_Status openSockets();
    void sizeReceiveBuffer() const;
    OS_Status openSocket(uint32_t serverPort, uint32_t localPort,
                         std::unique_ptr<DL_SocketHandle>& socket) const;
    [[nodiscard]] std::string_view chooseDestination(std::string_view source) const;
    void stopListening();

    [[nodiscard]] bool readRTP();
    void deliverRTP(DL_Datagram datagram);
    void readRTCP();
    float sendReceiverReport(bool immediate);
    void sendBye(bool forced);
    OS_Status sendRTCP(std::span<const uint8_t> bytes);

    DL_RTPDepacketizer* m_depacketizer = nullptr;
    DL_IODispatcher* m_dispatcher = nullptr;

    // From the description and the properties.
    uint32_t m_esId = 0;
    std::string m_control;
    std::string m_connectionAddress;
    uint32_t m_describedTTL = 0;
    std::string m_proxyHost; ///< Empty without an RTSP proxy.

    bool m_multicast = false;
    bool m_portsAreFixed = false;
    uint16_t m_ttlValue = 0;
    DL_PortPair m_localPorts;
    DL_PortPair m_serverPorts;
    std::unique_ptr<DL_SocketHandle> m_rtpSocket;
    std::unique_ptr<DL_SocketHandle> m_rtcpSocket;

    /// Holds a byte more than any datagram, on the I/O thread.
    std::vector<uint8_t> m_readBuffer;
    bool m_started = false;
    uint32_t m_datagramsReceived = 0;
    uint64_t m_bytesReceived = 0;

    double m_dropPercentage;
    double m_reorderPercentage;
    DL_Datagram m_heldDatagram;
};
