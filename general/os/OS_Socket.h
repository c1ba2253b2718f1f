#pragma once

// Non-blocking IPv4 sockets. Each failure is logged with its Winsock error number, which is what the
// status codes are built on. An operation that would block is no failure: it moves 0 bytes.

#include "general/os/OS_Status.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

constexpr int OS_INVALID_SOCKET = -1;

enum class OS_SocketKind { kStream = 1, kDatagram = 2 };
enum class OS_SocketWaitMode { kRead, kWrite, kConnect };

/// A socket, closed with this object. One thread uses it at a time.
struct OS_Socket {
    OS_Socket() = default;
    OS_Socket(OS_Socket&& other) noexcept { *this = std::move(other); }
    OS_Socket& operator=(OS_Socket&& other) noexcept;
    ~OS_Socket();

    explicit operator bool() const { return m_fd != OS_INVALID_SOCKET; }

    int m_fd = OS_INVALID_SOCKET;
    OS_SocketKind m_kind = OS_SocketKind::kStream;
    uint32_t m_remoteAddress = 0; ///< network byte order
    uint16_t m_remotePort = 0;
    bool m_stampsArrivals = false; ///< The kernel is asked to stamp what it receives with its time.
};

/// Opens and binds. The address is in host byte order; 0 is any address, and port 0 any port.
OS_Status OS_socketCreate(OS_SocketKind kind, uint32_t address, uint16_t port, OS_Socket& socket);
OS_Status OS_socketCreateAnyAddress(OS_SocketKind kind, uint16_t port, OS_Socket& socket);

/// For a multicast port that several receivers share.
OS_Status OS_socketCreateReusable(OS_SocketKind kind, uint16_t port, OS_Socket& socket);

OS_Status OS_socketOpen(OS_Socket& socket, OS_SocketKind kind);
OS_Status OS_socketBind(OS_Socket& socket, uint32_t address, uint16_t port);
void OS_socketClose(OS_Socket& socket);

/// Resolves the host and starts connecting; OS_socketGetError tells the outcome once it is writable.
OS_Status OS_socketConnect(OS_Socket& socket, const std::string& host, uint16_t port);

/// Takes the socket's pending error, without logging it.
OS_Status OS_socketGetError(const OS_Socket& socket);

/// Sends to the connected peer or the joined group.
OS_Status OS_socketSend(OS_Socket& socket, std::span<const uint8_t> bytes, size_t& sent);

/// kNotConnected when the peer of a stream has closed; kSocketMessageTooLong for a datagram that did not fit.
OS_Status OS_socketReceive(OS_Socket& socket, std::span<uint8_t> buffer, size_t& received);
/// Asks the kernel to stamp what the socket receives with the time of its arrival, for the call below. What
/// came before is stamped when it is read.
void OS_socketStampArrivals(OS_Socket& socket);
/// The same, and when the kernel took in the newest of the bytes, as OS_getMilliseconds read then: a thread
/// that comes late to read them does not make them late. Where the kernel does not say, the time of the call.
OS_Status OS_socketReceive(OS_Socket& socket, std::span<uint8_t> buffer, size_t& received, uint64_t& arrival);

OS_Status OS_socketWait(const OS_Socket& socket, OS_SocketWaitMode mode, float seconds, bool& ready);
/// The kernel may give less than asked: net.core.rmem_max caps it.
OS_Status OS_socketSetReceiveBufferSize(OS_Socket& socket, int bytes);
/// The size as it would have been asked for.
OS_Status OS_socketGetReceiveBufferSize(const OS_Socket& socket, int& bytes);

[[nodiscard]] inline int OS_socketGetHandle(const OS_Socket& socket)
{
    return socket.m_fd;
}

/// Both in host byte order.
OS_Status OS_socketGetLocalAddress(const OS_Socket& socket, uint32_t& address);
OS_Status OS_socketGetLocalPort(const OS_Socket& socket, uint16_t& port);

/// After the join the socket hears this group only, whatever others the process has joined.
OS_Status OS_socketJoinMulticastGroup(OS_Socket& socket, const std::string& group, uint16_t port, int ttl);
OS_Status OS_socketSetMulticastTTL(OS_Socket& socket, int ttl);
OS_Status OS_socketLeaveMulticastGroup(OS_Socket& socket);

/// The first address of a name or a dotted address, in network byte order. It may block.
OS_Status OS_resolveHostName(const std::string& name, uint32_t& address);

[[nodiscard]] bool OS_isMulticastAddress(const std::string& dotted);

OS_Status OS_socketErrorFromWSA(int error);
