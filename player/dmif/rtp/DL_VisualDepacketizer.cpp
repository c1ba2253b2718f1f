/*
 * Turns RTP packets into access units of one VOP each and gives them decoding times. handlePacket
 * gathers packets of one media time up to the marker, while a marked packet with several VOPs goes
 * to cutIntoVOPs, where VOPClock derives the times. Both ways end in complete, which keeps the new
 * unit in m_held and emits the one held before. noteUnitStart has to run before the new unit is
 * completed, because it may still change the held unit's DTS. releaseDue hands on by time what no
 * later packet has pushed out.
 */
#include "player/dmif/rtp/DL_VisualDepacketizer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_BitReader.h"
#include "player/dmif/DL_VideoSize.h"
#include "player/dmif/rtp/DL_TimeMath.h"

#include <bit>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using Bytes = std::span<const uint8_t>;

// ISO/IEC 14496-2: a start code is 00 00 01 and a byte that names what follows.
constexpr size_t kStartCodeLength = 4;
constexpr uint8_t kGOVStartCode = 0xB3;
constexpr uint8_t kVOPStartCode = 0xB6;

// The values equal the two bits of vop_coding_type, so codingTypeAt can cast to them; the order
// must stay.
enum class VOPCodingType { kIntra, kPredictive, kBidirectional, kSprite };

/// The offset, from `from` on, of the first start code that has a byte behind it and is a VOP's or `other`.
std::optional<size_t> findStartCode(Bytes bytes, size_t from, uint8_t other)
{
    // The 01 is the rarest byte of the prefix.
    constexpr size_t kOffsetOfOne = 2;
    // The bound leaves a byte behind the start code for codingTypeAt to read: 00 00 01 B6 10 is
    // found at 0, but without the 10 it is not.
    for (size_t offset = from; offset + kStartCodeLength < bytes.size(); ++offset) {
        const uint8_t* first = bytes.data() + offset + kOffsetOfOne;
        const auto* one =
            static_cast<const uint8_t*>(std::memchr(first, 1, bytes.size() - kStartCodeLength - offset));
        if (!one)
            break;
        // Moves to where the prefix would begin. If the bytes around this 01 do not fit, the
        // loop's increment carries the search past it.
        offset += static_cast<size_t>(one - first);
        if (one[-2] == 0 && one[-1] == 0 && (one[1] == kVOPStartCode || one[1] == other))
            return offset;
    }
    return std::nullopt;
}

std::optional<size_t> findVOP(Bytes bytes, size_t from = 0)
{
    return findStartCode(bytes, from, kVOPStartCode);
}

std::optional<size_t> findVOPAfter(Bytes bytes, size_t vop)
{
    return findVOP(bytes, vop + kStartCodeLength);
}

std::optional<size_t> findGOVOrVOP(Bytes bytes)
{
    return findStartCode(bytes, 0, kGOVStartCode);
}

VOPCodingType codingTypeAt(Bytes bytes, size_t vop)
{
    // The type is in the top two bits: 0x50 gives 1, a predictive VOP.
    return static_cast<VOPCodingType>(bytes[vop + kStartCodeLength] >> 6);
}

bool startsWithIntraVOP(Bytes bytes)
{
    const std::optional<size_t> vop = findVOP(bytes);
    return vop && codingTypeAt(bytes, *vop) == VOPCodingType::kIntra;
}

bool holdsBidirectionalVOP(Bytes bytes)
{
    for (std::optional<size_t> vop = findVOP(bytes); vop; vop = findVOPAfter(bytes, *vop)) {
        if (codingTypeAt(bytes, *vop) == VOPCodingType::kBidirectional)
            return true;
    }
    return false;
}

/// Follows the times in the headers of a packet's VOPs, in ticks of vop_time_increment_resolution.
class VOPClock {
public:
    VOPClock(uint32_t resolution, bool reordered) : m_resolution(resolution), m_reordered(reordered) {}

    /// Takes what follows a VOP's start code, and returns that VOP's distance from the first one.
    int64_t advance(Bytes header)
    {
        UT_BitReader reader(header);
        reader.skipBits(2); // vop_coding_type
        int64_t seconds = 0;
        while (reader.readBit()) // modulo_time_base
            ++seconds;
        reader.skipBits(1); // marker_bit
        // The field is as wide as the largest increment needs: a resolution of 30 gives
        // bit_width(29), which is 5 bits.
        const int64_t increment = reader.readBits(std::bit_width(static_cast<uint32_t>(m_resolution - 1)));

        if (!std::exchange(m_isFirst, false))
            m_distance += m_reordered ? nearestStep(increment) : forwardStep(seconds, increment);
        // Five bits can hold 31 at a resolution of 30; the remainder keeps the dividend in
        // nearestStep positive.
        m_previousIncrement = increment % m_resolution;
        return m_distance;
    }

private:
    // At a resolution of 30, going from increment 20 to 5 with one second counted gives 30 + 5 -
    // 20 = 15. A step of zero or less gets one more second, so 20 to 5 without a counted second
    // gives 15 too.
    [[nodiscard]] int64_t forwardStep(int64_t seconds, int64_t increment) const
    {
        const int64_t step = seconds * m_resolution + increment - m_previousIncrement;
        return step > 0 ? step : step + m_resolution;
    }

    /// A B-VOP counts its seconds from a picture that is not in the packet, so only the increments tell.
    [[nodiscard]] int64_t nearestStep(int64_t increment) const
    {
        // Takes the shorter way round the second. At a resolution of 30, 28 to 2 gives 4, while 2
        // to 28 gives 26, which is more than 15 and becomes -4.
        const int64_t step = (increment + m_resolution - m_previousIncrement) % m_resolution;
        return step > m_resolution / 2 ? step - m_resolution : step;
    }

    int64_t m_resolution;
    bool m_reordered;
    bool m_isFirst = true;
    int64_t m_previousIncrement = 0;
    int64_t m_distance = 0;
};

} // namespace

void DL_VisualDepacketizer::setDecoderSpecificInfo(Bytes info)
{
    // Info that cannot be read also replaces an earlier resolution by 0. Packets with a single VOP
    // do not need it.
    const std::optional<DL_VideoSize> layer = DL_DetectVideoSize(info);
    m_timeIncrementResolution = layer ? layer->timeIncrementResolution : 0;
    if (!layer) {
        OS_LOG_WARNING("", "Cannot extract vopTimeIncrementResolution: "
                           "will not be able to decode packets with multiple AUs");
    }
}

bool DL_VisualDepacketizer::handlePacket(DL_PacketPtr packet)
{
    packet->MediaTime = DL_clampTime(packet->MediaTime);
    // Packets of one unit share their media time, so a new time means that the pending unit's
    // marker packet did not arrive.
    if (pending() && pending()->MediaTime != packet->MediaTime) {
        pending()->Corrupted = true;
        complete(takePending());
    }
    if (!pending())
        return handleFirstPacket(std::move(packet));

    if (!followsLastPacket(*packet)) {
        OS_LOG_WARNING("data.sl", "es=%d Lost a packet, AU is corrupted (seq=%d)", m_esId,
                       packet->ExtendedSequenceNumber);
        pending()->Corrupted = true;
    }
    accept(std::move(packet));
    return true;
}

void DL_VisualDepacketizer::releaseDue(int64_t mediaTime)
{
    // Its rest, should it come, would come too late: the picture is lost like one whose packets never came.
    if (pending() && pending()->MediaTime <= mediaTime) {
        OS_LOG_WARNING("data.sl", "es=%d Lost the rest of an AU, AU is corrupted (seq=%d)", m_esId,
                       m_lastSequenceNumber + 1);
        pending()->Corrupted = true;
        // Emits the unit held before and puts the damaged one into m_held, so that the check below
        // can hand it on in the same call.
        complete(takePending());
    }
    if (m_held && m_held->DTS <= mediaTime)
        emit(std::move(m_held));
}

void DL_VisualDepacketizer::resetState()
{
    DL_PayloadDepacketizer::resetState();
    // The held unit is dropped, not emitted. The resolution from the decoder info is left as it
    // is.
    m_held.reset();
    m_previousStartTime = -1;
    m_currentStartTime = -1;
}

bool DL_VisualDepacketizer::handleFirstPacket(DL_PacketPtr packet)
{
    const int32_t number = packet->ExtendedSequenceNumber;
    beginUnit(*packet, m_timeScale, startsWithIntraVOP(packet->payload()));
    noteUnitStart(packet->MediaTime);

    // What comes before the first picture, such as the configuration headers, is dropped.
    const std::optional<size_t> start = findGOVOrVOP(packet->payload());
    if (!start) {
        OS_LOG_WARNING("data.sl", "es=%d Failed to find GOV or VOP, reject packet (seq=%d)", m_esId, number);
        return false;
    }
    packet->Payload += *start;
    packet->PayloadLength -= static_cast<uint32_t>(*start);

    // Several VOPs are looked for just in a packet with the marker; without it, the packet begins
    // a unit that goes on in the next one.
    const std::optional<size_t> vop = packet->Marker ? findVOP(packet->payload()) : std::nullopt;
    if (!vop || !findVOPAfter(packet->payload(), *vop)) {
        accept(std::move(packet));
        return true;
    }
    if (!cutIntoVOPs(*packet)) {
        OS_LOG_WARNING("", "Failed to create and send AU");
        OS_LOG_WARNING("data.sl", "es=%d Failed to parse multiple AU, reject packet (seq=%d)", m_esId,
                       number);
        return false;
    }
    // accept, which notes the number for single units, is not called on this path.
    m_lastSequenceNumber = number;
    return true;
}

void DL_VisualDepacketizer::accept(DL_PacketPtr packet)
{
    m_lastSequenceNumber = packet->ExtendedSequenceNumber;
    // Read now, because the packet is moved away before the flag is needed.
    const bool endsUnit = packet->Marker;
    appendToPending(std::move(packet));
    if (endsUnit)
        complete(takePending());
}

void DL_VisualDepacketizer::noteUnitStart(int64_t time)
{
    // The new unit is displayed before the held one but predicted from it: decode that one in between.
    if (m_held && time < m_held->MediaTime) {
        // For pictures that arrive with the times 0, 120 and 40, the call for 40 finds 120 held
        // and 0 as the previous start, so the held unit gets (0 + 40) / 2 = 20. Without a previous
        // start it goes one tick before the new unit.
        const int64_t dts = m_previousStartTime < 0 ? time - 1 : (m_previousStartTime + time) / 2;
        m_held->DTS = dts;
        // The DTS must lie strictly between its neighbours. Starts of 40 and 41 give 40, which
        // leaves no room, so the unit is marked.
        if (dts < 0 || dts == m_previousStartTime || dts == time)
            m_held->Corrupted = true;
    }
    m_previousStartTime = std::exchange(m_currentStartTime, time);
}

bool DL_VisualDepacketizer::cutIntoVOPs(DL_Packet& packet)
{
    if (m_timeIncrementResolution == 0)
        return false;

    const Bytes payload = packet.payload();
    // One B-VOP means that times in this packet can step back, so the clock then uses nearestStep
    // for the whole packet.
    VOPClock clock(m_timeIncrementResolution, holdsBidirectionalVOP(payload));
    size_t start = 0; // A GOV header stays with the first VOP.
    for (std::optional<size_t> vop = findVOP(payload); vop;) {
        const std::optional<size_t> nextVOP = findVOPAfter(payload, *vop);
        const size_t end = nextVOP.value_or(payload.size());
        // The header is cut off at the unit's end, so the clock is given nothing of the next VOP.
        const int64_t distance = clock.advance(payload.first(end).subspan(*vop + kStartCodeLength));

        DL_PacketPtr unit = copyUnit(packet, payload.subspan(start, end - start));
        if (!unit)
            return false;
        unit->MediaTime = packet.MediaTime + DL_rescale(distance, m_timeScale, m_timeIncrementResolution);
        unit->DTS = unit->CTS = unit->MediaTime;
        unit->RandomAccessPoint = startsWithIntraVOP(unit->payload());
        // handleFirstPacket has noted the first VOP already; noting it twice would make it its own
        // predecessor.
        if (start != 0)
            noteUnitStart(unit->MediaTime);
        complete(std::move(unit));

        start = end;
        vop = nextVOP;
    }
    return true;
}

void DL_VisualDepacketizer::complete(DL_PacketPtr unit)
{
    // At the start of a stream nothing is held yet, and emit gets a null pointer.
    emit(std::exchange(m_held, std::move(unit)));
}
