// The connection of DL_RTSPSession, its opening and its teardown.

#include "player/dmif/rtsp/DL_RTSPSession.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_URL.h"
#include "lumisto/status_messages.h"
#include "player/dmif/net/DL_HTTPSocketHandle.h"
#include "player/dmif/net/DL_SocketHandle.h"
#include "player/dmif/rtsp/DL_RTSPConnection.h"

#include <algorithm>
#include <utility>

namespace {

constexpr float kConnectTimeout = 20.0f;
constexpr unsigned kMaxRedirects = 10;

constexpr std::string_view kSDPType = "application/sdp";
constexpr std::string_view kIODType = "application/x-mp4-iod";

std::string_view nameOf(DL_RTSPMethod method)
{
    // Indexed by the enumerator's value, so the order must be that of DL_RTSPMethod: kPlay is 2
    // and gives "PLAY". A new method needs its name at the same place.
    constexpr std::string_view kNames[] = {"DESCRIBE", "SETUP", "PLAY", "PAUSE", "TEARDOWN", "OPTIONS"};
    return kNames[static_cast<size_t>(method)];
}

/// A missing header passes.
OS_Status checkContentType(const DL_RTSPMessage& answer, std::initializer_list<std::string_view> allowed)
{
    const std::optional<std::string_view> type = answer.getHeader("Content-Type");
    const auto isType = [&](std::string_view name) { return OS_equalsIgnoreCase(*type, name); };
    // The test for a missing header must come first, as isType dereferences the optional.
    return !type || std::ranges::any_of(allowed, isType) ? kOk : kRTSPBadContentType;
}

/// The server tells its clients' tunnels apart by this alone, and OS_random has only 15 bits.
uint32_t makeTunnelCookie()
{
    OS_UUID bytes{};
    // The first four bytes of the UUID become the cookie; the random number is the fallback when
    // no UUID can be made.
    return OS_createUUID(&bytes) ? UT_loadBigEndian<uint32_t>(bytes)
                                 : UT_saturate<uint32_t>(OS_random() * UINT32_MAX);
}

} // namespace

bool DL_RTSPSession::AnswerHandler::onError(OS_Status status)
{
    // The failure function may drop or replace the connection. A different reader afterwards gives
    // false, which makes the calling one stop. The caller keeps itself alive during the call, so a
    // new reader can't have the same address.
    const DL_RTSPReader* caller = m_session.getReader();
    (m_session.*m_onFailure)(status);
    return m_session.getReader() == caller;
}

bool DL_RTSPSession::AnswerHandler::onResponse(const DL_RTSPMessage& message, std::string_view body)
{
    const DL_RTSPReader* caller = m_session.getReader();
    // An error found in an answer takes the same way as a failed request, so the two functions of
    // a handler together cover every outcome.
    if (const OS_Status status = OS_guarded([&] { return (m_session.*m_onAnswer)(message, body); });
        status != kOk)
        return onError(status);
    return m_session.getReader() == caller;
}

void DL_RTSPSession::ConnectHandler::handleIOEvent(DL_IOHandle& handle, OS_Status status)
{
    // Either the event or the timer decides, so the first to come removes the other. The handle
    // has to be used before failOpen, which destroys it together with the connection.
    handle.clearIOHandler(DL_IOHandle::CONNECT);
    m_session.m_dispatcher.cancel(*this);
    // From here on, a failure to set up the reader or the writer counts as a failure to connect.
    if (status == kOk)
        status = OS_guarded([this] { return m_session.onConnected(); });
    if (status != kOk)
        m_session.failOpen(status);
}

std::optional<float> DL_RTSPSession::ConnectHandler::onTimer(uint32_t /*now*/)
{
    m_session.failOpen(kTimedOut);
    return std::nullopt;
}

bool DL_RTSPSession::ConnectionWatcher::onError(OS_Status status)
{
    OS_LOG_WARNING("RTSPSession", "The connection to the server is lost: %s", OS_getErrorString(status));
    // The session only reports the loss. The connection object stays until a teardown, a new
    // opening or the destructor removes it.
    m_session.m_listener.OnConnectionLost(status);
    return true;
}

DL_RTSPSession::DL_RTSPSession(DL_IODispatcher& dispatcher, const DL_SystemClock& clock,
                               DL_NetSessionListener& listener, UT_Properties& properties, double bufferTime)
    : m_dispatcher(dispatcher),
      m_clock(clock),
      m_listener(listener),
      m_settings(DL_RTSPSettings::read(properties)),
      m_bufferTime(bufferTime)
{}

DL_RTSPSession::~DL_RTSPSession()
{
    cleanup();
}

DL_RTSPReader* DL_RTSPSession::getReader() const
{
    return m_connection ? m_connection->reader.get() : nullptr;
}

void DL_RTSPSession::Open(std::string_view url)
{
    // Reset here and not in openConnection, which also runs for each redirect; otherwise the count
    // could not limit a chain of them.
    m_redirectCount = 0;
    openConnection(url);
}

void DL_RTSPSession::openConnection(std::string_view url)
{
    // Timers and connection of an earlier opening go first, so that none of their events can reach
    // the new one.
    cleanup();
    // This player does not log in: a password has no business on the wire or in the log.
    m_url = UT_removeUserInfo(url);
    m_redirectLocation.reset();
    if (const OS_Status status = OS_guarded([this] { return connect(); }); status != kOk)
        failOpen(status);
}

OS_Status DL_RTSPSession::connect()
{
    // Both checks come before there is a connection, so the cleanup in failOpen finds nothing to
    // do. A line break in the URL would otherwise end up inside the request line.
    if (DL_hasControlCharacter(m_url))
        return kBadURL;
    const UT_URL url(m_url);
    if (url.getHost().empty())
        return kBadHostName;
    const DL_Endpoint server = m_settings.resolveServer(url);

    // Stored in the member before the steps that can fail, so that failOpen can clean up a
    // half-made connection.
    m_connection = std::make_unique<DL_RTSPConnection>(m_dispatcher);
    DL_RTSPConnection& connection = *m_connection;
    connection.host = server.host;
    connection.description.setConnectionAddress(server.host);
    if (m_settings.tunnel)
        connection.handle = std::make_unique<DL_HTTPSocketHandle>(m_dispatcher, m_url, makeTunnelCookie());
    else
        connection.handle =
            std::make_unique<DL_SocketHandle>(m_dispatcher, OS_SocketKind::kStream, server.port);
    OS_TRY(connection.handle->open());
    OS_TRY(connection.handle->connect(server.host, server.port));
    // The result of connecting arrives later in m_connectHandler. Until then isEstablished is
    // false and send refuses requests.
    OS_TRY(connection.handle->setIOHandler(DL_IOHandle::CONNECT, &m_connectHandler));

    // Cookies are optional: if the jar can't be loaded it is removed, and the requests are built
    // without one.
    if (connection.cookieJar.emplace().load(m_url, false, m_settings.useCookies, m_settings.sendPlayerID)
        != kOk)
        connection.cookieJar.reset();
    if (m_settings.checkForUpdates) {
        const DL_Endpoint proxy = m_settings.httpProxy ? m_settings.httpProxy->endpoint : DL_Endpoint{};
        connection.updateChecker.emplace(m_dispatcher, proxy.host, proxy.port, connection.handle.get());
    }
    m_dispatcher.schedule(kConnectTimeout, m_connectHandler);
    return kOk;
}

OS_Status DL_RTSPSession::onConnected()
{
    DL_RTSPConnection& connection = *m_connection;
    OS_TRY(connection.handle->onConnected());
    // Reader and writer get the handle before isEstablished is set, and describe comes last,
    // because send needs all three.
    OS_TRY(connection.reader->setIOHandle(connection.handle.get()));
    connection.reader->setConnectionHandler(&m_connectionWatcher);
    connection.writer.setIOHandle(connection.handle.get());
    connection.isEstablished = true;
    startKeepAlive();
    describe(kSDPType, m_describeHandler);
    return kOk;
}

void DL_RTSPSession::cleanup()
{
    if (!m_connection)
        return;
    // Both timers work on the connection, so they are cancelled before it goes. This may run
    // inside a call from the reader, which then outlives its connection object until that call
    // returns. The redirect location and the sequence number are kept.
    m_dispatcher.cancel(m_connectHandler);
    m_dispatcher.cancel(m_keepAliveTimer);
    m_currentSetupChannel = nullptr;
    m_connection.reset();
}

/// Any failure goes to the handler (if there is one), possibly at once; the connection may be gone
/// afterwards.
void DL_RTSPSession::send(DL_RTSPMethod method, std::string_view url, std::span<const Header> headers,
                          DL_RTSPResponseHandler* handler)
{
    // Everything that can go wrong before the request is written ends as one status, which is
    // passed to the handler below. Without a handler it is dropped.
    const auto announceAndWrite = [&] {
        if (!m_connection || !m_connection->isEstablished)
            return kRTSPBrokenConnection;
        if (DL_hasControlCharacter(url))
            return kBadURL;

        DL_RTSPConnection& connection = *m_connection;
        // The number is raised once here and used again for the reader below. The two must agree,
        // or the answer finds no handler. It runs on over reconnections.
        DL_RTSPRequest request(nameOf(method), url, connection.sessionId, ++m_cseq,
                               connection.cookieJar ? &*connection.cookieJar : nullptr);
        for (const Header& header : headers)
            request.addHeader(header.first, header.second);
        // The reader must know of the request before the write, which may itself fail and then has
        // to find the handler waiting.
        OS_TRY(handler ? connection.reader->expectResponse(method, m_cseq, *handler)
                       : connection.reader->expectAnyResponse(method, m_cseq));
        connection.writer.sendRequest(request);
        return kOk;
    };
    if (const OS_Status status = OS_guarded(announceAndWrite); status != kOk && handler)
        handler->onError(status);
}

/// Takes the cookie of an answer that says "OK"; any other answer becomes a status.
OS_Status DL_RTSPSession::checkStatus(const DL_RTSPMessage& answer)
{
    // This check is what permits the cast below: the server can also send a request, such as a
    // redirect.
    if (!answer.isResponse())
        return kRTSPBadResponse;
    const uint32_t status = static_cast<const DL_RTSPResponse&>(answer).getStatus();
    // The server's code is kept within the error, so a 404 can be told from a 500.
    if (status != DL_StatusLine::kSuccess)
        return OS_statusAt(kRTSPResponseBase, status);
    handleSetCookie(answer);
    return kOk;
}

void DL_RTSPSession::handleSetCookie(const DL_RTSPMessage& answer)
{
    if (const auto cookie = answer.getHeader("Set-Cookie"); cookie && m_connection->cookieJar)
        m_connection->cookieJar->parseSetCookie(*cookie);
}

void DL_RTSPSession::startKeepAlive()
{
    // Repeated calls leave a running timer alone, so its rhythm is not disturbed.
    if (m_connection && !m_dispatcher.isScheduled(m_keepAliveTimer))
        m_dispatcher.schedule(DL_TransportSet::kTickInterval, m_keepAliveTimer);
}

std::optional<float> DL_RTSPSession::sendKeepAlive(uint32_t now)
{
    // Sent at the last tick before the period ends, rather than at the first one after it.
    const double rate = m_clock.getRate();
    std::optional<uint32_t>& last = m_connection->lastKeepAlive;
    // The first tick merely sets the starting point. After that the unsigned difference stays
    // right when the clock wraps around. With, say, a rate of 1000, ticks of 1 second and a period
    // of 60, a request goes out once more than 59,000 units have passed.
    if (!last) {
        last = now;
    } else if (now - *last + DL_TransportSet::kTickInterval * rate > m_connection->keepAlivePeriod * rate) {
        // Written before send, because the reference points into the connection, which send may
        // destroy.
        last = now;
        send(DL_RTSPMethod::kOptions, "*", {}, nullptr);
        // A failed write fails a pending teardown too, which ends the connection or begins the next one.
        if (!m_connection || !m_connection->isEstablished)
            return std::nullopt;
    }
    if (m_playing)
        m_transports.tick();
    return DL_TransportSet::kTickInterval;
}

void DL_RTSPSession::describe(std::string_view contentType, AnswerHandler& handler)
{
    const Header headers[] = {{"Accept", contentType}};
    send(DL_RTSPMethod::kDescribe, m_url, headers, &handler);
}

OS_Status DL_RTSPSession::onDescribeAnswer(const DL_RTSPMessage& answer, std::string_view body)
{
    // A request in place of the answer is the server's redirect.
    if (!answer.isResponse())
        return onRedirect(answer);
    OS_TRY(checkStatus(answer));
    OS_TRY(checkContentType(answer, {kSDPType}));

    DL_RTSPConnection& connection = *m_connection;
    connection.contentBase = answer.getHeader("Content-Base").value_or("");
    connection.offersRetransmission =
        OS_equalsIgnoreCase(answer.getHeader("x-Accept-Retransmit").value_or(""), kRetransmitProtocol);
    // The body is gone after this call, so the text is kept in the connection and parsed from
    // there.
    connection.sdpText = body;
    OS_TRY(connection.description.parseText(connection.sdpText));

    // With the object descriptor in the description, the opening is done. Otherwise a second
    // DESCRIBE asks for it, and onIODAnswer finishes the opening. The listener is called last,
    // since it may tear the session down.
    if (const auto& iod = connection.description.getIOD())
        m_listener.OnOpenDone(kOk, &connection.description, *iod);
    else
        describe(kIODType, m_iodHandler);
    return kOk;
}

OS_Status DL_RTSPSession::onIODAnswer(const DL_RTSPMessage& answer, std::string_view body)
{
    OS_TRY(checkStatus(answer));
    if (const OS_Status status = checkContentType(answer, {kIODType, "application/mp4-iod"}); status != kOk) {
        OS_LOG_WARNING("RTSPSession",
                       "%s has no initial object descriptor: its description holds no a=mpeg4-iod line, and "
                       "the server answers the request for one with %.*s",
                       m_url.c_str(), OS_VIEW_ARGS(answer.getHeader("Content-Type").value_or("")));
        return status;
    }
    // Copied into the connection, so that what the listener is given does not end with this call.
    m_connection->iod.assign(body.begin(), body.end());
    m_listener.OnOpenDone(kOk, &m_connection->description, m_connection->iod);
    return kOk;
}

OS_Status DL_RTSPSession::onRedirect(const DL_RTSPMessage& request)
{
    const std::optional<std::string_view> location = request.getHeader("Location");
    // The tenth redirect is still followed and the eleventh refused. A missing location is not
    // counted.
    if (!location || ++m_redirectCount > kMaxRedirects)
        return kRTSPBadLocation;
    // Stored before the teardown, which can fail at once and then reaches finishTeardown within
    // this call.
    m_redirectLocation = *location;
    Teardown();
    return kOk;
}

void DL_RTSPSession::failOpen(OS_Status status)
{
    // Cleaned up before the listener hears of it, so it may open the session again from its
    // callback.
    cleanup();
    m_listener.OnOpenDone(status, nullptr, {});
}

void DL_RTSPSession::Teardown()
{
    // Playing ends before the request is sent, because send may finish the teardown at once.
    // Without a connection it does just that, and the listener gets kRTSPBrokenConnection.
    m_transports.clear();
    m_playing = false;
    send(DL_RTSPMethod::kTeardown, buildAggregateURL(), {}, &m_teardownHandler);
}

OS_Status DL_RTSPSession::onTeardownAnswer(const DL_RTSPMessage& /*answer*/, std::string_view /*body*/)
{
    // The answer's status is not looked at: whatever the server says, the connection is closed.
    finishTeardown(kOk);
    return kOk;
}

void DL_RTSPSession::finishTeardown(OS_Status status)
{
    cleanup();
    // A redirect is followed even if the teardown failed, and the listener is not told of that
    // teardown. The URL is passed as a copy because openConnection resets m_redirectLocation.
    if (m_redirectLocation)
        openConnection(std::string(*m_redirectLocation));
    else
        m_listener.OnTeardownDone(status);
}
