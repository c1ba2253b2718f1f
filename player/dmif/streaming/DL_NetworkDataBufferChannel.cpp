/*
 * Wraps bytes already in memory as a channel, so that the session can treat them like a received
 * stream. The constructor copies them into a packet, Setup marks that packet as a complete access
 * unit and starts the clock, and nextAccessUnit gives it away. Setup has to come before
 * getMediaTimeAt, which needs the clock. Reading the unit and the time takes the dispatcher's
 * lock, while Setup, Attach and OnPlay take none themselves.
 */
#include "player/dmif/streaming/DL_NetworkDataBufferChannel.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/dmif/DL_Allocator.h"

namespace {

// Static, so it outlives the channel, as a delivered unit may too.
DL_MallocAllocator g_heap;

} // namespace

DL_NetworkDataBufferChannel::DL_NetworkDataBufferChannel(const DL_SystemClock& clock,
                                                         std::span<const uint8_t> bytes, uint32_t esId,
                                                         double duration, DL_OCRFreezer* freezer,
                                                         DL_IODispatcher* dispatcher)
    : m_clock(clock),
      m_freezer(freezer),
      m_dispatcher(dispatcher),
      m_esId(esId),
      m_duration(duration),
      m_unit(DL_Packet::create(g_heap, bytes))
{}

OS_Status DL_NetworkDataBufferChannel::Setup()
{
    // The constructor cannot return a status, so a failed allocation is reported here.
    if (!m_unit)
        return kOutOfMemory;
    m_unit->AULength = m_unit->PayloadLength;
    m_unit->RandomAccessPoint = true;
    m_unit->ExtendedSequenceNumber = m_unit->AUSequenceNumber = -1;
    m_unit->TimeScale = getTimeScale();

    m_ocrClock.emplace(m_esId, m_clock.getRate(), getTimeScale());
    // Media time 0 is now, until a play answer moves the reference.
    m_ocrClock->setReference(m_clock.now(), 0);
    m_ocrClock->setFreezer(m_freezer);
    return kOk;
}

OS_Status DL_NetworkDataBufferChannel::Attach(const DL_ChannelSetup& setup)
{
    m_bufferTime = setup.bufferTime;
    m_attached = true;
    return kOk;
}

OS_Status DL_NetworkDataBufferChannel::OnPlay(const DL_PlayInfo& play)
{
    if (m_ocrClock)
        m_ocrClock->setReferenceSeconds(play.now, play.start - play.prebuffer, play.newPosition);
    return kOk;
}

OS_Status DL_NetworkDataBufferChannel::nextAccessUnit(DL_Packet*& unit)
{
    const auto guard = lock();
    if (!m_unit)
        return kEndOfStream;
    // Ownership passes to the caller, and the next call finds null and returns kEndOfStream.
    unit = m_unit.release();
    return kOk;
}

OS_Status DL_NetworkDataBufferChannel::getBufferedTimeRange(DL_TimeRange& range)
{
    range = {};
    return kOk;
}

OS_Status DL_NetworkDataBufferChannel::skipToRandomAccessPoint(int64_t /*time*/, int64_t& newTime)
{
    newTime = -1;
    return kOk;
}

int64_t DL_NetworkDataBufferChannel::getMediaTimeAt(int64_t /*milliseconds*/)
{
    const auto guard = lock();
    OS_ASSERT(m_attached);
    if (!OS_ASSERT_TEXT(m_ocrClock.has_value(), "m_ocrClock != NULL"))
        return 0;
    // At a rate of 1000 and a buffer time of 5 s, 5000 ticks come off, so 2000 becomes -3000.
    return m_ocrClock->toMediaTime(m_clock.now())
           - UT_saturate<int32_t>(getTimeScale() * double{m_bufferTime});
}

std::string DL_NetworkDataBufferChannel::getName() const
{
    return UT_format("iod_esid=%d", m_esId);
}

DL_ChannelStatistics DL_NetworkDataBufferChannel::getStatistics()
{
    return {.accessUnitBytes = 0, .accessUnitsReceived = 0, .accessUnitsExpected = 0};
}

std::unique_lock<DL_IODispatcher> DL_NetworkDataBufferChannel::lock() const
{
    // Without a dispatcher the lock is empty and guards nothing. With one, hasReached already
    // holds it when it calls getMediaTimeAt, so it must allow locking again on the same thread.
    return m_dispatcher ? std::unique_lock(*m_dispatcher) : std::unique_lock<DL_IODispatcher>();
}
