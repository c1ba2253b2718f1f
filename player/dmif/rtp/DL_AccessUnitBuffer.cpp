/*
 * Queues access units in a linked list that owns them and counts their memory. After start,
 * handlePacket tests arrivals until one may begin the range, and that unit also fixes the clock
 * time at which the range ends. takeNext drains the list from its head and reports the end of the
 * stream only when nothing is left.
 */
#include "player/dmif/rtp/DL_AccessUnitBuffer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <utility>

namespace {

size_t memoryOf(const DL_Packet& unit)
{
    size_t bytes = 0;
    for (const DL_Packet* packet = &unit; packet; packet = packet->Next)
        bytes += sizeof(DL_Packet) + packet->DataSize;
    return bytes;
}

} // namespace

void DL_AccessUnitBuffer::start(double start, double end, bool newPosition)
{
    // A resume keeps the queued units and m_lastDTS, by which canBeginWith recognizes repeated
    // units.
    if (newPosition) {
        reset();
        m_lastDTS = -1;
    }
    m_start = start;
    m_end = end;
    m_endOfStream = false;
    m_discontinuity = false;
    m_waitingForFirst = true;
    m_endClockTime.reset();
}

bool DL_AccessUnitBuffer::handlePacket(DL_PacketPtr unit)
{
    if (m_waitingForFirst) {
        if (!canBeginWith(*unit))
            return false;
        if (m_end >= 0.0)
            m_endClockTime = clockTimeOfEnd(*unit);
        m_waitingForFirst = false;
    }
    m_lastDTS = unit->DTS;
    append(std::move(unit));
    // A unit that alone exceeds the limit is dropped as well. The loop ends because an empty list
    // counts zero bytes.
    while (m_bytes > m_byteLimit)
        dropFirst();
    return true;
}

void DL_AccessUnitBuffer::reset()
{
    while (m_head)
        removeFirst();
}

OS_Status DL_AccessUnitBuffer::takeNext(DL_PacketPtr& unit)
{
    if (!m_head) {
        if (m_endClockTime && m_clock.now() >= *m_endClockTime)
            m_endOfStream = true;
        return m_endOfStream ? kEndOfStream : kNoData;
    }
    unit = removeFirst();
    if (std::exchange(m_discontinuity, false))
        unit->Discontinuity = true;
    return kOk;
}

DL_TimeStampRange DL_AccessUnitBuffer::getCTSRange() const
{
    if (!m_head)
        return {};
    DL_TimeStampRange range{m_head->CTS, m_head->CTS};
    for (const DL_Packet* unit = m_head->NextAU; unit; unit = unit->NextAU) {
        range.first = std::min(range.first, unit->CTS);
        range.last = std::max(range.last, unit->CTS);
    }
    return range;
}

int64_t DL_AccessUnitBuffer::skipToRandomAccessPoint(int64_t time)
{
    const DL_Packet* target = nullptr;
    // The search ends at the first unit later than `time`. With random access points at CTS 0 and
    // 200, other units at 100 and 300, and time 250, the units at 0 and 100 are dropped.
    for (const DL_Packet* unit = m_head; unit && unit->CTS <= time; unit = unit->NextAU) {
        if (unit->RandomAccessPoint && !unit->Duplicate)
            target = unit;
    }
    if (!target)
        return -1;
    while (m_head != target)
        removeFirst();
    return target->CTS;
}

bool DL_AccessUnitBuffer::dropFirst()
{
    if (!m_head)
        return false;
    removeFirst();
    m_discontinuity = true;
    return true;
}

bool DL_AccessUnitBuffer::canBeginWith(const DL_Packet& unit) const
{
    if (m_lastDTS < 0)
        return unit.RandomAccessPoint;
    // A resumed server repeats what was received before the pause.
    if (unit.DTS > m_lastDTS)
        return true;
    OS_LOG_WARNING("data.au",
                   "es=%d Discarding AU with DTS %" PRId64 " less than or equal last one received %" PRId64,
                   m_esId, unit.DTS, m_lastDTS);
    return false;
}

uint32_t DL_AccessUnitBuffer::clockTimeOfEnd(const DL_Packet& firstUnit) const
{
    const double rate = m_clock.getRate();
    const double unitSeconds = static_cast<double>(firstUnit.DTS) / firstUnit.TimeScale;
    // At 1000 ticks a second, a range of 10 to 20 s whose first unit has DTS 12 s and arrived at
    // tick 5000 ends at 5000 + 10000 - 2000 = 13000.
    return UT_saturate<uint32_t>(firstUnit.ArrivalTime + std::trunc(rate * (m_end - m_start))
                                 - std::trunc(rate * (unitSeconds - m_start)));
}

void DL_AccessUnitBuffer::append(DL_PacketPtr unit)
{
    m_bytes += memoryOf(*unit);
    unit->NextAU = nullptr;
    unit->PrevAU = m_tail;
    // The reference is bound before m_tail changes, so it still names the old tail's link, or
    // m_head for an empty list.
    DL_Packet*& link = m_tail ? m_tail->NextAU : m_head;
    m_tail = link = unit.release();
}

DL_PacketPtr DL_AccessUnitBuffer::removeFirst()
{
    DL_PacketPtr unit(m_head);
    m_head = std::exchange(unit->NextAU, nullptr);
    (m_head ? m_head->PrevAU : m_tail) = nullptr;
    // This must equal what append added, so a unit's chain and data sizes may not change while it
    // is queued.
    m_bytes -= memoryOf(*unit);
    return unit;
}
