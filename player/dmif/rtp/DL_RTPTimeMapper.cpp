/*
 * Media time is the reference media time plus the clock ticks since the reference, less frozen
 * ones, rescaled from the clock rate to the time scale.
 */
#include "player/dmif/rtp/DL_RTPTimeMapper.h"

#include "general/util/UT_Numbers.h"
#include "player/dmif/rtp/DL_TimeMath.h"

void DL_RTPTimeMapper::setReferenceSeconds(uint32_t clockTime, double seconds, bool newPosition)
{
    if (m_freezer) {
        if (!newPosition && m_freezer->resume(clockTime))
            return;
        m_freezer->reset();
    }
    setReference(clockTime, UT_saturate<int64_t>(m_timeScale * seconds));
}

void DL_RTPTimeMapper::setReference(uint32_t clockTime, int64_t mediaTime)
{
    m_referenceClockTime = clockTime;
    m_referenceMediaTime = DL_clampTime(mediaTime);
}

int64_t DL_RTPTimeMapper::toMediaTime(uint32_t clockTime) const
{
    // Signed 64-bit arithmetic keeps a time before the reference negative instead of wrapping.
    int64_t elapsed = int64_t{clockTime} - m_referenceClockTime;
    if (m_freezer)
        elapsed -= m_freezer->getFrozenOffset(clockTime);
    return m_referenceMediaTime + DL_rescale(elapsed, m_timeScale, m_clockRate);
}

void DL_RTPTimeMapper::noteArrival(uint32_t clockTime, int64_t mediaTime)
{
    if (!m_freezer)
        return;
    const int64_t lateness = std::max<int64_t>(toMediaTime(clockTime) - mediaTime, 0);
    // Lateness goes back to clock units: 9000 ticks at a time scale of 90000 are 100 units of a
    // 1000 Hz clock.
    const auto arrival = static_cast<uint32_t>(clockTime + DL_rescale(lateness, m_clockRate, m_timeScale));
    m_freezer->check(clockTime, arrival, static_cast<double>(mediaTime) / m_timeScale);
}
