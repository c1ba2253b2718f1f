/*
 * play() seeks, then records the range and resets the counters; deliver() checks each unit against
 * that range and fills the shared packet, and getMediaTimeAt() derives the clock from the same
 * start and end. Times are ticks of m_timeScale, so a derived class must set that before it
 * converts anything. The derived class also supplies seek() and findRandomAccessPoint().
 */
#include "player/dmif/local/DL_LocalChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kEndOfTime = std::numeric_limits<int64_t>::max();

} // namespace

void DL_LocalChannel::attach(const DL_ChannelSetup&)
{
    m_attached = true;
}

void DL_LocalChannel::detach()
{
    m_attached = false;
}

OS_Status DL_LocalChannel::play(int64_t playTime, double start, double end, double& playedStart)
{
    int64_t reached = 0;
    // Seeking comes first, so that a failure leaves the previous range and counters untouched. At
    // 90000 ticks per second, a start of 2.5 s is tick 225000; if the reader lands on 180000,
    // `playedStart` is 2.0 while the clock still starts at 2.5.
    OS_TRY(seek(toTicks(start), reached));
    playedStart = m_timeScale != 0 ? static_cast<double>(reached) / m_timeScale : 0.0;

    m_playTime = playTime;
    m_start = start;
    m_end = end;
    m_deliveredUnits = 0;
    m_deliveredBytes = 0;
    m_lastDTS = kNoTime;
    m_furthest = reached; // Skipping back to where the reader stands gains nothing.
    m_endOfStream = false;
    m_playing = true;
    return kOk;
}

void DL_LocalChannel::stop()
{
    OS_ASSERT(m_playing);
    // Marking the end makes a reader that checks the flag stop pulling units until the next
    // play().
    m_endOfStream = true;
    m_playing = false;
}

OS_Status DL_LocalChannel::skipAhead(int64_t time, int64_t& newTime)
{
    // A late decoder asks at every unit, so looking must be cheap. Comparing with the furthest time, not the
    // last, keeps a file whose time stamps run backwards from sending the decoder round in circles.
    newTime = -1;
    int64_t found = 0;
    OS_TRY(findRandomAccessPoint(time, found));
    if (found <= m_furthest)
        return kOk;

    OS_TRY(seek(time, newTime));
    m_furthest = found;
    return kOk;
}

OS_Status DL_LocalChannel::deliver(std::span<const uint8_t> bytes, int64_t dts, int64_t cts,
                                   bool isRandomAccessPoint, DL_Packet*& unit)
{
    // The end is exclusive: with an end of 2.0 s and 1000 ticks per second, a unit at 1999 goes
    // out and one at 2000 ends the stream.
    if (m_end >= 0.0 && static_cast<double>(dts) >= m_end * m_timeScale) {
        m_endOfStream = true;
        return kEndOfStream;
    }

    ++m_deliveredUnits;
    m_deliveredBytes += bytes.size();
    m_lastDTS = dts;
    m_furthest = std::max(m_furthest, dts);
    // The one packet is overwritten here, so the unit handed out before is no longer valid.
    m_packet = DL_Packet::wholeUnit(bytes, dts, cts, m_timeScale, isRandomAccessPoint);
    unit = &m_packet;
    return kOk;
}

int64_t DL_LocalChannel::getMediaTimeAt(int64_t milliseconds)
{
    const int64_t start = toTicks(m_start);
    const int64_t end = toTicks(m_end);
    const double elapsed = static_cast<double>(milliseconds) - static_cast<double>(m_playTime);
    const auto ticks = UT_saturate<int64_t>(elapsed * m_timeScale / 1000.0);
    if (ticks < 0)
        return start;

    // Comparing with the remaining room avoids overflow in the sum.
    const int64_t now = start > kEndOfTime - ticks ? kEndOfTime : start + ticks;
    return end >= 0 ? std::min(now, end) : now;
}

DL_ChannelStatistics DL_LocalChannel::getStatistics()
{
    return {.accessUnitBytes = static_cast<int64_t>(m_deliveredBytes),
            .accessUnitsReceived = static_cast<int32_t>(m_deliveredUnits),
            .accessUnitsExpected = static_cast<int32_t>(m_deliveredUnits),
            .transportKind = DL_TransportKind::kLocal};
}

int64_t DL_LocalChannel::toTicks(double seconds) const
{
    return UT_saturate<int64_t>(seconds * m_timeScale);
}

uint64_t DL_LocalChannel::toStreamTime(int64_t time) const
{
    // Taking the larger value first keeps the difference from going negative, which the unsigned
    // result could not hold.
    return static_cast<uint64_t>(std::max(time, m_startOffset) - m_startOffset);
}

int64_t DL_LocalChannel::toPresentationTime(uint64_t streamTime) const
{
    // A stream time beyond the room left above the offset is cut to it, so the sum stops at
    // kEndOfTime.
    const auto room = static_cast<uint64_t>(kEndOfTime - m_startOffset);
    return m_startOffset + static_cast<int64_t>(std::min(streamTime, room));
}
