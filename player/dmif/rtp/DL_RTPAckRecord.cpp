/*
 * Collects extended sequence numbers between two acknowledgements and turns them into a lowest
 * number plus a bitmap. `record` tracks the lowest and highest beside the list, and `build` sizes
 * the bitmap from that range, then empties the list.
 */
#include "player/dmif/rtp/DL_RTPAckRecord.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/rtp/DL_RTCPPacket.h"

#include <algorithm>

bool DL_RTPAckRecord::record(int32_t number)
{
    bool isOutOfSequence = false;
    if (m_count == kCapacity) {
        OS_LOG_WARNING("data.ack", "Ran out of space for recording ack seq nums, discarding newest");
    } else {
        if (m_count == 0)
            m_ackMinSeq = m_ackMaxSeq = number;
        // A duplicate, or a number that falls inside the range, counts as in sequence. The sum is
        // 64-bit because INT32_MAX + 1 would overflow.
        isOutOfSequence = number < m_ackMinSeq || number > int64_t{m_ackMaxSeq} + 1;
        m_ackMinSeq = std::min(m_ackMinSeq, number);
        m_ackMaxSeq = std::max(m_ackMaxSeq, number);
        m_numbers[m_count++] = number;
    }
    return isOutOfSequence || m_count > kCapacity / 2;
}

void DL_RTPAckRecord::build(uint32_t localSSRC, uint16_t baseSequenceNumber, std::vector<uint8_t>& out)
{
    constexpr uint32_t kName = 0x7174616B; // "qtak"
    if (m_count == 0)
        return;

    DL_RTCPWriter writer(out, DL_RTCPType::kApplication, 0);
    writer.write(localSSRC);
    writer.write(kName);
    writer.write(localSSRC);
    writer.write(static_cast<uint16_t>(baseSequenceNumber + static_cast<uint32_t>(m_ackMinSeq)));

    // One bit for each number after the lowest.
    const auto bitCount = static_cast<size_t>(m_ackMaxSeq - m_ackMinSeq);
    const std::span<uint8_t> bitmap = writer.writeZeros(UT_roundUp(bitCount, 32) / 32);
    for (const int32_t number : std::span(m_numbers).first(m_count)) {
        if (number == m_ackMinSeq)
            continue;
        // The lowest number has no bit, as the word before states it. With 10 and 12 recorded, 12
        // gives bit 1, which is 0x40 in the first byte.
        const auto bit = static_cast<size_t>(number - m_ackMinSeq - 1);
        bitmap[bit / 8] |= static_cast<uint8_t>(0x80 >> bit % 8);
    }
    m_count = 0;
}
