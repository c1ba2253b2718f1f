// The stream requests of DL_RTSPSession: SETUP, PLAY and PAUSE.

#include "player/dmif/rtsp/DL_RTSPSession.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_URL.h"
#include "player/dmif/rtp/DL_RTPDepacketizer.h"
#include "player/dmif/rtsp/DL_RTSPConnection.h"
#include "player/dmif/rtsp/DL_RTSPHeaders.h"

#include <algorithm>
#include <utility>

namespace {

/// Soon enough for a wait that nobody wants any more to end at once, and after the caller has returned.
constexpr float kInstantTimeout = 0.001f;

std::string formatSeconds(double seconds)
{
    UT_GrowableOutputBuffer text;
    text.appendDouble(seconds);
    return std::string(text.text());
}

/// Ties a stream's next packet to the position at which playing starts.
void applyRTPInfo(const DL_RTPInfo& info, double start, DL_RTPDepacketizer& depacketizer)
{
    depacketizer.resetStatistics();
    if (info.rtpTime) {
        const auto startTicks = UT_saturate<int64_t>(depacketizer.getClockRate() * start);
        depacketizer.setBaseRTPTime(*info.rtpTime - static_cast<uint32_t>(startTicks));
    }
    if (info.sequenceNumber)
        depacketizer.setBaseSequenceNumber(*info.sequenceNumber);
    if (info.ssrc) {
        depacketizer.setSenderSSRC(info.ssrc->hexadecimal);
        depacketizer.setAlternateSSRC(info.ssrc->decimal);
    }
}

} // namespace

void DL_RTSPSession::Setup(DL_RTPTransport& transport)
{
    if (m_transports.isRepeatedSetup(transport))
        return m_listener.OnSetupDone(kOk, transport);
    if (!m_connection)
        return m_listener.OnSetupDone(kRTSPBrokenConnection, transport);
    OS_ASSERT_TEXT(!m_currentSetupChannel, "m_currentSetupChannel == NULL");
    m_currentSetupChannel = &transport;

    const std::string wanted = buildTransport(transport);
    std::vector<Header> headers{{"Transport", wanted}};
    if (m_connection->offersRetransmission && transport.isReliable()) {
        transport.setRetransmit(true);
        headers.emplace_back("x-Retransmit", kRetransmitProtocol);
    }
    send(DL_RTSPMethod::kSetup, buildControlURL(transport), headers, &m_setupHandler);
}

const std::string& DL_RTSPSession::getBaseURL() const
{
    return m_connection->contentBase.empty() ? m_url : m_connection->contentBase;
}

std::string DL_RTSPSession::buildControlURL(const DL_RTPTransport& transport) const
{
    return UT_resolveURL(transport.getControlURL(), getBaseURL());
}

// RFC 2326, C.1.1: the session's "a=control" names the presentation as a whole, "*" for the base itself, and
// its absence the URL that was asked for. The base may differ from what was typed, which a server may match
// to the letter (a query, a trailing slash).
std::string DL_RTSPSession::buildAggregateURL() const
{
    if (!m_connection)
        return m_url;
    const std::string_view control = m_connection->description.getControl();
    if (control.empty())
        return m_url;
    return control == "*" ? getBaseURL() : UT_resolveURL(control, getBaseURL());
}

std::string DL_RTSPSession::buildTransport(const DL_RTPTransport& transport)
{
    std::string text(transport.getTransportName());
    text += transport.isMulticast() ? ";multicast" : ";unicast";
    if (const DL_PortPair ports = transport.getClientPorts(); ports.rtp != 0) {
        text += ";client_port=" + std::to_string(ports.rtp);
        if (ports.rtcp != 0)
            text += "-" + std::to_string(ports.rtcp);
    }
    return text;
}

OS_Status DL_RTSPSession::onSetupAnswer(const DL_RTSPMessage& answer, std::string_view /*body*/)
{
    if (!m_currentSetupChannel) {
        OS_LOG_WARNING("", "Unexpected setup response");
        return kOk;
    }
    DL_RTPTransport& transport = *m_currentSetupChannel;

    OS_TRY(checkStatus(answer));
    auto granted = DL_RTSPTransportHeader::parse(answer.getHeader("Transport").value_or(""));
    if (!granted)
        return kRTSPBadTransport;
    transport.setInterleavedChannels(granted->interleaved);
    OS_TRY(parseSession(answer));
    if (granted->source.empty() && transport.needsSource())
        granted->source = m_connection->host;
    OS_TRY(transport.setServer(granted->source, granted->serverPorts));

    m_transports.add(transport);
    m_currentSetupChannel = nullptr;
    m_listener.OnSetupDone(kOk, transport);
    return kOk;
}

void DL_RTSPSession::failSetup(OS_Status status)
{
    if (DL_RTPTransport* transport = std::exchange(m_currentSetupChannel, nullptr))
        m_listener.OnSetupDone(status, *transport);
    else
        OS_LOG_WARNING("", "Could not find channel for setup failure");
}

void DL_RTSPSession::Play(double start, double end, bool newPosition)
{
    OS_ASSERT(!m_playing);
    m_play = {.start = start, .end = end, .newPosition = newPosition};
    startKeepAlive();

    // Without a stream to ask for, the whole presentation came with its description.
    m_playsWithoutRequest = m_transports.getTransports().empty();
    if (!m_playsWithoutRequest)
        sendPlay();
    else if (m_transports.hasListeners())
        finishPlay();
    else
        failPlay(kRTSPNoChannels);
}

void DL_RTSPSession::sendPlay()
{
    // How many seconds the server may send ahead of time. After a rebuffering pause the buffers are full.
    constexpr float kPrebufferAtNewPosition = 6.0f;
    constexpr float kPrebufferOnResume = 0.1f;

    const std::string range =
        "npt=" + formatSeconds(m_play.start) + "-" + (m_play.end > 0.0 ? formatSeconds(m_play.end) : "");
    const std::string prebuffer =
        "maxtime=" + formatSeconds(m_play.newPosition ? kPrebufferAtNewPosition : kPrebufferOnResume);
    const std::string rebuffer = "time=" + formatSeconds(m_bufferTime);

    std::vector<Header> headers{{"Range", range}};
    if (OS_equalsIgnoreCase(OS_getConfig("network.prebuffer", "true"), "true"))
        headers.emplace_back("x-prebuffer", prebuffer);
    if (m_settings.tunnel && m_bufferTime > 0.0)
        headers.emplace_back("x-rebuffer", rebuffer);
    send(DL_RTSPMethod::kPlay, buildAggregateURL(), headers, &m_playHandler);
}

OS_Status DL_RTSPSession::onPlayAnswer(const DL_RTSPMessage& answer, std::string_view /*body*/)
{
    OS_TRY(checkStatus(answer));
    OS_TRY(parseRange(answer));
    m_play.prebuffer = parsePrebuffer(answer);
    OS_TRY(parseSession(answer));
    OS_TRY(parseRTPInfo(answer));

    if (const double describedEnd = m_connection->description.getRangeEnd();
        m_play.end < 0.0 && describedEnd >= 0.0)
        m_play.end = describedEnd;
    m_play.now = m_clock.now();
    if (const OS_Status status = m_transports.start(m_play); status != kOk) {
        m_transports.reportPlayFailed();
        return status;
    }
    finishPlay();
    return kOk;
}

void DL_RTSPSession::finishPlay()
{
    m_playing = true;
    m_listener.OnPlayDone(kOk, m_play.start, m_play.end);
}

void DL_RTSPSession::failPlay(OS_Status status)
{
    m_listener.OnPlayDone(status, -1.0, -1.0);
}

void DL_RTSPSession::Pause()
{
    OS_ASSERT(m_playing);
    m_playing = false;
    if (m_playsWithoutRequest)
        return finishPause(kOk);
    m_transports.stop();
    send(DL_RTSPMethod::kPause, buildAggregateURL(), {}, &m_pauseHandler);
}

OS_Status DL_RTSPSession::onPauseAnswer(const DL_RTSPMessage& answer, std::string_view /*body*/)
{
    OS_TRY(checkStatus(answer));
    OS_TRY(parseSession(answer));
    finishPause(kOk);
    return kOk;
}

void DL_RTSPSession::Reposition()
{
    if (!m_connection)
        return;
    m_dispatcher.cancel(m_keepAliveTimer);
    if (!m_connection->isEstablished && m_dispatcher.cancel(m_connectHandler))
        m_dispatcher.schedule(kInstantTimeout, m_connectHandler);
    m_connection->reader->expireNow();
}

OS_Status DL_RTSPSession::parseSession(const DL_RTSPMessage& answer)
{
    constexpr float kShareOfTimeout = 0.85f;

    const std::string_view value = answer.getHeader("Session").value_or("");
    if (value.empty())
        return kOk;
    const std::optional<DL_RTSPSessionHeader> session = DL_RTSPSessionHeader::parse(value);
    std::string& id = m_connection->sessionId;
    if (!session || (!id.empty() && id != session->id))
        return kRTSPBadSessionHeader;

    id = session->id;
    // However short the server's time-out: a floor above it would let the session expire in every pause.
    if (session->timeout && *session->timeout > 0.0)
        m_connection->keepAlivePeriod = *session->timeout * kShareOfTimeout;
    return kOk;
}

OS_Status DL_RTSPSession::parseRange(const DL_RTSPMessage& answer)
{
    const std::string_view value = answer.getHeader("Range").value_or("");
    if (value.empty())
        return kOk;
    const std::optional<UT_NptRange> range = UT_parseNptRange(value);
    if (!range)
        return kBadNPT;
    m_play.start = range->start;
    m_play.end = range->end;
    return kOk;
}

double DL_RTSPSession::parsePrebuffer(const DL_RTSPMessage& answer)
{
    // A server that does not say how far ahead it sends is taken to send in real time. Assuming a lead that
    // it does not have would start the clocks behind the sender, and the first sender report would then have
    // to choose between making what was buffered overdue and running late for good.
    constexpr double kDefaultPrebuffer = 0.0;

    const std::optional<std::string_view> value = answer.getHeader("x-prebuffer");
    if (!value)
        return kDefaultPrebuffer;
    UT_TextScanner scanner(*value);
    if (scanner.readUntil('=').equalsIgnoreCase("time") && scanner.accept('='))
        return scanner.readNumber();
    OS_LOG_WARNING("RTSPSession", "No value has been specified in RTSP x-prebuffer header, set default one.");
    return kDefaultPrebuffer;
}

OS_Status DL_RTSPSession::parseRTPInfo(const DL_RTSPMessage& answer)
{
    constexpr size_t kMaxLoggedLength = 500;

    m_wallClockPrebuffer = false;
    size_t streamCount = 0;
    for (DL_RTSPHeaderOptionsParser parser(answer.getHeader("RTP-Info").value_or(""));
         parser.HasMoreOptionsLists();) {
        const DL_RTPInfo info = DL_RTPInfo::read(parser);
        if (!info.url)
            continue;
        const DL_RTPTransport* transport = findTransportByURL(*info.url);
        if (!transport) {
            OS_LOG_WARNING("", "Got rtp info for channel, but it wasn't open: %.*s",
                           OS_VIEW_ARGS(info.url->substr(0, kMaxLoggedLength)));
            continue;
        }
        applyRTPInfo(info, m_play.start, transport->getDepacketizer());
        m_wallClockPrebuffer |= !info.rtpTime;
        ++streamCount;
    }
    return streamCount != 0 && streamCount == m_transports.getTransports().size() ? kOk : kRTSPBadRTPInfo;
}

DL_RTPTransport* DL_RTSPSession::findTransportByURL(std::string_view url) const
{
    // A control is usually relative, and the answer absolute.
    for (DL_RTPTransport* transport : m_transports.getTransports()) {
        if (url.ends_with(transport->getControlURL()))
            return transport;
    }
    return nullptr;
}
