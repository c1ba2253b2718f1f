#pragma once

#include "lumisto/status.h"
#include "player/dmif/rtp/DL_RTPTransport.h"

#include <cstdint>
#include <span>
#include <string_view>

class DL_SDPSessionDescription;

/// Is told of every play answer, like a transport, for a stream that has none.
class DL_PlayListener {
public:
    virtual ~DL_PlayListener() = default;

    virtual OS_Status OnPlay(const DL_PlayInfo& play) = 0;
    virtual void OnPlayFailed() = 0;
};

/// Receives the answers of a DL_NetSession, with the dispatcher's lock held, on the I/O thread or from inside
/// the request. It may make further requests from an answer, but must not destroy the session there.
class DL_NetSessionListener {
public:
    virtual ~DL_NetSessionListener() = default;

    /// The description (null after a failure) and the bytes of the initial object descriptor belong to the
    /// session. Both may be gone by the time that OnTeardownDone is called.
    virtual void OnOpenDone(OS_Status status, const DL_SDPSessionDescription* description,
                            std::span<const uint8_t> initialObjectDescriptor) = 0;
    virtual void OnSetupDone(OS_Status status, DL_RTPTransport& transport) = 0;
    /// The range that is played; -1.0 and -1.0 after a failure.
    virtual void OnPlayDone(OS_Status status, double start, double end) = 0;
    virtual void OnPauseDone(OS_Status status) = 0;
    virtual void OnTeardownDone(OS_Status status) = 0;

    /// Not an answer: the control connection failed for good while no teardown was under way. Any request
    /// that was waiting has had its own answer first.
    virtual void OnConnectionLost(OS_Status /*status*/) {}
};

/// The protocol side of a network presentation: an RTSP conversation, or an SDP description on its own.
///
/// Every call needs the dispatcher's lock. One request runs at a time, and each is answered once through the
/// listener, failures included.
class DL_NetSession {
public:
    enum SessionType { SESSION_TYPE_RTSP, SESSION_TYPE_SDP };

    virtual ~DL_NetSession() = default;

    [[nodiscard]] virtual SessionType GetSessionType() const = 0;

    virtual void Open(std::string_view url) = 0;
    /// The transport is borrowed until Teardown.
    virtual void Setup(DL_RTPTransport& transport) = 0;
    /// Plays a range in seconds, open when `end` is negative. See DL_PlayInfo for the flag.
    virtual void Play(double start, double end, bool newPosition) = 0;
    virtual void Pause() = 0;
    virtual void Teardown() = 0;

    /// Announces that the media layer will play from another position. Has no answer.
    virtual void Reposition() = 0;

    /// The listener is borrowed for as long as the session may be asked to play.
    virtual void AddPlayListener(DL_PlayListener& listener) = 0;

    /// True when the streams' time stamps cannot be tied to the presentation's time.
    [[nodiscard]] virtual bool UsesWallClockPrebuffer() const = 0;
};
