#include "player/dmif/net/DL_HTTPSocketHandle.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Base64.h"
#include "general/util/UT_Text.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kLogCategory = "HttpSocketHandle";

constexpr const char* kGetHeaders = "Accept: application/x-rtsp-tunnelled\r\n"
                                    "Pragma: no-cache\r\n"
                                    "Cache-Control: no-cache\r\n";

// The length only has to keep proxies waiting for more; servers do not hold the client to it.
constexpr const char* kPostHeaders = "Content-Type: application/x-rtsp-tunnelled\r\n"
                                     "Pragma: no-cache\r\n"
                                     "Cache-Control: no-cache\r\n"
                                     "Content-length: 32767\r\n"
                                     "Expires: Sun, 9 Jan 1972 00:00:00 GMT\r\n";

std::string_view withoutScheme(std::string_view url)
{
    const size_t slash = url.find('/');
    return slash == std::string_view::npos ? url : url.substr(slash);
}

/// About how many bytes the rest of a base64 text stands for; at least 1.
size_t estimateRawCount(std::string_view text)
{
    const size_t characters = std::min(text.find('='), text.size());
    return (characters + 2) / 4 * 3 + 1;
}

} // namespace

DL_HTTPSocketHandle::DL_HTTPSocketHandle(DL_IODispatcher& dispatcher, std::string_view url,
                                         uint32_t sessionCookie)
    : DL_IOHandle(dispatcher), m_url(withoutScheme(url)), m_sessionCookie(sessionCookie)
{}

OS_Status DL_HTTPSocketHandle::open()
{
    OS_TRY(OS_socketCreateAnyAddress(OS_SocketKind::kStream, 0, m_getSocket));
    const OS_Status status = OS_socketCreateAnyAddress(OS_SocketKind::kStream, 0, m_postSocket);
    if (status != kOk)
        OS_socketClose(m_getSocket);
    return status;
}

OS_Status DL_HTTPSocketHandle::connect(std::string_view host, uint32_t port)
{
    if (port != 0)
        m_port = port;
    OS_TRY(checkEndpoint(host, m_port));
    for (OS_Socket* socket : {&m_getSocket, &m_postSocket})
        OS_TRY(OS_socketConnect(*socket, std::string(host), static_cast<uint16_t>(m_port)));
    registerHandle();
    return kOk;
}

void DL_HTTPSocketHandle::close()
{
    if (!m_getSocket)
        return;
    unregisterHandle();
    OS_socketClose(m_getSocket);
    OS_socketClose(m_postSocket);
    m_rcvHttpResp = {};
    m_encodedUnsentData.clear();
}

OS_Status DL_HTTPSocketHandle::onConnected()
{
    if (!hasPostSocket())
        return kInternalError;
    if (!m_getSocket) {
        OS_LOG_ERROR(kLogCategory, "Send : getSocket not initialized; Can't read from");
        return kInternalError;
    }

    const std::string request = formatRequest("GET", kGetHeaders);
    size_t sent = 0;
    OS_TRY(sendAll(m_getSocket, request, sent));
    if (!OS_ASSERT(sent == request.size()))
        return kInternalError;
    m_getState = GetState::kAwaitingHeader;
    return kOk;
}

OS_Status DL_HTTPSocketHandle::write(std::span<const uint8_t> bytes, size_t& written)
{
    written = 0;
    if (!hasPostSocket() || !OS_ASSERT(bytes.size() >= m_unsentRawCount))
        return kInternalError;

    std::string block = m_firstWrite ? formatRequest("POST", kPostHeaders) : m_encodedUnsentData;
    const size_t headerLength = m_firstWrite ? block.size() : 0;
    block += UT_base64Encode(bytes.subspan(m_unsentRawCount));

    size_t sent = 0;
    OS_TRY(sendAll(m_postSocket, block, sent));
    if (!OS_ASSERT(sent >= headerLength))
        return kInternalError;
    m_firstWrite = false;

    // The text cannot be cut between two raw bytes, so its rest is kept. Reporting some bytes as unwritten
    // makes the caller come back when the socket has room, and they are skipped then.
    m_encodedUnsentData = block.substr(sent);
    m_unsentRawCount =
        sent == block.size() ? 0 : std::min(estimateRawCount(m_encodedUnsentData), bytes.size());
    written = bytes.size() - m_unsentRawCount;
    return kOk;
}

OS_Status DL_HTTPSocketHandle::read(std::span<uint8_t> buffer, size_t& count)
{
    count = 0;
    if (!m_getSocket) {
        OS_LOG_ERROR(kLogCategory, "Read: getSocket not initialized; Can't write in ");
        return kInternalError;
    }
    switch (m_getState) {
    case GetState::kStreaming: return OS_socketReceive(m_getSocket, buffer, count);
    case GetState::kAwaitingHeader: return readAnswerHeader(buffer, count);
    case GetState::kNotSent: break;
    }
    OS_LOG_ERROR(kLogCategory, "Send : Socket not initialized; Can't Read in");
    return kInternalError;
}

OS_Status DL_HTTPSocketHandle::readAnswerHeader(std::span<uint8_t> buffer, size_t& count)
{
    // Receiving through the caller's buffer means that whatever follows the header fits into it.
    while (!m_rcvHttpResp.hasWholeHeader()) {
        size_t received = 0;
        if (const OS_Status status = OS_socketReceive(m_getSocket, buffer, received); status != kOk) {
            // A refusal that was cut short says more than the closed connection does.
            const DL_HTTPAnswer answer = std::exchange(m_rcvHttpResp, {});
            if (!answer.getText().empty())
                OS_TRY(checkHTTPAnswer(answer.getText()));
            return status;
        }
        if (received == 0)
            return kOk;
        if (!m_rcvHttpResp.append(UT_asText(buffer.first(received))))
            return kHTTPBadResponse;
    }
    OS_TRY(checkHTTPAnswer(m_rcvHttpResp.getText()));

    const std::string_view body = m_rcvHttpResp.getBody();
    if (!OS_ASSERT_TEXT(body.size() <= buffer.size(), "*actualp <= len"))
        return kInternalError;
    std::ranges::copy(UT_asBytes(body), buffer.begin());
    count = body.size();
    m_rcvHttpResp = {};
    m_getState = GetState::kStreaming;
    return kOk;
}

OS_Status DL_HTTPSocketHandle::wait(IOType type, float seconds, bool& ready)
{
    const bool forReading = type != WRITE && m_getState != GetState::kNotSent;
    const OS_Socket& socket = type == WRITE ? m_postSocket : m_getSocket;
    if (!OS_ASSERT_TEXT(socket, "sock != NULL"))
        return kInternalError;
    return OS_socketWait(socket, forReading ? OS_SocketWaitMode::kRead : OS_SocketWaitMode::kWrite, seconds,
                         ready);
}

const OS_Socket* DL_HTTPSocketHandle::getSocketFor(IOType type, size_t which) const
{
    if (which != 0)
        return type == CONNECT ? &m_postSocket : nullptr;
    return type == WRITE ? &m_postSocket : &m_getSocket;
}

OS_Status DL_HTTPSocketHandle::setReceiveBufferSize(int bytes)
{
    const OS_Status getStatus = OS_socketSetReceiveBufferSize(m_getSocket, bytes);
    const OS_Status postStatus = OS_socketSetReceiveBufferSize(m_postSocket, bytes);
    return getStatus != kOk ? getStatus : postStatus;
}

std::string DL_HTTPSocketHandle::formatRequest(const char* method, const char* headers) const
{
    return UT_format("%s http:%s HTTP/1.0\r\nUser-Agent: %s\r\nx-sessioncookie: %u\r\n%s\r\n", method,
                     m_url.c_str(), DL_kUserAgent, m_sessionCookie, headers);
}

bool DL_HTTPSocketHandle::hasPostSocket() const
{
    if (!m_postSocket)
        OS_LOG_ERROR(kLogCategory, "Send : postSocket not initialized; Can't write in");
    return static_cast<bool>(m_postSocket);
}

OS_Status DL_HTTPSocketHandle::sendAll(OS_Socket& socket, std::string_view text, size_t& sent)
{
    for (sent = 0; sent < text.size();) {
        size_t count = 0;
        OS_TRY(OS_socketSend(socket, UT_asBytes(text.substr(sent)), count));
        if (count == 0)
            break;
        sent += count;
    }
    return kOk;
}

OS_Status DL_HTTPSocketHandle::checkHTTPAnswer(std::string_view text)
{
    UT_TextScanner scanner(text);
    const std::optional<DL_StatusLine> line = DL_StatusLine::read(scanner);
    if (!line)
        return kHTTPBadResponse;
    return line->status == DL_StatusLine::kSuccess ? kOk : OS_statusAt(kHTTPResponseBase, line->status);
}
