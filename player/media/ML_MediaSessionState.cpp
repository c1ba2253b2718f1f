/*
 * Turns the session's calls and the delivery's answers into requests, with one state object per
 * phase and m_state pointing at the current one. The usual way leads from Created through Opening
 * to Open, then through PrerollStarting, Prerolling and Starting to Playing, with a detour through
 * the rebuffering states when the channels freeze. A state that waits for an answer keeps a
 * request that comes in meanwhile in m_held and replays it into the state that follows. The states
 * own no media data: they write the session's statuses, play range and clock time, which its step
 * functions read.
 */
#include "player/media/ML_MediaSessionState.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"
#include "player/media/ML_MediaSession.h"

#include <utility>

// A request to the delivery is always the last thing that an event does: a local delivery answers at once,
// so the session may be several states further when the call returns.

/// The base of the states that wait for an answer.
class ML_MediaSessionState::Waiting : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    // There is one slot, so the latest call replaces any earlier one: start(5, 9) followed by
    // stop() before the answer leaves only the stop to be replayed.
    void close() override { m_held = {Request::Kind::kClose, -1.0, -1.0}; }
    void preroll(double time) override { m_held = {Request::Kind::kPreroll, time, -1.0}; }
    void start(double time, double end) override { m_held = {Request::Kind::kStart, time, end}; }
    void stop() override { m_held = {Request::Kind::kStop, -1.0, -1.0}; }
};

class ML_MediaSessionState::Created final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    void open(const DL_Session& prototype) override
    {
        m_session.m_working = prototype.clone();
        if (!m_session.m_working) {
            m_session.m_openStatus = kOutOfMemory;
            enter(Id::kDead);
            return;
        }
        // The wrapper works on the clone in m_working, so it has to be destroyed before the clone.
        m_session.m_delivery.emplace(*m_session.m_working);
        // The state changes before the request, because the answer to init may arrive during
        // processEvents and has to find Opening.
        enter(Id::kOpening);
        delivery().init(m_session, m_session.m_properties.get());
        delivery().processEvents();
    }

    // With no delivery to shut down, the session is dead at once and its destructor has nothing to
    // wait for.
    void close() override { enter(Id::kDead); }
};

class ML_MediaSessionState::Opening final : public Waiting {
public:
    using Waiting::Waiting;

    /// Lets a delivery that waits for its server give up at once.
    void close() override
    {
        enter(Id::kCancelled);
        delivery().onReposition();
    }

    void onInitDone(OS_Status result, std::span<const uint8_t> iod) override
    {
        // A delivery that failed to open needs no deinit, and a request held meanwhile is dropped.
        if (result != kOk) {
            m_session.m_openStatus = result;
            enter(Id::kDead);
            return;
        }
        m_session.m_openStatus = OS_guarded([&] {
            m_session.m_iod.assign(iod.begin(), iod.end());
            return kOk;
        });
        // The delivery is open by now, so a failed copy has to go through Closing rather than
        // straight to Dead.
        if (m_session.m_openStatus != kOk)
            return requestDeinit();
        // Read before the replay, since a held start or preroll may run at once, and a finished
        // preroll records this value as the time it has buffered.
        m_session.m_bufferTime = delivery().getBufferTime();
        replayInto(Id::kOpen);
    }
};

/// Closed before the delivery had opened.
class ML_MediaSessionState::Cancelled final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    void onInitDone(OS_Status result, std::span<const uint8_t>) override
    {
        // The close has already been asked for, so an opening that succeeds all the same is undone
        // with a deinit.
        m_session.m_openStatus = kOpenCancelled;
        if (result == kOk)
            requestDeinit();
        else
            enter(Id::kDead);
    }
};

class ML_MediaSessionState::Closing final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    void close() override {}
    // Whatever the result, the session ends up dead; otherwise the destructor would poll for ever.
    void onDeinitDone(OS_Status) override { enter(Id::kDead); }
};

/// The delivery is open and idle.
class ML_MediaSessionState::Open final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    void close() override { requestDeinit(); }
    // Nothing plays here, but a stop that was held during a preroll may still be replayed into
    // this state.
    void stop() override {}

    void preroll(double time) override
    {
        // Data buffered for exactly this time are kept, not fetched again.
        if (!m_session.isPrerolledAt(time))
            beginPreroll(time, kNoRequest);
    }

    void start(double time, double end) override
    {
        // Clears the kEndOfStream or failure that an earlier play may have left.
        m_session.m_clockStatus = kNotReady;
        // Without buffered data the start travels along as the held request and is taken up when
        // the preroll is done.
        if (!m_session.isPrerolledAt(time))
            return beginPreroll(time, {Request::Kind::kStart, time, end});

        m_session.m_playRange = {time, end};
        enter(Id::kStarting);
        // The delivery goes on behind what it has buffered already: with a start at 10 and 2
        // seconds prebuffered it plays from 12, while the clock and the streams begin at 10.
        requestPlay(time + m_session.m_prebufferedTime, end, false);
    }

private:
    void beginPreroll(double time, const Request& held)
    {
        m_session.m_prerollStatus = kNotReady;
        m_session.m_prerollTime = time;
        requestPreroll(held);
    }
};

class ML_MediaSessionState::PrerollStarting final : public Waiting {
public:
    using Waiting::Waiting;

    void close() override
    {
        Waiting::close();
        delivery().onReposition();
    }

    void preroll(double time) override
    {
        Waiting::preroll(time);
        announce(time);
    }

    void start(double time, double end) override
    {
        Waiting::start(time, end);
        announce(time);
    }

    void onPlayDone(OS_Status result) override
    {
        if (result != kOk)
            return fail(result);
        // The end is that of a held start; other requests held here carry -1, an open end.
        m_session.m_playRange = {m_session.m_prerollTime, m_held.end};
        m_session.m_clockTime = m_session.m_prerollTime;
        m_session.startStreams(true);
        // A start held for the preroll time is only held again by Prerolling, until the buffers
        // are full; one for another time makes it pause and preroll anew.
        replayInto(Id::kPrerolling);
    }

private:
    /// Lets the delivery give up a preroll that nobody wants any more.
    void announce(double time)
    {
        // While a preroll at 0 is being set up, a start at 0 can still use it, but a start at 30
        // cannot.
        if (time != m_session.m_prerollTime)
            delivery().onReposition();
    }

    void fail(OS_Status result)
    {
        m_session.m_prerollStatus = result;
        if (!holdsStartAtPrerollTime())
            return replayInto(Id::kOpen);
        m_session.m_clockStatus = result; // Passing the start on would only repeat the failure.
        enter(Id::kOpen);
    }
};

/// The delivery plays to fill its buffers.
class ML_MediaSessionState::Prerolling final : public Waiting {
public:
    using Waiting::Waiting;

    void close() override { enter(Id::kOpen).close(); }

    void preroll(double time) override
    {
        // Replaces a held start as well, so that the preroll then ends in a pause instead of in
        // play.
        if (time == m_session.m_prerollTime)
            return Waiting::preroll(time);
        pauseDelivery();
        enter(Id::kOpen).preroll(time);
    }

    void restartPreroll() override
    {
        pauseDelivery();
        // The held request is passed on, so that a start waiting for this preroll is not lost.
        requestPreroll(m_held);
    }

    void start(double time, double end) override
    {
        if (time == m_session.m_prerollTime)
            return Waiting::start(time, end);
        m_session.m_clockStatus = kNotReady;
        pauseDelivery();
        enter(Id::kOpen).start(time, end);
    }

    void onPrerollDone(OS_Status result) override
    {
        m_session.m_prerollStatus = result;
        if (result != kOk) {
            if (holdsStartAtPrerollTime())
                m_session.m_clockStatus = result;
            pauseDelivery();
            enter(Id::kOpen);
        } else if (holdsStartAtPrerollTime()) {
            // Set again because the start, and with it the end, may have come after the preroll
            // began to play.
            m_session.m_playRange = {m_held.time, m_held.end};
            enter(Id::kStarting).onPlayDone(kOk); // The delivery is playing already.
        } else {
            // m_prerollStatus stays kOk, so a later start at the same time goes straight to
            // Starting.
            pauseDelivery();
            replayInto(Id::kOpen);
        }
    }
};

class ML_MediaSessionState::Starting final : public Waiting {
public:
    using Waiting::Waiting;

    void onPlayDone(OS_Status result) override
    {
        // Play uses up the buffered data, so the next start has to preroll again, even at the same
        // time.
        m_session.m_prerollStatus = kNotReady;
        m_session.m_clockStatus = result;
        if (result != kOk)
            return replayInto(Id::kOpen);
        // Comes before the streams start, since they may read the media time from this clock.
        // Streams that still play from the preroll are not started a second time.
        m_session.beginClock();
        m_session.startStreams(false);
        replayInto(Id::kPlaying);
    }
};

class ML_MediaSessionState::Playing final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    void close() override { enter(Id::kOpen).close(); }
    void preroll(double time) override { halt().preroll(time); }
    void start(double time, double end) override { halt().start(time, end); }
    void stop() override { halt(); }

    /// The streams go on playing: their channels' clocks stand still by themselves.
    void rebuffer(double freezeTime) override
    {
        // Pauses the delivery alone; pauseDelivery would stop the streams too. In a range from 0
        // to 60 that freezes at 12.5, the delivery is then asked to play from 12.5 to 60.
        delivery().pause();
        enter(Id::kRebufferingStarting);
        requestPlay(freezeTime, m_session.m_playRange.end, false);
    }

private:
    ML_MediaSessionState& halt()
    {
        // Any status but kOk keeps advanceClock from counting on by itself.
        m_session.m_clockStatus = kNotReady;
        pauseDelivery();
        return enter(Id::kOpen);
    }
};

class ML_MediaSessionState::RebufferingStarting final : public Waiting {
public:
    using Waiting::Waiting;

    void onPlayDone(OS_Status result) override
    {
        if (result == kOk)
            return replayInto(Id::kRebuffering);
        m_session.m_clockStatus = result;
        // The delivery was paused before this play request, so only the streams are left to stop.
        m_session.stopStreams();
        replayInto(Id::kOpen);
    }
};

/// Like PLAYING, except that the channels are known to be frozen.
class ML_MediaSessionState::Rebuffering final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    // Each request passes through Playing, whose handling of it applies here unchanged.
    void close() override { enter(Id::kPlaying).close(); }
    void preroll(double time) override { enter(Id::kPlaying).preroll(time); }
    void start(double time, double end) override { enter(Id::kPlaying).start(time, end); }
    void stop() override { enter(Id::kPlaying).stop(); }
    // Needs no request, as the delivery already plays and the streams were never stopped.
    void resume() override { enter(Id::kPlaying); }
};

class ML_MediaSessionState::Dead final : public ML_MediaSessionState {
public:
    using ML_MediaSessionState::ML_MediaSessionState;

    // Requests are ignored, so that a session whose opening failed can still be closed by its
    // destructor.
    void close() override {}
    void preroll(double) override {}
    void start(double, double) override {}
    void stop() override {}
};

ML_MediaSessionState::All ML_MediaSessionState::makeAll(ML_MediaSession& session)
{
    // The order has to match the values of Id, which enter uses as an index, and the names in
    // getName. The first entry is the state in which a session begins.
    return {
        std::make_unique<Created>(session, Id::kCreated),
        std::make_unique<Opening>(session, Id::kOpening),
        std::make_unique<Cancelled>(session, Id::kCancelled),
        std::make_unique<Closing>(session, Id::kClosing),
        std::make_unique<Open>(session, Id::kOpen),
        std::make_unique<PrerollStarting>(session, Id::kPrerollStarting),
        std::make_unique<Prerolling>(session, Id::kPrerolling),
        std::make_unique<Starting>(session, Id::kStarting),
        std::make_unique<Playing>(session, Id::kPlaying),
        std::make_unique<RebufferingStarting>(session, Id::kRebufferingStarting),
        std::make_unique<Rebuffering>(session, Id::kRebuffering),
        std::make_unique<Dead>(session, Id::kDead),
    };
}

const char* ML_MediaSessionState::getName() const
{
    constexpr std::array<const char*, std::tuple_size_v<All>> kNames{
        "CREATED",          "OPENING",    "CANCELLED", "CLOSING", "OPEN",
        "PREROLL_STARTING", "PREROLLING", "STARTING",  "PLAYING", "REBUFFERING_STARTING",
        "REBUFFERING",      "DEAD"};
    return kNames[static_cast<size_t>(m_id)];
}

void ML_MediaSessionState::illegal()
{
    OS_ASSERT(0);
}

ML_MediaSessionState& ML_MediaSessionState::enter(Id id, const Request& held)
{
    ML_MediaSessionState& next = *m_session.m_states[static_cast<size_t>(id)];
    // Overwrites whatever the state object still held from an earlier visit, which would otherwise
    // be replayed.
    next.m_held = held;
    m_session.m_state = &next;
    return next;
}

void ML_MediaSessionState::replayInto(Id id)
{
    // Taken out before the change of state, because the replayed call may lead back into this same
    // object and fill m_held anew.
    const Request request = std::exchange(m_held, kNoRequest);
    ML_MediaSessionState& next = enter(id);
    switch (request.kind) {
    case Request::Kind::kNone: break;
    case Request::Kind::kClose: next.close(); break;
    case Request::Kind::kPreroll: next.preroll(request.time); break;
    case Request::Kind::kStart: next.start(request.time, request.end); break;
    case Request::Kind::kStop: next.stop(); break;
    }
}

bool ML_MediaSessionState::holdsStartAtPrerollTime() const
{
    // An exact comparison will do, since the preroll time is a copy of a requested time and not a
    // computed one.
    return m_held.kind == Request::Kind::kStart && m_held.time == m_session.m_prerollTime;
}

DL_SerializedSession& ML_MediaSessionState::delivery() const
{
    return *m_session.m_delivery;
}

void ML_MediaSessionState::requestPlay(double start, double end, bool reposition)
{
    delivery().play(start, end, reposition);
    delivery().processEvents();
}

void ML_MediaSessionState::requestPreroll(const Request& held)
{
    enter(Id::kPrerollStarting, held);
    // The end is left open: a preroll only fills the buffers, and the range's own end goes out
    // with the play request from Open.
    requestPlay(m_session.m_prerollTime, -1.0, true);
}

void ML_MediaSessionState::requestDeinit()
{
    enter(Id::kClosing);
    // Events are not processed here; an answer still to come is collected at the next setTime,
    // which the destructor repeats until the state is Dead.
    delivery().deinit();
}

/// Only queues the pause, so that the caller can still change state.
void ML_MediaSessionState::pauseDelivery()
{
    m_session.stopStreams();
    delivery().pause();
}
