#pragma once

#include "player/dmif/net/DL_IOHandle.h"

/// A handle over one socket: TCP, unicast UDP, or a member of a multicast group.
class DL_SocketHandle final : public DL_IOHandle {
public:
    /// With an `addressSource`, the socket leaves through the same interface as that handle's connection.
    DL_SocketHandle(DL_IODispatcher& dispatcher, OS_SocketKind kind, uint32_t remotePort,
                    uint16_t localPort = 0, const DL_IOHandle* addressSource = nullptr);
    ~DL_SocketHandle() override { close(); }

    /// Makes this a multicast handle, which listens on the remote port and joins the host given to `connect`.
    /// kInternalError after `open`, and for a TTL of 0.
    OS_Status setMulticastTTL(uint16_t ttl);

    OS_Status open() override;
    OS_Status connect(std::string_view host, uint32_t port) override;
    void close() override;
    OS_Status write(std::span<const uint8_t> bytes, size_t& written) override;
    OS_Status read(std::span<uint8_t> buffer, size_t& count) override;
    /// When the datagram of the last read came, as OS_getMilliseconds read then: the kernel's time where it
    /// tells, else when it was read. 0 for a stream.
    [[nodiscard]] uint64_t getLastArrival() const { return m_lastArrival; }
    OS_Status wait(IOType type, float seconds, bool& ready) override;
    [[nodiscard]] const OS_Socket& getSocket() const override { return m_socket; }
    [[nodiscard]] const OS_Socket* getSocketFor(IOType type, size_t which) const override;
    OS_Status setReceiveBufferSize(int bytes) override;

private:
    [[nodiscard]] bool isMulticast() const { return m_ttlValue > 0; }

    OS_Socket m_socket;
    OS_SocketKind m_kind;
    uint32_t m_localAddress = 0;
    uint32_t m_remotePort;
    uint16_t m_localPort;
    uint16_t m_ttlValue = 0;
    bool m_joined = false;
    uint64_t m_lastArrival = 0;
};
