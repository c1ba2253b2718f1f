/*
 * Lets a test act as the RTSP server, a relaying client or a UDP peer over real loopback sockets.
 * A server accepts connections, and each connection buffers its input, so that requests can be
 * read one at a time however TCP has split them. Reading a request remembers its CSeq, which the
 * next answer repeats. Waits have a time limit, and running out of it throws. The last two
 * functions build RTP packets and their interleaved frames.
 */
#include "tests/support/net/ScriptedServer.h"

#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"

#include <array>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>

namespace {

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(std::string("the scripted peer could not ") + what);
}

bool isReady(const OS_Socket& socket, OS_SocketWaitMode mode, float seconds = 60.0f)
{
    // A failed wait and an expired one both count as not ready.
    bool ready = false;
    return OS_socketWait(socket, mode, seconds, ready) == kOk && ready;
}

uint16_t bindToFreePort(OS_Socket& socket, OS_SocketKind kind, uint32_t address)
{
    uint16_t port = 0;
    // Port 0 lets the system choose, so the actual number has to be asked for afterwards.
    require(OS_socketCreate(kind, address, 0, socket) == kOk && OS_socketGetLocalPort(socket, port) == kOk,
            "bind");
    return port;
}

std::string receiveFrom(const OS_Socket& socket)
{
    require(isReady(socket, OS_SocketWaitMode::kRead), "receive anything");
    std::array<char, 65536> buffer;
    const ssize_t count = recv(OS_socketGetHandle(socket), buffer.data(), buffer.size(), 0);
    // The result is empty when the peer has closed and also when recv fails. The buffer is large
    // enough for any UDP datagram over IPv4.
    return {buffer.data(), count > 0 ? static_cast<size_t>(count) : 0};
}

} // namespace

ScriptedConnection ScriptedConnection::connect(uint16_t port)
{
    OS_Socket socket;
    bindToFreePort(socket, OS_SocketKind::kStream, kLoopbackAddress);
    require(OS_socketConnect(socket, "127.0.0.1", port) == kOk && isReady(socket, OS_SocketWaitMode::kWrite),
            "connect");
    return ScriptedConnection(std::move(socket));
}

bool ScriptedConnection::hasInput(float seconds) const
{
    return !m_received.empty() || isReady(m_socket, OS_SocketWaitMode::kRead, seconds);
}

std::string ScriptedConnection::readRequest()
{
    constexpr std::string_view kEnd = "\r\n\r\n";
    // One read may bring part of a request or more than one. Whatever follows the blank line stays
    // in m_received for the next read.
    while (m_received.find(kEnd) == std::string::npos) {
        const std::string piece = receiveFrom(m_socket);
        require(!piece.empty(), "read a request before the client closed");
        m_received += piece;
    }
    const std::string request = m_received.substr(0, m_received.find(kEnd) + kEnd.size());
    m_received.erase(0, request.size());

    constexpr std::string_view kCSeq = "CSeq: ";
    // A request without this header leaves the previous number in place.
    if (const size_t position = request.find(kCSeq); position != std::string::npos)
        m_cseq = OS_parseInteger(request.substr(position + kCSeq.size()));
    return request;
}

std::string ScriptedConnection::readSome()
{
    return m_received.empty() ? receiveFrom(m_socket) : std::exchange(m_received, {});
}

void ScriptedConnection::send(std::string_view bytes)
{
    // The socket may take only part of the bytes: if it takes 6 of 10, the loop waits again and
    // sends the other 4.
    for (size_t sent = 0; !bytes.empty(); bytes.remove_prefix(sent)) {
        require(isReady(m_socket, OS_SocketWaitMode::kWrite), "send");
        if (OS_socketSend(m_socket, UT_asBytes(bytes), sent) != kOk)
            return;
    }
}

std::string ScriptedConnection::makeAnswer(std::string_view headers, std::string_view body, int status) const
{
    std::string answer = UT_format("RTSP/1.0 %d Scripted\r\nCSeq: %d\r\n", status, m_cseq);
    if (!body.empty())
        answer += UT_format("Content-Length: %zu\r\n", body.size());
    // The headers bring their own line ends, so the CR LF added here makes the blank line. A body
    // "abc" is announced as Content-Length: 3, and an empty one not at all.
    return answer.append(headers).append("\r\n").append(body);
}

std::string ScriptedConnection::serve(std::string_view headers, std::string_view body, int status)
{
    std::string request = readRequest();
    // The answer is made only after the request is read, since it needs that request's CSeq.
    send(makeAnswer(headers, body, status));
    return request;
}

ScriptedServer::ScriptedServer(int backlog, uint32_t address)
    : m_port(bindToFreePort(m_socket, OS_SocketKind::kStream, address))
{
    require(listen(OS_socketGetHandle(m_socket), backlog) == 0, "listen");
}

std::string ScriptedServer::url() const
{
    return UT_format("rtsp://127.0.0.1:%d/test", m_port);
}

ScriptedConnection ScriptedServer::accept()
{
    require(isReady(m_socket, OS_SocketWaitMode::kRead), "accept a client");
    OS_Socket socket;
    socket.m_fd = accept4(OS_socketGetHandle(m_socket), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int on = 1;
    // Small answers go out at once instead of waiting to be merged. A failed accept is caught here
    // too, because setting an option on descriptor -1 fails.
    require(setsockopt(socket.m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0, "accept a client");
    return ScriptedConnection(std::move(socket));
}

bool ScriptedServer::hasWaitingClient() const
{
    // A listening socket is readable while a connection waits to be accepted. The zero timeout
    // makes this a mere look.
    return isReady(m_socket, OS_SocketWaitMode::kRead, 0.0f);
}

UDPPeer::UDPPeer(uint32_t address) : m_port(bindToFreePort(m_socket, OS_SocketKind::kDatagram, address)) {}

void UDPPeer::sendTo(uint32_t port, std::string_view datagram)
{
    // Datagrams go to the loopback address, whatever address this peer is bound to.
    m_socket.m_remoteAddress = htonl(INADDR_LOOPBACK);
    m_socket.m_remotePort = static_cast<uint16_t>(port);
    size_t sent = 0;
    require(OS_socketSend(m_socket, UT_asBytes(datagram), sent) == kOk, "send a datagram");
}

std::string UDPPeer::receive()
{
    return receiveFrom(m_socket);
}

std::string makeRTP(const RTPHeader& header, std::string_view payload)
{
    // 0x80 is RTP version 2 without padding, extension or contributing sources. The marker is the
    // top bit of the second byte: set, with payload type 96, it gives 0xE0. Payload types must
    // stay below 128.
    std::array<uint8_t, 12> bytes{0x80, static_cast<uint8_t>(header.marker << 7 | header.payloadType)};
    UT_storeBigEndian(std::span(bytes).subspan(2), header.sequenceNumber);
    UT_storeBigEndian(std::span(bytes).subspan(4), header.timeStamp);
    UT_storeBigEndian(std::span(bytes).subspan(8), header.ssrc);
    return std::string(UT_asText(bytes)).append(payload);
}

std::string makeFrame(uint8_t channel, std::string_view packet)
{
    std::array<uint8_t, 4> bytes{'$', channel};
    // The length has 16 bits and leaves out these four bytes, so a packet may have at most 65535.
    // On channel 1, 300 bytes give the header 24 01 01 2C.
    UT_storeBigEndian(std::span(bytes).subspan(2), static_cast<uint16_t>(packet.size()));
    return std::string(UT_asText(bytes)).append(packet);
}
