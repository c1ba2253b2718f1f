#pragma once

#include "lumisto/clock.h"
#include "player/dmif/DL_SerializedSession.h"
#include "player/media/ML_Clock.h"
#include "player/media/ML_MediaSessionState.h"
#include "player/media/ML_MediaStream.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The media layer's side of one delivery session: its streams, its media clock, and the state machine
/// (ML_MediaSessionState) that decides which requests go out.
///
/// Shared by the media objects that play in step. Host thread only: the delivery's answers are collected
/// after each request and at each step.
class ML_MediaSession final : private DL_SessionListener, private ML_Clock {
public:
    /// Opens a clone of the prototype. The properties may be null.
    ML_MediaSession(const DL_Session& prototype, std::shared_ptr<const UT_Properties> properties);
    ML_MediaSession(const ML_MediaSession&) = delete;
    ML_MediaSession& operator=(const ML_MediaSession&) = delete;
    /// Closes the delivery and waits for that. The streams have been removed by then.
    ~ML_MediaSession() override;

    /// These five are described at ML_MediaObject.
    void play(double start, double end, float speed, bool prerollOnPlay);
    void start();
    void stop();
    void forgetStop() { m_stoppedAt.reset(); }
    /// A restart that ends a loop begins `lag` seconds into the range, the time by which the last loop has
    /// overrun its end. A negative lag begins the next loop that long before the last has reached its end,
    /// so that its data follow on from that end: the clock counts up to the start of the range meanwhile,
    /// from below it, and goes on as if the last loop had ended there.
    void restart(double lag = 0.0);
    /// Whether a loop can begin before the last has ended: the clock is the session's own, it plays from a
    /// local delivery, and every stream is sound, which is not held to the clock as pictures are.
    [[nodiscard]] bool canLeadIn() const;
    /// Ends a preroll at once when the delivery holds its data already, as a local delivery does, so that the
    /// clock starts in this step and not in the next; a network preroll goes on waiting for its data.
    void finishPreroll();

    /// One step at a time of OS_getMilliseconds. A time that is not negative becomes the media time, and so
    /// does the root's pace, at every step however close together: a host that gives the time needs no
    /// wall clock. Of several steps in one millisecond that read a clock only the first moves the media
    /// time, so that a child which shares the session cannot undo what the host asked of its parent.
    void setTime(double time, uint64_t milliseconds);
    [[nodiscard]] uint64_t getLastStep() const { return m_lastStep; }

    /// A clock that this one replaces is not released.
    void setHostClock(ML_HostClock* clock);
    [[nodiscard]] ML_HostClock* getHostClock() const { return m_hostClock; }

    /// While the pace holds a time, a clock without a host clock counts its seconds on it instead of on the
    /// wall clock, so that a child on a session of its own keeps to a host that steps faster or slower
    /// than real time, as its root does.
    void followPace(std::shared_ptr<const ML_HostPace> pace) { m_pace = std::move(pace); }
    /// The media time as of the last step.
    [[nodiscard]] double getClockTime() const { return m_clockTime; }

    /// The stream stays the session's until removeStream; setupStream attaches it to its channel.
    OS_Status createStream(const OD_ESDescriptor& esd, const ML_DecoderContext& context,
                           ML_MediaStream*& stream);
    void setupStream(ML_MediaStream& stream);
    void removeStream(ML_MediaStream& stream);
    /// Begins a preroll that is under way anew, so that it includes the streams attached since.
    void restartPreroll();

    /// Each is kNotReady while under way, then kOk or the failure. The clock's also becomes kEndOfStream, or
    /// the failure, when the delivery of a playing presentation stops, and is kNotReady while the host gives
    /// a time whose data has not come yet.
    OS_Status getOpenStatus() const { return m_openStatus; }
    OS_Status getClockStatus() const
    {
        return m_clockStatus == kOk && m_outrunsDelivery ? kNotReady : m_clockStatus;
    }
    /// Of the preroll, which a running clock has behind it.
    OS_Status getStatus() const { return m_clockStatus == kOk ? kOk : m_prerollStatus; }

    [[nodiscard]] const char* getStateName() const { return m_state->getName(); }
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] bool isPrerolling() const { return m_state->getId() == StateId::kPrerolling; }
    [[nodiscard]] bool isFrozen() { return m_delivery && m_delivery->isFrozen(nullptr); }

    /// Where the next start will begin.
    [[nodiscard]] double getPosition() const
    {
        if (m_requested.start >= 0.0)
            return m_requested.start;
        // A clock that counts up to the start of a loop begun ahead stands for that start.
        return m_leadIn < 0.0 ? std::max(m_clockTime, m_playRange.start) : m_clockTime;
    }
    [[nodiscard]] double getPlayStart() const { return m_playRange.start; }
    [[nodiscard]] double getPlayEnd() const { return m_playRange.end; }
    /// A session either plays at normal speed or does not play.
    [[nodiscard]] static float getPlaySpeed() { return 1.0f; }

    /// Counts the sessions of the process, from 1.
    [[nodiscard]] uint32_t getSerial() const { return m_serial; }
    [[nodiscard]] std::span<const uint8_t> getIOD() const { return m_iod; }
    [[nodiscard]] std::string getURL() const { return m_delivery ? m_delivery->getURL() : std::string(); }
    /// The delivery session, for another media session to clone; null when there is none.
    [[nodiscard]] const DL_Session* getPrototype() const { return m_working.get(); }

    [[nodiscard]] std::optional<ML_VideoSize> detectVideoSize();
    [[nodiscard]] bool needsAllChannels() { return m_delivery && m_delivery->needsAllChannels(); }
    /// Whether every stream of the presentation plays on this session, whichever clock it names.
    [[nodiscard]] bool carriesAllStreams();

private:
    friend class ML_MediaSessionState;
    using StateId = ML_MediaSessionState::Id;

    /// Seconds; a negative end is open.
    struct Range {
        double start = -1.0;
        double end = -1.0;
    };

    void onInitDone(OS_Status result, std::span<const uint8_t> iod) override;
    void onChannelOpened(OS_Status result, DL_Channel& channel) override;
    void onChannelSetup(OS_Status result, DL_Channel& channel) override;
    void onChannelClosed(OS_Status, DL_Channel&) override {}
    void onPlayDone(OS_Status result, double, double) override { m_state->onPlayDone(result); }
    void onPauseDone(OS_Status result) override { m_state->onPauseDone(result); }
    void onDeinitDone(OS_Status result) override { m_state->onDeinitDone(result); }

    /// The media time as of the last step.
    double getTime(uint64_t) const override { return m_clockTime; }
    void advanceClock(double time, uint64_t milliseconds);
    double paceBase();
    void beginClock();
    void checkPreroll();
    void checkRebuffering();
    void checkDelivery();
    void checkHostPace();
    [[nodiscard]] bool isPrerolledAt(double time) const
    {
        return m_prerollStatus == kOk && time == m_prerollTime;
    }

    void startStreams(bool prerolling);
    void stopStreams();
    [[nodiscard]] bool areStreamsReady() const;
    [[nodiscard]] ML_MediaStream* findStream(const DL_Channel& channel) const;
    void closeChannel(DL_Channel& channel);

    uint32_t m_serial;
    std::shared_ptr<const UT_Properties> m_properties;
    std::unique_ptr<DL_Session> m_working;
    std::optional<DL_SerializedSession> m_delivery; ///< Every request goes through this wrapper of m_working.
    std::vector<uint8_t> m_iod;
    std::vector<std::unique_ptr<ML_MediaStream>> m_streams;

    ML_MediaSessionState::All m_states = ML_MediaSessionState::makeAll(*this);
    ML_MediaSessionState* m_state = m_states.front().get();
    OS_Status m_openStatus = kNotReady;
    OS_Status m_clockStatus = kNotReady;
    OS_Status m_prerollStatus = kNotReady; ///< kOk while the delivery holds data for m_prerollTime.

    Range m_requested;
    float m_requestedSpeed = 1.0f;
    bool m_prerollOnPlay = false;
    bool m_started = false;
    /// The clock at the last stop, until the next start; that start resumes when it begins about there.
    std::optional<double> m_stoppedAt;
    bool m_resumes = false; ///< The streams go on where the last stop left them.
    Range m_playRange;
    double m_loopLag = 0.0; ///< Seconds into the range at which the clock starts again.
    double m_leadIn = 0.0;  ///< Zero, or the negative lag of a loop begun before the last ended.

    double m_bufferTime = -1.0;
    double m_prerollTime = -1.0;
    double m_prebufferedTime = 0.0; ///< How much the last preroll buffered.
    double m_freezeTime = 0.0;      ///< Of the freeze that is being rebuffered.

    ML_HostClock* m_hostClock = nullptr;
    bool m_hostGivesTime = false; ///< At the last step.
    bool m_outrunsDelivery = false;
    double m_clockTime = 0.0;
    uint64_t m_clockBase = 0; ///< The wall clock when play began.
    std::shared_ptr<const ML_HostPace> m_pace;
    std::optional<double> m_paceBase; ///< The pace at which the media time was the play start.
    uint64_t m_lastStep = UINT64_MAX;
};
