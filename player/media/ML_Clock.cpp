/*
 * Converts a channel's time-scale units to seconds, 180000 at 90000 giving 2.0; while stopped or
 * without a time scale, the start time stands.
 */
#include "player/media/ML_Clock.h"

#include "player/dmif/DL_Channel.h"

#include <algorithm>

double ML_ChannelClock::getTime(uint64_t milliseconds) const
{
    const uint32_t timeScale = m_running ? m_channel.getTimeScale() : 0;
    if (timeScale == 0)
        return m_startTime;
    return std::max(m_startTime,
                    static_cast<double>(m_channel.getMediaTimeAt(static_cast<int64_t>(milliseconds)))
                        / timeScale);
}
