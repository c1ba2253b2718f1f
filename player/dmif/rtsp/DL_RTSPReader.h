#pragma once

#include "player/dmif/net/DL_Datagram.h"
#include "player/dmif/net/DL_IODispatcher.h"
#include "player/dmif/rtsp/DL_RTSPMessage.h"

#include <memory>
#include <string>
#include <vector>

enum class DL_RTSPMethod { kDescribe, kSetup, kPlay, kPause, kTeardown, kOptions };

/// Waits for the answer to one request. Exactly one of the two is called, unless the reader is closed first.
/// Both return false to make the reader stop at once.
class DL_RTSPResponseHandler {
public:
    virtual ~DL_RTSPResponseHandler() = default;

    virtual bool onError(OS_Status status) = 0;
    /// The message and the body are valid during the call.
    virtual bool onResponse(const DL_RTSPMessage& message, std::string_view body) = 0;
};

/// Takes the "$" frames of some interleaved channels.
class DL_InterleavedReceiver {
public:
    virtual ~DL_InterleavedReceiver() = default;

    /// Where the frames of a channel are to be put.
    [[nodiscard]] virtual DL_Allocator& getAllocator(uint32_t channel) = 0;
    virtual void onFrame(uint32_t channel, DL_Datagram frame) = 0;
};

/// Reads an RTSP connection: it separates interleaved frames from messages, gives each answer to the request
/// that waits for it, and times requests out. Every call needs the dispatcher's lock.
///
/// It must be owned through a shared pointer. It keeps itself alive while it calls a handler, which is thus
/// free to close and drop it.
class DL_RTSPReader final : public DL_IOEventHandler,
                            public DL_TimerHandler,
                            public std::enable_shared_from_this<DL_RTSPReader> {
public:
    explicit DL_RTSPReader(DL_IODispatcher& dispatcher);
    ~DL_RTSPReader() override { close(); }

    /// Starts reading from a borrowed handle or, with null, stops.
    OS_Status setIOHandle(DL_IOHandle* handle);

    /// Lets go of the handle, the handlers and the receivers. Nobody is called any more.
    void close();

    /// Announces a request before it is written. kRTSPBrokenConnection after a fatal failure.
    OS_Status expectResponse(DL_RTSPMethod method, uint32_t cseq, DL_RTSPResponseHandler& handler);
    /// The same for a request whose answer does not matter.
    OS_Status expectAnyResponse(DL_RTSPMethod method, uint32_t cseq);

    OS_Status registerInterleavedChannel(uint32_t channel, DL_InterleavedReceiver& receiver);
    void unregisterInterleavedChannel(uint32_t channel, const DL_InterleavedReceiver& receiver);

    /// Reports that a request could not be written, which fails the connection.
    void failRequest(OS_Status status) { fail(status); }

    /// Told once, after the waiting requests, when the connection fails for good; its onResponse is never
    /// called. Borrowed until close.
    void setConnectionHandler(DL_RTSPResponseHandler* handler) { m_connectionHandler = handler; }

    /// Makes the request that is being waited for time out at once.
    void expireNow();

    void handleIOEvent(DL_IOHandle& handle, OS_Status status) override;
    std::optional<float> onTimer(uint32_t now) override;

private:
    enum class State { kStart, kInterleavedData, kHeaders, kBody, kStopped };

    struct PendingRequest {
        uint32_t cseq;
        DL_RTSPResponseHandler* handler;
    };

    struct Channel {
        uint32_t number;
        DL_InterleavedReceiver* receiver;
    };

    OS_Status receive();
    [[nodiscard]] std::string_view held() const;

    // Each step returns true when the next may follow without more bytes.
    bool step();
    bool readStart();
    bool readInterleavedData();
    bool readHeaders();
    bool readBody();

    void deliverFrame(uint32_t channel, std::span<const uint8_t> bytes);
    [[nodiscard]] std::optional<size_t> findEndOfHeaders();
    OS_Status dispatchMessage();
    bool deliverResponse();

    void fail(OS_Status status);
    [[nodiscard]] DL_RTSPResponseHandler* takeOldestHandler();
    void restartTimeout();
    void detach();

    DL_IODispatcher& m_dispatcher;
    DL_IOHandle* m_handle = nullptr;
    State m_state = State::kStart;
    bool m_shortTimeout = false;
    std::vector<PendingRequest> m_pending; ///< Oldest first.
    std::vector<Channel> m_channels;

    // Bytes that were received and not yet used lie between the two positions.
    std::vector<uint8_t> m_buffer;
    size_t m_readPos = 0;
    size_t m_writePos = 0;

    // The message that is being read.
    size_t m_scanned = 0; ///< The held bytes before this do not end the headers.
    std::string m_headerText;
    std::unique_ptr<DL_RTSPMessage> m_message; ///< The first message decides the kind of all.
    DL_RTSPResponseHandler* m_currentHandler = nullptr;
    DL_RTSPResponseHandler* m_connectionHandler = nullptr;
    std::string m_body;
    size_t m_bodyLength = 0;
};
