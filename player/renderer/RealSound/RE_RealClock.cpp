/*
 * Backs a media session's clock with a host player. The constructor fills the record's function
 * pointers with lambdas that get back to the object through from() and its tag, then call its
 * methods. A start begins the player and fixes an offset; the time reported is the play time plus
 * that offset.
 */
#include "player/renderer/RealSound/RE_RealClock.h"

#include "general/os/OS_Debug.h"

namespace {

constexpr uint32_t kKindTag = 0x1B21C;

} // namespace

PL_RealResult RE_logRealFailure(PL_RealResult result)
{
    if (result != kRealOk)
        OS_LOG_WARNING(nullptr, "RealPlayer error: %08x", result);
    return result;
}

ML_HostClock* RE_RealClock::create(const PL_RealRef<PL_RealPlayer>& player)
{
    return new RE_RealClock(player);
}

RE_RealClock* RE_RealClock::from(ML_HostClock* clock)
{
    return clock && clock->kind == kKindTag ? static_cast<RE_RealClock*>(clock) : nullptr;
}

RE_RealClock::RE_RealClock(const PL_RealRef<PL_RealPlayer>& player) : ML_HostClock{}, m_player(player)
{
    self = this;
    kind = kKindTag;
    release = [](ML_HostClock* clock) { delete from(clock); };
    start = [](ML_HostClock* clock, double time) { return from(clock)->startAt(time); };
    stop = [](ML_HostClock* clock) { return from(clock)->pause(); };
    getTime = [](ML_HostClock* clock) { return from(clock)->getPlayTime() + from(clock)->m_offset; };
}

RE_RealClock::~RE_RealClock()
{
    if (m_started)
        m_player->stop();
}

OS_Status RE_RealClock::startAt(double time)
{
    if (!m_player)
        return kInternalError;
    if (!m_started) {
        if (!m_firstStart)
            RE_logRealFailure(m_player->seek(0));
        if (RE_logRealFailure(m_player->begin()) != kRealOk)
            return kInternalError;
        m_firstStart = false;
    }
    // Chosen so that the clock reads `time` at this moment: a start at 12 s with the player at 250
    // ms gives 11.75, and at 1250 ms the clock reads 13. A clock already running is only rebased.
    m_offset = time - getPlayTime();
    m_started = true;
    return kOk;
}

OS_Status RE_RealClock::pause()
{
    if (!m_player || (m_started && RE_logRealFailure(m_player->pause()) != kRealOk))
        return kInternalError;
    m_started = false;
    return kOk;
}

double RE_RealClock::getPlayTime() const
{
    return m_player ? m_player->getPlayTime() * 0.001 : 0;
}
