/*
 * Packets are linked into a doubly linked list as they arrive and leave from its head towards the
 * sink. handlePacket takes ownership and finds the place; deliver passes ownership on and advances
 * the number due next. That number is also the lowest one handlePacket accepts, so the list holds
 * nothing older.
 */
#include "player/dmif/rtp/DL_RTPPacketQueue.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <utility>

void DL_RTPPacketQueue::start(double start, double end, bool newPosition)
{
    // When playing resumes at the same position, queued packets are still wanted and must go out
    // before the flush drops them.
    if (!newPosition)
        deliverAll(true, UT_saturate<int64_t>(start * m_timeScale));
    flush();
    m_sink.start(start, end, newPosition);
}

bool DL_RTPPacketQueue::handlePacket(DL_PacketPtr packet)
{
    const int32_t number = packet->ExtendedSequenceNumber;
    if (number < m_currentReadExtendedSequenceNumber)
        return false;

    DL_Packet* before = m_tailRTPPacket;
    while (before && before->ExtendedSequenceNumber > number)
        before = before->Prev;
    if (before && before->ExtendedSequenceNumber == number)
        return false;

    DL_Packet* inserted = packet.release();
    inserted->Prev = before;
    // With 5 and 9 queued, 7 goes behind 5: the exchange points 5 at 7 and yields 9 as successor.
    inserted->Next = std::exchange(before ? before->Next : m_headRTPPacket, inserted);
    (inserted->Next ? inserted->Next->Prev : m_tailRTPPacket) = inserted;
    return true;
}

void DL_RTPPacketQueue::reset()
{
    flush();
    m_sink.reset();
}

bool DL_RTPPacketQueue::deliver(bool force, int64_t timeLimit)
{
    if (!m_headRTPPacket)
        return false;

    const int32_t number = m_headRTPPacket->ExtendedSequenceNumber;
    OS_ASSERT(m_currentReadExtendedSequenceNumber <= m_headRTPPacket->ExtendedSequenceNumber);
    if (number > m_currentReadExtendedSequenceNumber) {
        if (!force || m_headRTPPacket->MediaTime > timeLimit)
            return false;
        // Numbers before the first packet that arrives are no loss: a server may name in RTP-Info a packet
        // that it never sends, as GStreamer's does with the priming frame that an MP4 edit list cuts.
        if (m_hasDelivered)
            OS_LOG_WARNING("data.rtp", "QUE es=%d Lost %d-%d", m_esId,
                           static_cast<int>(m_currentReadExtendedSequenceNumber), number - 1);
    }

    DL_PacketPtr packet(m_headRTPPacket);
    m_headRTPPacket = std::exchange(packet->Next, nullptr);
    (m_headRTPPacket ? m_headRTPPacket->Prev : m_tailRTPPacket) = nullptr;
    // Widened first, so that the highest 32-bit number does not overflow.
    m_currentReadExtendedSequenceNumber = int64_t{number} + 1;
    m_hasDelivered = true;
    m_sink.handlePacket(std::move(packet));
    return true;
}

void DL_RTPPacketQueue::deliverAll(bool force, int64_t timeLimit)
{
    while (deliver(force, timeLimit)) {
    }
}

DL_TimeStampRange DL_RTPPacketQueue::getMediaTimeRange() const
{
    if (!m_headRTPPacket)
        return {};
    // The list is sorted by number, not by time, so the tail may have an earlier media time than
    // the head.
    return {m_headRTPPacket->MediaTime, std::max(m_headRTPPacket->MediaTime, m_tailRTPPacket->MediaTime)};
}

void DL_RTPPacketQueue::flush()
{
    DL_Packet::releaseChain(std::exchange(m_headRTPPacket, nullptr));
    m_tailRTPPacket = nullptr;
    m_currentReadExtendedSequenceNumber = 0;
    m_hasDelivered = false;
}
