/*
 * Drives an RTSP reader from a string through a fake I/O handle. Each event makes the reader call
 * read, which hands over at most one piece, so small piece sizes show how the reader copes with
 * messages split at awkward places. The string is only viewed and must outlive the replay.
 */
#pragma once

#include "player/dmif/net/DL_Win32IODispatcher.h"
#include "player/dmif/rtsp/DL_RTSPReader.h"

#include <algorithm>
#include <tuple>

/// An RTSP reader that is fed prepared bytes, a few at a time, without a socket or a thread.
class ReplayedConnection {
public:
    ReplayedConnection(std::string_view bytes, size_t pieceSize) : m_handle(m_dispatcher, bytes, pieceSize)
    {
        std::ignore = reader->setIOHandle(&m_handle);
    }

    /// Gives the reader events for as long as it takes bytes.
    void replay()
    {
        // Ends after an event that took nothing. With 10 bytes, pieces of 4 and one read per
        // event, 6, 2 and 0 bytes are left, and a fourth event finds nothing more. The first
        // comparison is with SIZE_MAX, so even empty input gets one event.
        for (size_t left = SIZE_MAX; m_handle.rest.size() < left;) {
            left = m_handle.rest.size();
            reader->handleIOEvent(m_handle, kOk);
        }
    }

private:
    struct Handle final : DL_IOHandle {
        Handle(DL_IODispatcher& dispatcher, std::string_view bytes, size_t pieceSize)
            : DL_IOHandle(dispatcher), rest(bytes), pieceSize(pieceSize)
        {
            registerHandle();
        }
        ~Handle() override { unregisterHandle(); }

        OS_Status read(std::span<uint8_t> buffer, size_t& count) override
        {
            // At the end of the bytes this is 0, still with kOk.
            count = std::min({buffer.size(), rest.size(), pieceSize});
            std::ranges::copy(rest.substr(0, count), buffer.begin());
            rest.remove_prefix(count);
            return kOk;
        }

        OS_Status open() override { return kOk; }
        OS_Status connect(std::string_view, uint32_t) override { return kOk; }
        void close() override {}
        OS_Status write(std::span<const uint8_t>, size_t&) override { return kNotImplemented; }
        OS_Status wait(IOType, float, bool&) override { return kNotImplemented; }
        [[nodiscard]] const OS_Socket& getSocket() const override { return noSocket; }
        [[nodiscard]] const OS_Socket* getSocketFor(IOType, size_t) const override { return nullptr; }
        OS_Status setReceiveBufferSize(int) override { return kOk; }

        std::string_view rest;
        size_t pieceSize;
        OS_Socket noSocket;
    };

    DL_SystemClock m_clock;
    DL_Win32IODispatcher m_dispatcher{m_clock};
    Handle m_handle;

public:
    // Declared last because it is built from the dispatcher.
    const std::shared_ptr<DL_RTSPReader> reader = std::make_shared<DL_RTSPReader>(m_dispatcher);
};
