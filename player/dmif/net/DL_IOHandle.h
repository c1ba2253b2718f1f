#pragma once

#include "general/os/OS_Socket.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>

class DL_IODispatcher;
class DL_IOHandle;

/// Something that waits for a handle to become ready.
class DL_IOEventHandler {
public:
    virtual ~DL_IOEventHandler() = default;

    /// Runs on the I/O thread under the dispatcher's lock, and may destroy the handle and itself. `status` is
    /// the socket's error for WRITE and CONNECT; a READ handler learns of errors and of the end by reading.
    virtual void handleIOEvent(DL_IOHandle& handle, OS_Status status) = 0;
};

/// A connection whose readiness a dispatcher reports. Its owner opens it, connects it (which registers it),
/// gives it handlers, and ends it with `DL_IODispatcher::closeHandle`, all under the dispatcher's lock.
class DL_IOHandle {
public:
    enum IOType { READ, WRITE, CONNECT };
    static constexpr size_t kIOTypeCount = 3;
    static constexpr size_t kMaxSockets = 2;

    explicit DL_IOHandle(DL_IODispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    DL_IOHandle(const DL_IOHandle&) = delete;
    DL_IOHandle& operator=(const DL_IOHandle&) = delete;
    virtual ~DL_IOHandle() = default;

    /// The handler is borrowed; null stops the events of that type.
    OS_Status setIOHandler(IOType type, DL_IOEventHandler* handler);
    void clearIOHandler(IOType type) { std::ignore = setIOHandler(type, nullptr); }

    virtual OS_Status open() = 0;
    /// Starts connecting. A port of 0 keeps the one that the handle has.
    virtual OS_Status connect(std::string_view host, uint32_t port) = 0;
    virtual void close() = 0;

    /// Never blocks, and so may write fewer bytes than offered, or none.
    virtual OS_Status write(std::span<const uint8_t> bytes, size_t& written) = 0;
    /// Never blocks; a count of 0 with kOk means that nothing is waiting.
    virtual OS_Status read(std::span<uint8_t> buffer, size_t& count) = 0;
    /// Blocks until the handle is ready for that type, or the time has passed.
    virtual OS_Status wait(IOType type, float seconds, bool& ready) = 0;

    /// To be called once the connection is up, before anything is written.
    virtual OS_Status onConnected() { return kOk; }

    /// The socket whose local address other sockets may bind to.
    [[nodiscard]] virtual const OS_Socket& getSocket() const = 0;
    /// The socket whose readiness is an event of that type, or null. Only CONNECT can have a second one.
    [[nodiscard]] virtual const OS_Socket* getSocketFor(IOType type, size_t which) const = 0;

    virtual OS_Status setReceiveBufferSize(int bytes) = 0;

protected:
    void registerHandle();
    void unregisterHandle();

    /// kBadHostName for a name that is too long, kAddressNotValid for a port beyond 65535.
    static OS_Status checkEndpoint(std::string_view host, uint32_t port);

private:
    DL_IODispatcher& m_dispatcher;
};
