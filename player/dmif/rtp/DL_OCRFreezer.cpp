/*
 * Keeps a running total of frozen ticks together with the time up to which it counts, m_lastTime.
 * Clocks stand still while that time lies ahead or a rebuffering is pending; check starts or
 * extends a freeze, and resume ends the pending state.
 */
#include "player/dmif/rtp/DL_OCRFreezer.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>

namespace {

constexpr double kDefaultRebufferDelay = 1.0;
constexpr double kMinimumThreshold = 0.5;

double thresholdSeconds(double bufferSeconds)
{
    const double delay = OS_getConfigDouble("network.rebufferDelay", kDefaultRebufferDelay);
    // A buffer of 5 s with a delay of 1 s gives 4 s; one of 1.2 s gives the minimum of 0.5 s.
    return std::max(kMinimumThreshold, bufferSeconds - delay);
}

} // namespace

DL_OCRFreezer::DL_OCRFreezer(uint32_t clockRate, double bufferSeconds)
    : m_thresholdTicks(UT_saturate<uint32_t>(clockRate * thresholdSeconds(bufferSeconds)))
{}

bool DL_OCRFreezer::isFrozen(uint32_t now, double* freezeTime) const
{
    const bool frozen = m_needsRebuffer || now < m_lastTime;
    if (frozen && freezeTime)
        *freezeTime = m_freezeTime;
    return frozen;
}

int64_t DL_OCRFreezer::getFrozenOffset(uint32_t now) const
{
    // Takes back what is counted ahead: a total of 300 up to tick 1300 gives 100 at tick 1100.
    return isFrozen(now) ? m_frozenTotal - m_lastTime + now : m_frozenTotal;
}

void DL_OCRFreezer::check(uint32_t now, uint32_t arrival, double packetSeconds)
{
    if (!m_enabled)
        return;
    if (isFrozen(now)) {
        freezeUntil(arrival);
    } else if (arrival > uint64_t{now} + m_thresholdTicks) {
        m_lastTime = now;
        freezeUntil(arrival);
        // A resumed server goes back to a key frame. Asking for that once more would bring it no sooner.
        if (m_resumeTime && packetSeconds <= m_freezeTime)
            return;
        OS_LOG_WARNING("", "Freezing at %f", packetSeconds);
        m_needsRebuffer = true;
        m_freezeTime = packetSeconds;
    }
}

bool DL_OCRFreezer::resume(uint32_t now)
{
    if (!isFrozen(now))
        return m_resumeTime == now;
    // The maximum keeps a freeze that already reaches beyond `now` from being cut short.
    freezeUntil(std::max(now, m_lastTime));
    m_needsRebuffer = false;
    m_resumeTime = now;
    return true;
}

void DL_OCRFreezer::reset()
{
    m_needsRebuffer = false;
    m_freezeTime = 0.0;
    m_frozenTotal = 0;
    m_lastTime = 0;
    m_resumeTime.reset();
}

void DL_OCRFreezer::freezeUntil(uint32_t time)
{
    m_frozenTotal += int64_t{time} - m_lastTime;
    m_lastTime = time;
}
