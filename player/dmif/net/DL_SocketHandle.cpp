/*
 * Takes one socket through open, connect and close, either as a plain connection or as a member of
 * a multicast group. A TTL above 0 selects multicast, and both open and connect branch on it, so
 * it has to be set before open. The dispatcher learns of the handle only when connect has
 * succeeded, and close withdraws it again before the socket goes.
 */
#include "player/dmif/net/DL_SocketHandle.h"

#include "general/os/OS_Debug.h"

#include <tuple>
#include <utility>

DL_SocketHandle::DL_SocketHandle(DL_IODispatcher& dispatcher, OS_SocketKind kind, uint32_t remotePort,
                                 uint16_t localPort, const DL_IOHandle* addressSource)
    : DL_IOHandle(dispatcher), m_kind(kind), m_remotePort(remotePort), m_localPort(localPort)
{
    // The address is only a preference: without a source, or with one that has no socket, it stays
    // 0.
    if (addressSource && addressSource->getSocket())
        std::ignore = OS_socketGetLocalAddress(addressSource->getSocket(), m_localAddress);
}

OS_Status DL_SocketHandle::setMulticastTTL(uint16_t ttl)
{
    // An existing socket was created for the other mode, and connect would then treat it as
    // multicast.
    if (m_socket) {
        OS_LOG_ERROR("SocketHandle", "Socket has already been created, confguration time is off... ");
        return kInternalError;
    }
    if (ttl == 0) {
        OS_LOG_ERROR("SocketHandle",
                     "Specified TimeToLive value for multicast Channel has to be at less equal to 1; \n"
                     " current value = %d",
                     ttl);
        return kInternalError;
    }
    m_ttlValue = ttl;
    return kOk;
}

OS_Status DL_SocketHandle::open()
{
    if (!isMulticast()) {
        OS_TRY(OS_socketCreate(m_kind, m_localAddress, m_localPort, m_socket));
    } else {
        // Checked before the cast, which would turn a port of 65537 into 1. The host is not known
        // until connect.
        OS_TRY(checkEndpoint({}, m_remotePort));
        OS_TRY(OS_socketCreateReusable(m_kind, static_cast<uint16_t>(m_remotePort), m_socket));
    }
    // Before anything arrives, which the kernel would otherwise stamp only when it is read.
    if (m_kind == OS_SocketKind::kDatagram)
        OS_socketStampArrivals(m_socket);
    return kOk;
}

OS_Status DL_SocketHandle::connect(std::string_view host, uint32_t port)
{
    // A multicast socket was already created on its remote port, so another port comes too late.
    // Port 0 keeps the one from the constructor.
    if (port != 0 && !isMulticast())
        m_remotePort = port;
    OS_TRY(checkEndpoint(host, m_remotePort));

    const auto remotePort = static_cast<uint16_t>(m_remotePort);
    if (isMulticast()) {
        OS_TRY(OS_socketJoinMulticastGroup(m_socket, std::string(host), remotePort, m_ttlValue));
        // Set only after a successful join, so that close leaves no group that was never entered.
        m_joined = true;
    } else {
        OS_TRY(OS_socketConnect(m_socket, std::string(host), remotePort));
    }
    registerHandle();
    return kOk;
}

void DL_SocketHandle::close()
{
    if (!m_socket)
        return;
    // Comes first, so that the dispatcher does not go on polling a descriptor that is closed or
    // already belongs to another socket.
    unregisterHandle();
    if (std::exchange(m_joined, false))
        std::ignore = OS_socketLeaveMulticastGroup(m_socket);
    OS_socketClose(m_socket);
}

OS_Status DL_SocketHandle::write(std::span<const uint8_t> bytes, size_t& written)
{
    return OS_socketSend(m_socket, bytes, written);
}

OS_Status DL_SocketHandle::read(std::span<uint8_t> buffer, size_t& count)
{
    // Only datagrams are timed: the bytes of a stream come in pieces that its frames do not follow.
    if (m_kind == OS_SocketKind::kStream)
        return OS_socketReceive(m_socket, buffer, count);
    return OS_socketReceive(m_socket, buffer, count, m_lastArrival);
}

OS_Status DL_SocketHandle::wait(IOType type, float seconds, bool& ready)
{
    return OS_socketWait(m_socket, type == READ ? OS_SocketWaitMode::kRead : OS_SocketWaitMode::kWrite,
                         seconds, ready);
}

const OS_Socket* DL_SocketHandle::getSocketFor(IOType /*type*/, size_t which) const
{
    // One socket serves every type, so only index 0 exists; null tells the dispatcher that there
    // is nothing to watch.
    return which == 0 ? &m_socket : nullptr;
}

OS_Status DL_SocketHandle::setReceiveBufferSize(int bytes)
{
    return OS_socketSetReceiveBufferSize(m_socket, bytes);
}
