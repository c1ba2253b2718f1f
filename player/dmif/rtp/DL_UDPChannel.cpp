/*
 * Carries one stream's RTP and RTCP over a pair of UDP sockets. Preinit copies what it needs from
 * the description and opens the pair, setServer connects it to a destination, and start registers
 * the channel for readable data and a timer. RTP is read into one reused buffer, then moved to the
 * depacketizer in memory from its allocator, while RTCP is handled straight from the buffer.
 * Receiver reports leave through the RTCP socket, either on the timer or at once when the
 * depacketizer's verdict on a packet asks for it.
 */
#include "player/dmif/rtp/DL_UDPChannel.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Properties.h"
#include "general/util/UT_Text.h"
#include "lumisto/status_messages.h"
#include "player/dmif/net/DL_SDPMediaDescription.h"
#include "player/dmif/net/DL_SDPParser.h"
#include "player/dmif/rtp/DL_RTPDepacketizer.h"

#include <atomic>
#include <tuple>
#include <utility>

namespace {

/// The largest payload of a UDP datagram over IPv4 (RFC 768 and RFC 791: 65535 less the two headers). Senders
/// choose their packet size, and many go well past the Ethernet frame.
constexpr size_t kLargestDatagram = 65507;

/// Every pair is handed out once before any is tried again, so late packets of a closed stream find nobody.
DL_PortPair takeLocalPorts()
{
    constexpr uint32_t kFirstPort = 6970;
    constexpr uint32_t kPairCount = (UINT16_MAX + 1 - kFirstPort) / 2;
    static std::atomic<uint32_t> pairsTaken;

    // RTP gets the even port and RTCP the odd one above it. The range holds 29283 pairs, of which
    // the last is 65534 and 65535; after that the count starts again at 6970.
    const uint32_t port = kFirstPort + 2 * (pairsTaken++ % kPairCount);
    return {port, port + 1};
}

bool happens(double percentage)
{
    // Without the first test, a random value of exactly 0 would count as a hit at 0 percent.
    return percentage > 0.0 && OS_random() * 100.0 <= percentage;
}

std::string formatAddress(uint32_t address)
{
    // The highest byte is printed first, so the address must be in host byte order.
    return UT_format("%u.%u.%u.%u", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF, address & 0xFF);
}

} // namespace

// The spare byte in the buffer lets readRTP tell a datagram that is too long from one that just
// fits. The percentages for testing are read once, so a later change of the configuration does not
// reach this channel.
DL_UDPChannel::DL_UDPChannel()
    : m_readBuffer(kLargestDatagram + 1),
      m_dropPercentage(OS_getConfigDouble("network.dropPacketPercentage", 0.0)),
      m_reorderPercentage(OS_getConfigDouble("network.reorderPacketPercentage", 0.0))
{}

DL_UDPChannel::~DL_UDPChannel()
{
    // Without a dispatcher Preinit never got as far as opening sockets, and there is nothing to
    // undo.
    if (!m_dispatcher)
        return;
    // The bye has to go out before its socket is closed. The socket is null when openSockets gave
    // up.
    if (m_multicast && m_rtcpSocket)
        sendBye(true);
    m_dispatcher->closeHandle(std::move(m_rtpSocket));
    m_dispatcher->closeHandle(std::move(m_rtcpSocket));
    m_dispatcher->cancel(*this);
}

OS_Status DL_UDPChannel::Preinit(DL_RTPDepacketizer* depacketizer, DL_IODispatcher* dispatcher,
                                 const DL_SDPMediaDescription* description, const UT_Properties* properties)
{
    if (!depacketizer || !dispatcher || !description) {
        OS_LOG_WARNING("UDPChannel::Preinit",
                       "Can't init the Channel : [rtpDepcketizer = %d], [dispatcher = %d], mediaDescr = %d].",
                       depacketizer != nullptr, dispatcher != nullptr, description != nullptr);
        return kInternalError;
    }
    m_depacketizer = depacketizer;
    m_dispatcher = dispatcher;
    m_esId = description->getESID();
    m_control = description->getControl();
    m_connectionAddress = description->getConnectionAddress();
    m_describedTTL = description->getTTL();
    m_multicast = OS_isMulticastAddress(m_connectionAddress);
    // With port 0 in the description the server's ports stay unset until setServer supplies them.
    if (const uint32_t port = description->getPort(); port != 0)
        m_serverPorts = {port, port + 1};
    if (properties && properties->getBoolean("network.rtspProxy.enabled", false))
        m_proxyHost = properties->getString("network.rtspProxy.host", "");

    // Must come before the sockets are opened, since openSocket applies the TTL that is chosen
    // here.
    checkTTL();
    return openSockets();
}

void DL_UDPChannel::checkTTL()
{
    // Stays in force unless a multicast description gives a value from 1 to 255: a TTL of 300 is
    // reported and 1 is used.
    m_ttlValue = 1;
    if (!m_multicast) {
        if (m_describedTTL != 0) {
            OS_LOG_WARNING("",
                           "Specified Connection Addr : %s is a Unicast one whereas specified TTL is not "
                           "null (ttl = %d)",
                           m_connectionAddress.c_str(), m_describedTTL);
        }
    } else if (m_describedTTL == 0) {
        OS_LOG_WARNING("", "Specified Connection Addr : %s is a Multicast one whereas specified TTL is 0",
                       m_connectionAddress.c_str());
    } else if (m_describedTTL > UINT8_MAX) {
        OS_LOG_WARNING("UDPChannel", "TTL value for multicast server address has wrong value.");
    } else {
        m_ttlValue = static_cast<uint16_t>(m_describedTTL);
    }
}

OS_Status DL_UDPChannel::openSockets()
{
    constexpr int kMaxAttempts = 127;

    OS_Status status = kInternalError;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        m_localPorts = takeLocalPorts();
        status = openSocket(m_serverPorts.rtp, m_localPorts.rtp, m_rtpSocket);
        // Remembers which of the two failed: once RTP is open, a bad status can only come from
        // RTCP.
        const bool isRTCP = status == kOk;
        if (isRTCP)
            status = openSocket(m_serverPorts.rtcp, m_localPorts.rtcp, m_rtcpSocket);
        if (status == kOk) {
            sizeReceiveBuffer();
            return kOk;
        }
        // Both are given up even if only RTCP failed, because the ports have to be neighbours and
        // the next attempt takes a new pair.
        m_dispatcher->closeHandle(std::move(m_rtpSocket));
        m_dispatcher->closeHandle(std::move(m_rtcpSocket));

        // Elsewhere, nothing would ever arrive. The status reaches the host, which reports it.
        if (m_portsAreFixed) {
            // A multicast stream listens on the ports of its description, so these are the ones to
            // name in the warning.
            const DL_PortPair& bound = m_multicast ? m_serverPorts : m_localPorts;
            OS_LOG_WARNING("UDPChannel", "Cannot receive ES %d on port %u: %s", m_esId,
                           isRTCP ? bound.rtcp : bound.rtp, OS_getErrorString(status));
            return status;
        }
    }
    return kInternalError;
}

void DL_UDPChannel::sizeReceiveBuffer() const
{
    // A key frame comes as a burst of datagrams, which wait in the kernel while this thread is busy. The
    // stream's memory takes up to 4 MiB before the media layer sizes it, and as much must fit in the kernel,
    // where a full datagram costs some 1.65 times its payload; Linux doubles the size asked to cover that.
    // With 82,000 bytes asked it kept 71 datagrams of 1400 bytes, fewer than its default of 92, and a
    // picture of 300 kB lost most of its packets whenever the player was slow to read them.
    constexpr int kReceiveBufferSize = 4 * 1024 * 1024;

    if (m_rtpSocket->setReceiveBufferSize(kReceiveBufferSize) != kOk) {
        OS_LOG_WARNING("", "Failed to set RTP receive buffer size");
        return;
    }
    // Linux grants less than was asked without reporting an error, so the size is read back.
    if (int given = 0;
        OS_socketGetReceiveBufferSize(m_rtpSocket->getSocket(), given) == kOk && given < kReceiveBufferSize) {
        OS_LOG_WARNING("data.rtp", "UDP es=%d RTP receive buffer is %d bytes, not %d (net.core.rmem_max)",
                       m_esId, given, kReceiveBufferSize);
    }
}

OS_Status DL_UDPChannel::openSocket(uint32_t serverPort, uint32_t localPort,
                                    std::unique_ptr<DL_SocketHandle>& socket) const
{
    socket = std::make_unique<DL_SocketHandle>(*m_dispatcher, OS_SocketKind::kDatagram, serverPort,
                                               static_cast<uint16_t>(localPort));
    if (m_multicast)
        OS_TRY(socket->setMulticastTTL(m_ttlValue));
    return socket->open();
}

bool DL_UDPChannel::isReliable() const
{
    // The setting for a single stream overrides the general one: with "network.reliable" false and
    // "network.reliable.3" true, stream 3 is reliable and the others are not. A multicast stream
    // never is, whatever is configured.
    const char* general = OS_getConfig("network.reliable", "true");
    return !m_multicast
           && OS_equalsIgnoreCase(OS_getConfig(UT_format("network.reliable.%d", m_esId), general), "true");
}

void DL_UDPChannel::setRetransmit(bool retransmit)
{
    m_depacketizer->setNoRTCPSync(retransmit);
    m_depacketizer->setAckMode(retransmit);
}

bool DL_UDPChannel::needsSource() const
{
    // A null address in the description names no sender, so the destination has to come through
    // setServer.
    return DL_SDPConnection::isNullAddress(m_connectionAddress);
}

OS_Status DL_UDPChannel::setServer(std::string_view address, DL_PortPair ports)
{
    // Unless both ports are given, those known from before are kept, so RTP and RTCP never come
    // from different sources.
    if (ports.rtp != 0 && ports.rtcp != 0)
        m_serverPorts = ports;
    // This is a view of the caller's address or of a member, so it must not be kept beyond the
    // call.
    const std::string_view destination = chooseDestination(address);
    OS_TRY(m_rtpSocket->connect(destination, m_serverPorts.rtp));
    return m_rtcpSocket->connect(destination, m_serverPorts.rtcp);
}

std::string_view DL_UDPChannel::chooseDestination(std::string_view source) const
{
    // The source of a multicast stream is usually the sender, which is not a group to join.
    if (m_multicast)
        return OS_isMulticastAddress(std::string(source)) ? source : m_connectionAddress;
    // For unicast the proxy takes precedence over the source, and the source over the address in
    // the description.
    if (!m_proxyHost.empty())
        return m_proxyHost;
    return source.empty() ? m_connectionAddress : source;
}

OS_Status DL_UDPChannel::start(const DL_PlayInfo& play)
{
    for (DL_SocketHandle* socket : {m_rtpSocket.get(), m_rtcpSocket.get()}) {
        // If the second socket fails, the handler already set on the first is removed again. The
        // depacketizer has not been activated by then, so it needs no undoing.
        if (const OS_Status status = socket->setIOHandler(DL_IOHandle::READ, this); status != kOk) {
            stopListening();
            return status;
        }
    }
    // The delay of 0 makes the first receiver report due at once; later delays come from the
    // reports themselves. A timer that is still scheduled is left as it is.
    if (!m_dispatcher->isScheduled(*this))
        m_dispatcher->schedule(0.0f, *this);
    m_depacketizer->activate(play);
    m_started = true;
    m_datagramsReceived = 0;
    m_bytesReceived = 0;
    return kOk;
}

void DL_UDPChannel::tick()
{
    m_depacketizer->onRTCPTimer();
}

void DL_UDPChannel::stop()
{
    stopListening();
    m_depacketizer->deactivate();
    m_started = false;
}

void DL_UDPChannel::stopListening()
{
    m_rtpSocket->clearIOHandler(DL_IOHandle::READ);
    m_rtcpSocket->clearIOHandler(DL_IOHandle::READ);
    m_dispatcher->cancel(*this);
    // A datagram held back for swapping would otherwise turn up among the packets of the next
    // start.
    m_heldDatagram = {};
}

std::string DL_UDPChannel::getDescription() const
{
    uint32_t address = 0;
    const bool isBound = OS_socketGetLocalAddress(m_rtpSocket->getSocket(), address) == kOk;
    // The remote address is cut to 16 characters, enough for any dotted IPv4 address but not for a
    // long host name. The local one stays empty if the socket cannot tell it.
    std::string text = UT_format(
        "lcl=%s:%d-%d,rmt=%.16s:%d-%d", isBound ? formatAddress(address).c_str() : "", m_localPorts.rtp,
        m_localPorts.rtcp, m_connectionAddress.c_str(), m_serverPorts.rtp, m_serverPorts.rtcp);
    if (m_describedTTL != 0)
        text += UT_format("/%d", m_describedTTL);
    return text;
}

void DL_UDPChannel::getStatistics(DL_ChannelStatistics& statistics) const
{
    statistics.transportBytes = static_cast<int64_t>(m_bytesReceived);
    statistics.transportPackets = static_cast<int32_t>(m_datagramsReceived);
}

void DL_UDPChannel::handleIOEvent(DL_IOHandle& handle, OS_Status /*status*/)
{
    // So that other sockets and the timers keep their turn.
    constexpr int kMaxDatagramsPerEvent = 16;

    if (&handle == m_rtpSocket.get()) {
        for (int i = 0; i < kMaxDatagramsPerEvent && readRTP(); ++i) {
        }
    } else if (OS_ASSERT(&handle == m_rtcpSocket.get())) {
        readRTCP();
    }
}

std::optional<float> DL_UDPChannel::onTimer(uint32_t /*now*/)
{
    // Returns the interval the report came with, so each report sets the delay to the next one.
    return sendReceiverReport(false);
}

/// True when there may be more to read.
bool DL_UDPChannel::readRTP()
{
    constexpr size_t kIPAndUDPHeaderSize = 28;

    // Nothing is taken from the allocator until there is something to keep: making room drops access units.
    const std::span<uint8_t> buffer = m_readBuffer;
    size_t size = 0;
    const OS_Status status = m_rtpSocket->read(buffer, size);
    if (status == kSocketMessageTooLong || size > kLargestDatagram) {
        OS_LOG_WARNING("data.rtp",
                       "UDP es=%d Failed to read RTP packet: packet was longer than expected (> %zu bytes)",
                       m_esId, kLargestDatagram);
        return false;
    }
    if (status != kOk) {
        OS_LOG_WARNING("data.rtp", "UDP es=%d Failed to read RTP packet (%d)", m_esId, status);
        return false;
    }
    // A datagram dropped for testing has already left the socket and does not enter the
    // statistics.
    if (size == 0 || happens(m_dropPercentage))
        return false;

    DL_Datagram datagram(m_depacketizer->getRTPAllocator(), buffer.first(size));
    if (!datagram) {
        OS_LOG_WARNING("data.rtp", "UDP es=%d Failed to allocate RTP packet, discarding packet", m_esId);
        // The datagram is lost but already read, so the loop can go on to the next one.
        return true;
    }
    ++m_datagramsReceived;
    // Counts what the network carried: a payload of 1400 bytes adds 1428.
    m_bytesReceived += size + kIPAndUDPHeaderSize;

    // At most one datagram is held at a time. If the first of two is held, the second is delivered
    // before it, which swaps them.
    if (!m_heldDatagram && happens(m_reorderPercentage)) {
        m_heldDatagram = std::move(datagram);
        return false;
    }
    deliverRTP(std::move(datagram));
    // The member is emptied before the delivery, so the next datagram may be held in its turn.
    if (m_heldDatagram)
        deliverRTP(std::exchange(m_heldDatagram, {}));
    return true;
}

void DL_UDPChannel::deliverRTP(DL_Datagram datagram)
{
    // The datagram now belongs to the depacketizer; only its verdict is used from here on.
    const DL_RTPDepacketizer::Verdict verdict = m_depacketizer->handleRTP(std::move(datagram));
    if (verdict == DL_RTPDepacketizer::Verdict::kRefused)
        OS_LOG_WARNING("data.rtp", "UDP es=%d Failed to handle RTP packet", m_esId);
    else if (verdict == DL_RTPDepacketizer::Verdict::kAcceptedReportNow)
        sendReceiverReport(true);
}

void DL_UDPChannel::readRTCP()
{
    // The same buffer serves RTP, so the depacketizer sees these bytes only until the next read on
    // either socket.
    const std::span<uint8_t> buffer = m_readBuffer;
    size_t size = 0;
    if (const OS_Status status = m_rtcpSocket->read(buffer, size); status != kOk)
        OS_LOG_WARNING("data.rtcp", "UDP es=%d Failed to read RTCP packet: %d", m_esId, status);
    else if (size != 0 && !m_depacketizer->handleRTCP(buffer.first(size), m_rtcpSocket->getLastArrival()))
        OS_LOG_WARNING("data.rtcp", "UDP es=%d Failed to handle RTCP packet", m_esId);
}

/// Returns the seconds until the next attempt.
float DL_UDPChannel::sendReceiverReport(bool immediate)
{
    // An immediate report leaves the timer alone, as deliverRTP ignores the interval; only onTimer
    // passes it on.
    const DL_RTCPReport report = m_depacketizer->buildReceiverReport(immediate);
    if (const OS_Status status = sendRTCP(report.bytes); status != kOk)
        OS_LOG_WARNING("data.rtcp", "UDP es=%d failed to send RTCP receiver report: %d", m_esId, status);
    return report.interval;
}

void DL_UDPChannel::sendBye(bool forced)
{
    // The result is dropped: the destructor sends this last packet and could do nothing about a
    // failure.
    if (m_multicast)
        std::ignore = sendRTCP(m_depacketizer->buildBye(forced).bytes);
    else
        OS_LOG_WARNING("data.rtcp", "An Unicast Channel Try to send a bye Packet !?!?!?");
}

OS_Status DL_UDPChannel::sendRTCP(std::span<const uint8_t> bytes)
{
    size_t written = 0;
    // No bytes means that no report is due, which counts as success and sends nothing.
    return bytes.empty() ? kOk : m_rtcpSocket->write(bytes, written);
}
