#pragma once

#include "lumisto/status.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class DL_SerializedSession;
class DL_Session;
class ML_MediaSession;

/// One of the twelve states of an ML_MediaSession, which owns them and hands the current one every request
/// and every answer of the delivery. An event that a state does not override is illegal in it: it is
/// logged and changes nothing.
///
///     CREATED -> OPENING -> OPEN -> PREROLL_STARTING -> PREROLLING -> STARTING -> PLAYING
///                   |        |  `----------- already prerolled ----------^         |   ^
///                   v        v                                                     v   |
///              CANCELLED -> CLOSING -> DEAD               REBUFFERING_STARTING -> REBUFFERING
///
/// A stop, a new position and a failed play all lead back to OPEN. The states that wait for an answer hold
/// back the last request made meanwhile, and pass it on to the state that follows.
class ML_MediaSessionState {
public:
    enum class Id {
        kCreated,
        kOpening,
        kCancelled,
        kClosing,
        kOpen,
        kPrerollStarting,
        kPrerolling,
        kStarting,
        kPlaying,
        kRebufferingStarting,
        kRebuffering,
        kDead,
    };
    using All = std::array<std::unique_ptr<ML_MediaSessionState>, static_cast<size_t>(Id::kDead) + 1>;

    /// One of each, in the order of their ids.
    static All makeAll(ML_MediaSession& session);

    ML_MediaSessionState(ML_MediaSession& session, Id id) : m_session(session), m_id(id) {}
    virtual ~ML_MediaSessionState() = default;

    [[nodiscard]] Id getId() const { return m_id; }
    [[nodiscard]] const char* getName() const;

    virtual void open(const DL_Session& /*prototype*/) { illegal(); }
    virtual void close() { illegal(); }
    virtual void preroll(double /*time*/) { illegal(); }
    virtual void restartPreroll() { illegal(); }
    virtual void start(double /*time*/, double /*end*/) { illegal(); }
    virtual void stop() { illegal(); }
    virtual void rebuffer(double /*freezeTime*/) { illegal(); }
    virtual void resume() { illegal(); }

    virtual void onInitDone(OS_Status, std::span<const uint8_t> /*iod*/) { illegal(); }
    virtual void onDeinitDone(OS_Status) { illegal(); }
    virtual void onPrerollDone(OS_Status) { illegal(); }
    virtual void onPlayDone(OS_Status) { illegal(); }
    /// Nothing waits for a pause: the delivery runs its requests in order.
    void onPauseDone(OS_Status) {}

private:
    // Nested, so that they share this class's access to the session.
    class Waiting;
    class Created;
    class Opening;
    class Cancelled;
    class Closing;
    class Open;
    class PrerollStarting;
    class Prerolling;
    class Starting;
    class Playing;
    class RebufferingStarting;
    class Rebuffering;
    class Dead;

    struct Request {
        enum class Kind { kNone, kClose, kPreroll, kStart, kStop };

        Kind kind;
        double time;
        double end;
    };
    static constexpr Request kNoRequest{Request::Kind::kNone, -1.0, -1.0};

    static void illegal();

    /// Makes a state current, holding the given request.
    ML_MediaSessionState& enter(Id id, const Request& held = kNoRequest);
    /// Enters a state and sends it the request that this one held.
    void replayInto(Id id);
    [[nodiscard]] bool holdsStartAtPrerollTime() const;

    [[nodiscard]] DL_SerializedSession& delivery() const;
    void requestPlay(double start, double end, bool reposition);
    void requestPreroll(const Request& held);
    void requestDeinit();
    void pauseDelivery();

    ML_MediaSession& m_session;
    Id m_id;
    Request m_held = kNoRequest;
};
