#pragma once

// Peers on the loopback interface that a test plays by hand, on its own thread, while the client runs on its
// dispatcher's. A call that waits throws when nothing comes within a generous time.

#include "general/os/OS_Socket.h"

#include <string>
#include <string_view>

inline constexpr uint32_t kLoopbackAddress = 0x7F000001;

/// The server's end of a TCP connection, closed with this object.
class ScriptedConnection {
public:
    explicit ScriptedConnection(OS_Socket socket) : m_socket(std::move(socket)) {}
    /// The client's end of a new connection, for a peer that relays.
    [[nodiscard]] static ScriptedConnection connect(uint16_t port);

    /// Whether readSome would return at once, or comes to within the time.
    [[nodiscard]] bool hasInput(float seconds) const;
    /// The next request, up to and including its blank line.
    std::string readRequest();
    /// Whatever has come, at least one byte; nothing once the client has closed.
    std::string readSome();

    /// Stops early when the client has closed.
    void send(std::string_view bytes);

    /// An answer to the last request read. Each of the `headers` ends with CR LF.
    [[nodiscard]] std::string makeAnswer(std::string_view headers = {}, std::string_view body = {},
                                         int status = 200) const;
    /// Reads a request, answers it, and returns it.
    std::string serve(std::string_view headers = {}, std::string_view body = {}, int status = 200);

    void close() { OS_socketClose(m_socket); }

private:
    OS_Socket m_socket;
    std::string m_received;
    int m_cseq = 0;
};

class ScriptedServer {
public:
    /// The address is in host byte order.
    explicit ScriptedServer(int backlog = 16, uint32_t address = kLoopbackAddress);

    [[nodiscard]] uint16_t port() const { return m_port; }
    /// "rtsp://127.0.0.1:PORT/test"
    [[nodiscard]] std::string url() const;

    [[nodiscard]] ScriptedConnection accept();
    [[nodiscard]] bool hasWaitingClient() const;

private:
    OS_Socket m_socket;
    uint16_t m_port;
};

/// A UDP socket on a free port.
class UDPPeer {
public:
    explicit UDPPeer(uint32_t address = kLoopbackAddress);

    [[nodiscard]] uint16_t port() const { return m_port; }
    void sendTo(uint32_t port, std::string_view datagram);
    std::string receive();

private:
    OS_Socket m_socket;
    uint16_t m_port;
};

struct RTPHeader {
    uint16_t sequenceNumber = 0;
    uint32_t timeStamp = 0;
    bool marker = true;
    uint32_t ssrc = 0x5EED;
    uint8_t payloadType = 96;
};

[[nodiscard]] std::string makeRTP(const RTPHeader& header, std::string_view payload);

/// A packet as a "$" frame of an RTSP connection.
[[nodiscard]] std::string makeFrame(uint8_t channel, std::string_view packet);
