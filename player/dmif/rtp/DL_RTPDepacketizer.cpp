/*
 * Turns the RTP datagrams of one stream into packets with extended sequence numbers and media
 * times, and passes them to the queue. `handleRTP` first checks the header and the source, then
 * places the packet by number and time, and only then allocates and queues it. Both placements are
 * relative to a base held in `m_reception`, which RTP-Info announces or the first packet supplies.
 * The RTCP code builds its reports from the same `m_reception` and `m_members`. The clock rate and
 * any announced base must be set before `activate`, which derives the start in ticks from them.
 */
#include "player/dmif/rtp/DL_RTPDepacketizer.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/rtp/DL_RTCPPacket.h"
#include "player/dmif/rtp/DL_TimeMath.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

using Bytes = std::span<const uint8_t>;

constexpr const char* kLogCategory = "data.rtp";

// RFC 3550, 5.1
constexpr size_t kFixedHeaderSize = 12;
constexpr int kWordSize = 4;
constexpr uint8_t kExtensionFlag = 0x10;
constexpr uint8_t kCSRCCountMask = 0x0F;
constexpr uint8_t kMarkerFlag = 0x80;
constexpr uint8_t kPayloadTypeMask = 0x7F;

// RFC 3550, A.1
constexpr int kMaxDropout = 3000;
constexpr int kMaxMisorder = 100;

struct FixedHeader {
    uint8_t flags;
    uint8_t markerAndType;
    uint16_t sequenceNumber;
    uint32_t timeStamp;
    uint32_t ssrc;
};

std::optional<FixedHeader> readFixedHeader(Bytes datagram)
{
    if (datagram.size() < kFixedHeaderSize) {
        OS_LOG_WARNING(kLogCategory, "RTP packet is too short %zu", datagram.size());
        return std::nullopt;
    }
    return FixedHeader{datagram[0], datagram[1], UT_loadBigEndian<uint16_t>(datagram.subspan(2)),
                       UT_loadBigEndian<uint32_t>(datagram.subspan(4)),
                       UT_loadBigEndian<uint32_t>(datagram.subspan(8))};
}

bool checkVersion(uint8_t flags)
{
    const int version = flags & DL_kRTPVersionMask;
    if (version != DL_kRTPVersion)
        OS_LOG_WARNING(kLogCategory, "Bad RTP version %d != %d", version, DL_kRTPVersion);
    return version == DL_kRTPVersion;
}

// Tells whether `size` bytes fit into the payload. When they don't, the unsigned difference wraps
// and the cast turns it into the shortage as a negative number: 12 bytes wanted of 10 logs -2.
bool holds(Bytes payload, size_t size, const char* what)
{
    if (size > payload.size())
        OS_LOG_WARNING(kLogCategory, "Invalid %s: longer than packet %d", what,
                       static_cast<int>(payload.size() - size));
    return size <= payload.size();
}

/// Narrows what follows the fixed header to the payload proper.
bool stripOptionalParts(uint8_t flags, Bytes& payload)
{
    // Padding goes first, because its length is in the last byte of the datagram, and the size
    // checks below must not count padding as content.
    if (flags & DL_kRTPPaddingFlag) {
        if (payload.empty()) {
            OS_LOG_WARNING(kLogCategory, "Invalid padding: no padding byte");
            return false;
        }
        if (!holds(payload, payload.back(), "padding"))
            return false;
        payload = payload.first(payload.size() - payload.back());
    }

    const size_t csrcSize = size_t{kWordSize} * (flags & kCSRCCountMask);
    if (!holds(payload, csrcSize, "CSRCs"))
        return false;
    payload = payload.subspan(csrcSize);

    if (flags & kExtensionFlag) {
        // The extension's length field counts the words after its own 4-byte header, so a value of
        // 2 means 12 bytes in all. With fewer than 4 bytes left the field is not read; the size
        // then comes out as 4, which `holds` refuses.
        const size_t words = payload.size() < kWordSize ? 0 : UT_loadBigEndian<uint16_t>(payload.subspan(2));
        const size_t extensionSize = (words + 1) * kWordSize;
        if (!holds(payload, extensionSize, "header extension"))
            return false;
        payload = payload.subspan(extensionSize);
    }
    return true;
}

} // namespace

DL_RTPDepacketizer::DL_RTPDepacketizer(uint32_t esId, DL_Allocator& allocator, const DL_SystemClock& clock,
                                       DL_RTPTimeMapper& timeMapper, bool fixedHeader,
                                       DL_PacketHandler& queue)
    : m_esId(esId),
      m_allocator(allocator),
      m_clock(clock),
      m_timeMapper(timeMapper),
      m_queue(queue),
      m_senderClock(esId, clock.getRate()),
      m_fixedHeader(fixedHeader),
      m_lastReportTime(clock.now()) // where the schedule starts, wherever the clock does
{
    // The bandwidth has to be set before `configure`, which computes the first report interval
    // from it.
    setSessionBandwidth(0, 0);
    configure(0, 0, 0);
}

void DL_RTPDepacketizer::createLocalSource()
{
    m_members.addLocal(UT_saturate<uint32_t>(OS_random() * UINT32_MAX));
}

void DL_RTPDepacketizer::configure(uint32_t payloadType, uint32_t senderSSRC, uint32_t clockRate)
{
    if (payloadType > kPayloadTypeMask)
        OS_LOG_WARNING(kLogCategory, "RTP config payload type >= 0x80: %d", payloadType);
    m_payloadType = payloadType;
    m_clockRate = clockRate;

    OS_ASSERT_TEXT(!m_members.getSender(), "m_srcSender == NULL");
    // Comes before the interval is computed, since that depends on whether a sender is known.
    if (senderSSRC != 0)
        m_members.setSender(senderSSRC, m_clock.now());
    computeRTCPInterval(m_clock.now());
}

// The first SSRC to be set stays. A different one is only logged, so an announcement can't
// displace a sender that was already learnt from a packet.
void DL_RTPDepacketizer::setSenderSSRC(uint32_t ssrc)
{
    const std::optional<uint32_t> sender = m_members.getSender();
    if (!sender)
        m_members.setSender(ssrc, m_clock.now());
    else if (*sender != ssrc)
        OS_LOG_WARNING(kLogCategory, "es=%d ssrc already set to %08X, ignoring new ssrc %08X", m_esId,
                       *sender, ssrc);
}

void DL_RTPDepacketizer::activate(const DL_PlayInfo& play)
{
    OS_ASSERT(!m_active);
    // The clock's reference lies before the range's start by the prebuffer: a start of 10 s with a
    // prebuffer of 2 s gives 8 s at `play.now`.
    m_timeMapper.setReferenceSeconds(play.now, play.start - play.prebuffer, play.newPosition);
    // Lets the next sender report count as the first again, which may set the clock back in full.
    m_followsSender = false;
    m_checksAnnouncedTime = m_reception.isBaseAnnounced;
    m_startTicks = UT_saturate<int64_t>(play.start * m_clockRate);
    m_queue.start(play.start, play.end, play.newPosition);
    m_active = true;
}

void DL_RTPDepacketizer::deactivate()
{
    OS_ASSERT(m_active);
    m_active = false;
    m_queue.endOfStream();
}

DL_RTPDepacketizer::Verdict DL_RTPDepacketizer::handleRTP(DL_Datagram datagram, bool counted)
{
    const uint32_t now = m_clock.now();
    const Bytes bytes = datagram.bytes();
    const std::optional<FixedHeader> header = readFixedHeader(bytes);
    // The payload type is checked before the source, so that an RTCP report arriving here can't
    // register its bytes as the sender's SSRC.
    if (!header || !checkPayloadType(header->markerAndType) || !checkSource(header->ssrc, now)
        || !checkVersion(header->flags))
        return Verdict::kRefused;
    Bytes payload = bytes.subspan(kFixedHeaderSize);
    if (!m_fixedHeader && !stripOptionalParts(header->flags, payload))
        return Verdict::kRefused;

    // Without an announcement the first packet becomes number 0.
    if (!m_reception.baseSequenceNumber)
        m_reception.baseSequenceNumber = header->sequenceNumber;
    const int64_t number = extendSequenceNumber(header->sequenceNumber);
    if (isSentBeforeThePlay(number))
        return Verdict::kRefused;
    // Done once per `activate`, and before `toRelativeTime`, because it may move the base that the
    // relative time is measured from.
    if (std::exchange(m_checksAnnouncedTime, false))
        checkAnnouncedTime(header->timeStamp);
    const uint32_t relativeTime = toRelativeTime(header->timeStamp);
    if (!checkSequenceJump(number))
        return Verdict::kRefused;

    DL_PacketPtr packet = DL_Packet::create(m_allocator);
    if (!packet) {
        OS_LOG_WARNING(kLogCategory, "Failed to allocate packet %d", static_cast<int>(number));
        return Verdict::kRefused;
    }
    // The packet takes over the buffer. `Payload` points into it, so the two must stay together
    // for as long as the packet is used.
    packet->Data = datagram.release();
    packet->DataSize = static_cast<uint32_t>(bytes.size());
    packet->Payload = payload.data();
    packet->PayloadLength = static_cast<uint32_t>(payload.size());
    packet->ExtendedSequenceNumber = static_cast<int32_t>(number);
    packet->Marker = (header->markerAndType & kMarkerFlag) != 0;
    packet->RTPTime = relativeTime;
    packet->MediaTime = toMediaTime(now, relativeTime);
    packet->ArrivalTime = now;

    // Only counted packets raise `highestNumber`, the reference for extending later sequence
    // numbers and for judging jumps.
    if (counted)
        count(*packet);
    // Recorded before the queue decides, so the acknowledgement says what arrived, not what the
    // queue kept.
    const bool reportNow = m_ackMode && m_reception.acks.record(packet->ExtendedSequenceNumber);
    m_timeMapper.noteArrival(now, packet->MediaTime);
    noteReach(packet->MediaTime);
    // The packet is given away here, so whatever reads its fields has to come before.
    if (m_queue.handlePacket(std::move(packet))) {
        ++m_reception.queuedPackets;
        m_reception.queuedBytes += bytes.size();
    }
    // By now the sender is known and a packet has fixed the RTP base. Applied earlier, the
    // report's own time stamp could have become that base.
    applyHeldSenderReport();
    return reportNow ? Verdict::kAcceptedReportNow : Verdict::kAccepted;
}

void DL_RTPDepacketizer::getStatistics(DL_ChannelStatistics& statistics) const
{
    // Gives 0 for a time in the wrong direction, such as a report that is already overdue. From
    // 0xFFFFFFF0 to 0x10 it counts 32 ticks.
    const auto secondsBetween = [this](uint32_t from, uint32_t to) {
        const auto ticks = static_cast<int32_t>(to - from); // across the wrap of the session's clock
        return ticks > 0 ? static_cast<float>(ticks) / static_cast<float>(m_clock.getRate()) : 0.0f;
    };
    const uint32_t now = m_clock.now();

    statistics.rtpBytes = static_cast<int64_t>(m_reception.queuedBytes);
    statistics.rtpPacketsReceived = static_cast<int32_t>(m_reception.queuedPackets);
    // Numbers start at 0 and `highestNumber` at -1, so this is 0 until a packet has been counted.
    statistics.rtpPacketsExpected = m_reception.highestNumber + 1;
    statistics.rtpPacketsOutOfOrder = static_cast<int32_t>(m_reception.outOfOrderPackets);
    statistics.rtcpBytesReceived = static_cast<int64_t>(m_reception.rtcpBytesReceived);
    statistics.rtcpPacketsReceived = static_cast<int32_t>(m_reception.rtcpPacketsReceived);
    statistics.rtcpBytesSent = static_cast<int64_t>(m_reception.rtcpBytesSent);
    statistics.rtcpReportsSent = static_cast<int32_t>(m_reception.reportsSent);
    statistics.rtcpMemberCount = static_cast<int32_t>(m_members.size());
    statistics.secondsUntilNextReport = secondsBetween(now, m_nextReportDue);
    statistics.secondsSinceLastReport = secondsBetween(m_lastReportSent, now);
    statistics.localSSRC = m_members.getLocal().value_or(0);
    statistics.senderSSRC = m_members.getSender().value_or(0);
}

int64_t DL_RTPDepacketizer::extendSequenceNumber(uint16_t sequenceNumber) const
{
    // The subtraction wraps in 16 bits: with a base of 65530, sequence number 4 becomes 10.
    // `DL_unwrap` then widens it with the highest number as its reference, and a packet from just
    // before the base can come out negative.
    const auto relative = static_cast<uint16_t>(sequenceNumber - m_reception.baseSequenceNumber.value_or(0));
    return DL_unwrap(relative, 16, m_reception.highestNumber);
}

/// RTP-Info's seq is that of the first packet of the range (RFC 2326, 12.33), which tells the packets sent
/// before a seek or a pause from those after it. A receiver that was slow to read may still hold some of the
/// former, and their times belong to the range before, however they fit the new one.
bool DL_RTPDepacketizer::isSentBeforeThePlay(int64_t number)
{
    if (!m_reception.isSequenceAnnounced || number >= 0)
        return false;
    if (!std::exchange(m_reception.hasRefusedEarlierPackets, true))
        OS_LOG_TRACE(kLogCategory,
                     "es=%d Refusing what came before RTP-Info's [SeqNum %d]: sent before this PLAY", m_esId,
                     static_cast<int>(m_reception.baseSequenceNumber.value_or(0)));
    return true;
}

bool DL_RTPDepacketizer::checkPayloadType(uint8_t markerAndType)
{
    // Compares the whole byte, marker bit included. Values 200 and 201 are therefore taken for
    // RTCP reports, although as RTP they would mean the marker with payload type 72 or 73.
    const auto asRTCP = static_cast<DL_RTCPType>(markerAndType);
    const bool isRTCP = asRTCP == DL_RTCPType::kSenderReport || asRTCP == DL_RTCPType::kReceiverReport;
    const uint32_t type = markerAndType & kPayloadTypeMask;
    if (m_payloadType == 0 && !isRTCP) {
        OS_LOG_WARNING(kLogCategory,
                       "RTP payload type is not specified yet. Setting payload type based on first packet.");
        m_payloadType = type;
    }
    if (type == m_payloadType && !isRTCP)
        return true;
    OS_LOG_WARNING(kLogCategory, "Bad payload type %d != %d", type, m_payloadType);
    return false;
}

// Follows a single sender: the first SSRC seen is adopted if none was configured, and others are
// refused. The one exception is the alternate SSRC. The text 12345678 means 0x12345678 read as
// hexadecimal but 0x00BC614E read as decimal, and a packet with the second value switches the
// sender over.
bool DL_RTPDepacketizer::checkSource(uint32_t ssrc, uint32_t now)
{
    const std::optional<uint32_t> sender = m_members.getSender();
    if (sender && ssrc != *sender) {
        if (ssrc != m_alternateSSRC) {
            OS_LOG_WARNING(kLogCategory, "Bad [ssrc=%08X], one sender with [ssrc=%08X] already registered",
                           ssrc, *sender);
            return false;
        }
        OS_LOG_WARNING(
            kLogCategory,
            "Apparently server uses decimal for ssrc, switching to decimal ssrc [ssrc=%08X, in decimal=%u]",
            ssrc, ssrc);
    }
    m_members.setSender(ssrc, now);
    return true;
}

// Accepts a number at most 3000 ahead of the highest or 100 behind it. Beyond that, two packets in
// a row are needed to show that the stream really jumped. With a highest number of 100, packet
// 5000 is refused and makes 5001 the candidate; when 5001 arrives the stream starts over. That
// packet is refused as well, since its number belongs to the old base, and the one after it
// becomes number 0.
bool DL_RTPDepacketizer::checkSequenceJump(int64_t number)
{
    // The numbers must not run out either; a stream that gets there starts over like one that jumped.
    const int32_t highest = m_reception.highestNumber;
    const bool isFarAhead = number - highest > kMaxDropout || number >= INT32_MAX;
    if (!isFarAhead && highest - number <= kMaxMisorder)
        return true;

    if (number == m_reception.resyncCandidate) {
        OS_LOG_WARNING(kLogCategory, "es=%d Resync after packet seq jump", m_esId);
        resync();
        return false;
    }
    if (isFarAhead) {
        OS_LOG_WARNING(kLogCategory,
                       "es=%d Packet sequence jump too big for channel  (ignoring new packet) "
                       "([new SeqNum %d] - [max SeqNum %d] > %d)",
                       m_esId, static_cast<int>(number), highest, kMaxDropout);
    } else {
        OS_LOG_WARNING(kLogCategory,
                       "es=%d Packet sequence jump too big for channel (ignoring old packet) "
                       "([max SeqNum %d] - [last SeqNum %d] > %d)",
                       m_esId, highest, static_cast<int>(number), kMaxMisorder);
    }
    // A later packet that fits does not clear the candidate; another jump replaces it.
    m_reception.resyncCandidate = number + 1;
    return false;
}

// Forgets both bases, so the next packet gets number 0 and relative time 0. The media clock is set
// to 0 to match, and the queue is reset because its packets carry numbers of the old count.
// Announced values and the RTCP counters go too.
void DL_RTPDepacketizer::resync()
{
    resetStatistics();
    m_timeMapper.setReferenceSeconds(m_clock.now(), 0.0, true);
    m_followsSender = false;
    m_queue.reset();
}

void DL_RTPDepacketizer::count(const DL_Packet& packet)
{
    Reception& reception = m_reception;
    if (reception.countedPackets > 0) {
        // RFC 3550, 6.4.1
        constexpr float kJitterGain = 1.0f / 16;
        // Both gaps must be in RTP ticks. At 8000 Hz, with a session clock of 1000 Hz, arrivals 30
        // ms apart make 240 ticks; if the time stamps differ by 160, the transit changed by 80,
        // and a jitter of 0 rises to 5.
        const int64_t waited =
            DL_rescale(packet.ArrivalTime - reception.previousArrival, m_clockRate, m_clock.getRate());
        // The cast brings back the sign when a reordered packet has an earlier time stamp and the
        // unsigned difference wraps.
        const auto transitChange =
            static_cast<int32_t>(waited - (packet.RTPTime - reception.previousRTPTime));
        reception.jitter += (std::fabs(static_cast<float>(transitChange)) - reception.jitter) * kJitterGain;
    }
    // Has to be compared before `highestNumber` is raised below. A repeat of the highest number is
    // not counted as out of order.
    if (m_ackMode && packet.ExtendedSequenceNumber < reception.highestNumber)
        ++reception.outOfOrderPackets;
    reception.highestNumber = std::max(reception.highestNumber, packet.ExtendedSequenceNumber);
    reception.countedBytes += packet.DataSize;
    // Duplicates count as well, so the loss that `writeReceiverReport` derives can be negative:
    // ten packets with one of them sent twice give 10 - 11 = -1.
    ++reception.countedPackets;
    reception.previousArrival = packet.ArrivalTime;
    reception.previousRTPTime = packet.RTPTime;
}

// Keeps the latest media time and the last step forward to it. Packets that share a time stamp or
// arrive reordered change nothing: times of 3000, 3000 and 6000 leave 6000 with a step of 3000.
void DL_RTPDepacketizer::noteReach(int64_t mediaTime)
{
    DL_StreamReach& reach = m_reception.reach;
    if (mediaTime <= reach.latest)
        return;
    if (reach.latest >= 0)
        reach.step = mediaTime - reach.latest;
    reach.latest = mediaTime;
}

/// RTP-Info gives the RTP time of the range's start (RFC 2326, 12.33), where the packets begin. GStreamer's
/// server, after a first PLAY at a time between two key frames, gives that of the time 0 instead, so that its
/// first packet lies as far past the start as the start itself. Such a packet is taken for the start, as
/// ffmpeg takes every stream's first packet; one that comes late by some other amount is left where it is.
void DL_RTPDepacketizer::checkAnnouncedTime(uint32_t rtpTime)
{
    constexpr double kToleranceSeconds = 0.25; // more than a picture reordered or a sound frame cut

    const auto tolerance = static_cast<int64_t>(kToleranceSeconds * m_clockRate);
    // The base is the RTP time of media time 0, so a packet at the start lies `m_startTicks` after
    // it. At 90000 Hz and a start of 10 s, a packet 1800000 ticks past the base is 900000 past the
    // start, which equals the start itself and is corrected.
    const int64_t sinceStart = static_cast<int32_t>(rtpTime - *m_reception.firstRTPTime) - m_startTicks;
    if (sinceStart <= tolerance || std::abs(sinceStart - m_startTicks) > tolerance)
        return;
    OS_LOG_WARNING(
        kLogCategory,
        "es=%d RTP-Info places the first packet %.3f s past the start, as though it gave the time 0; "
        "taking it for the start",
        m_esId, static_cast<double>(sinceStart) / m_clockRate);
    // Moves the base so that this packet's relative time is exactly `m_startTicks`.
    m_reception.firstRTPTime = rtpTime - static_cast<uint32_t>(m_startTicks);
}

uint32_t DL_RTPDepacketizer::toRelativeTime(uint32_t rtpTime)
{
    // Whichever comes first, packet or applied sender report, fixes the base if none was
    // announced. The unsigned difference stays right when RTP time wraps.
    if (!m_reception.firstRTPTime)
        m_reception.firstRTPTime = rtpTime;
    return rtpTime - *m_reception.firstRTPTime;
}

int64_t DL_RTPDepacketizer::toMediaTime(uint32_t now, uint32_t relativeTime) const
{
    // The relative time has only 32 bits, so the media clock's reading at `now` serves as the
    // reference for widening it. The clock must therefore be set before packets are timed.
    return DL_unwrap(relativeTime, 32, m_timeMapper.toMediaTime(now));
}
