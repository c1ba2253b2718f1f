#pragma once

#include "lumisto/clock.h"
#include "platform/sound/PL_RealPlayer.h"

/// Makes a RealPlayer's play time the time of a media session, and starts and pauses that player with it.
class RE_RealClock : public ML_HostClock {
public:
    /// The record belongs to the session that it is given to, which ends it through `release`.
    [[nodiscard]] static ML_HostClock* create(const PL_RealRef<PL_RealPlayer>& player);
    /// Null unless the record is one of these.
    [[nodiscard]] static RE_RealClock* from(ML_HostClock* clock);

    [[nodiscard]] const PL_RealRef<PL_RealPlayer>& getPlayer() const { return m_player; }
    /// The media time less the player's, in seconds, at the last start.
    [[nodiscard]] double getOffset() const { return m_offset; }

private:
    explicit RE_RealClock(const PL_RealRef<PL_RealPlayer>& player);
    ~RE_RealClock();

    OS_Status startAt(double time);
    OS_Status pause();
    [[nodiscard]] double getPlayTime() const;

    const PL_RealRef<PL_RealPlayer> m_player;
    bool m_started = false;
    bool m_firstStart = true;
    double m_offset = 0;
};

/// Yields the result of a call to the host, and logs a failure.
PL_RealResult RE_logRealFailure(PL_RealResult result);
