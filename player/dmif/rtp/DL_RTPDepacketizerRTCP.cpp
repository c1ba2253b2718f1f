// The RTCP side of DL_RTPDepacketizer.

#include "player/dmif/rtp/DL_RTPDepacketizer.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/rtp/DL_RTCPPacket.h"
#include "player/dmif/rtp/DL_TimeMath.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kLogCategory = "data.rtcp";

/// The transport asks again after this many seconds at the latest, since the interval may have shrunk.
constexpr float kMaxWait = 5.0f;

// The session's clock wraps after 2^32 ticks, 49.7 days at its rate. The times of the report schedule lie
// within a few intervals of now, so their differences hold across the wrap as signed 32-bit numbers.

/// The ticks in `seconds`, at most half the clock's cycle.
uint32_t ticksIn(double seconds, uint32_t rate)
{
    return UT_saturate<uint32_t>(std::min(seconds * rate, double{INT32_MAX}));
}

/// How far `time` lies after `now`; negative when it has passed.
int32_t ticksUntil(uint32_t time, uint32_t now)
{
    return static_cast<int32_t>(time - now);
}

} // namespace

void DL_RTPDepacketizer::setSessionBandwidth(uint32_t averageBitrate, uint32_t maximumBitrate)
{
    constexpr uint32_t kModemBitrate = 56000;
    m_bandwidthGiven = averageBitrate != 0;
    if (m_bandwidthGiven)
        m_bandwidth = averageBitrate;
    else if (maximumBitrate == 0)
        m_bandwidth = kModemBitrate;
}

bool DL_RTPDepacketizer::handleRTCP(std::span<const uint8_t> datagram, std::optional<uint64_t> arrival)
{
    const uint32_t arrivalTicks = arrival ? m_clock.at(*arrival) : m_clock.now();
    m_reception.rtcpBytesReceived += datagram.size();
    ++m_reception.rtcpPacketsReceived;

    bool hasBye = false;
    for (std::span<const uint8_t> rest = datagram; !rest.empty();) {
        const std::optional<DL_RTCPPacket> packet = DL_RTCPPacket::read(rest);
        if (!packet)
            return false;
        hasBye |= packet->type == DL_RTCPType::kBye && packet->itemCount > 0;
        handleRTCPPacket(*packet, arrivalTicks);
    }
    if (!hasBye)
        noteRTCPSize(datagram.size());
    return true;
}

void DL_RTPDepacketizer::handleRTCPPacket(const DL_RTCPPacket& packet, uint32_t arrival)
{
    // A multicast group sends this receiver's own reports back to it.
    if (packet.type != DL_RTCPType::kBye && packet.ssrc == m_members.getLocal())
        return;

    switch (packet.type) {
    case DL_RTCPType::kSenderReport: handleSenderReport(packet, arrival); break;
    case DL_RTCPType::kReceiverReport: handleReceiverReport(packet); break;
    case DL_RTCPType::kBye: handleBye(packet); break;
    case DL_RTCPType::kSourceDescription:
    case DL_RTCPType::kApplication: break;
    default:
        OS_LOG_WARNING(kLogCategory, "Unknown RTCP packet type %d", static_cast<int>(packet.type));
        break;
    }
}

void DL_RTPDepacketizer::handleSenderReport(const DL_RTCPPacket& packet, uint32_t arrival)
{
    if (packet.body.size() < kSenderInfoSize) {
        OS_LOG_WARNING(kLogCategory, "RTCP SR payload too short (%zu bytes)", packet.body.size());
        return;
    }
    HeldSenderReport report{.ssrc = packet.ssrc, .arrival = arrival, .senderInfo = {}};
    std::ranges::copy(packet.body.first(kSenderInfoSize), report.senderInfo.begin());
    // A sender may report just before its first packet, and a report may overtake a packet: the next report
    // may be seconds away, and until then the stream's clock would stay off its data.
    if (!m_members.getSender())
        m_heldSenderReport = report;
    else
        applySenderReport(report);
}

void DL_RTPDepacketizer::applyHeldSenderReport()
{
    if (m_heldSenderReport)
        applySenderReport(*std::exchange(m_heldSenderReport, std::nullopt));
}

void DL_RTPDepacketizer::applySenderReport(const HeldSenderReport& report)
{
    const uint32_t sender = m_members.getSender().value_or(0);
    if (report.ssrc != sender) {
        OS_LOG_WARNING(kLogCategory, "Bad RTCP SR ssrc %08X != %08X", sender, report.ssrc);
        return;
    }
    markHeard(report.ssrc);

    const uint32_t now = m_clock.now();
    const std::span<const uint8_t> info = report.senderInfo;
    const auto ntpTime = UT_loadBigEndian<uint64_t>(info);
    const uint32_t relativeTime = toRelativeTime(UT_loadBigEndian<uint32_t>(info.subspan(sizeof ntpTime)));
    m_reception.senderReport = Sample{report.arrival, ntpTime};

    // A sender without a wall clock writes 0.
    if (ntpTime != 0)
        m_senderClock.update(ntpTime, report.arrival);
    if (!m_noRTCPSync && OS_equalsIgnoreCase(OS_getConfig("network.rtcpSynchro", "true"), "true")) {
        const uint32_t reportTime = ntpTime != 0 ? m_senderClock.map(ntpTime) : report.arrival;
        followSender(now, reportTime, toMediaTime(now, relativeTime));
    }
}

/// Brings the media clock towards the sender's, which showed `reportMediaTime` at the local time
/// `reportTime`.
///
/// The clock may be presenting already: a step forward would make whatever it steps over overdue at once, and
/// a step back would hold the picture and the sound. So a difference is corrected by at most a small step at
/// each report, which follows any drift between the two clocks. Only the first report after the clock was
/// set may set it back in full, for a sender that began after the clock did: nothing is lost that way.
void DL_RTPDepacketizer::followSender(uint32_t now, uint32_t reportTime, int64_t reportMediaTime)
{
    constexpr double kLargestStepSeconds = 0.02;

    const int64_t sinceReport =
        DL_rescale(static_cast<int32_t>(now - reportTime), m_clockRate, m_clock.getRate());
    const int64_t error = reportMediaTime + sinceReport - m_timeMapper.toMediaTime(now);
    const bool isFirst = !std::exchange(m_followsSender, true);
    if (isFirst && error < 0) {
        OS_LOG_TRACE(kLogCategory, "First sender report sets the clock of ES %u back by %.3f s",
                     m_timeMapper.getESID(), static_cast<double>(-error) / m_clockRate);
        m_timeMapper.setReference(reportTime, reportMediaTime);
        return;
    }
    const auto largestStep = static_cast<int64_t>(kLargestStepSeconds * m_clockRate);
    m_timeMapper.shift(std::clamp(error, -largestStep, largestStep));
}

void DL_RTPDepacketizer::handleReceiverReport(const DL_RTCPPacket& packet)
{
    constexpr size_t kReportBlockSize = 24;
    if (packet.body.size() < packet.itemCount * kReportBlockSize) {
        OS_LOG_WARNING(kLogCategory,
                       "RTCP packet has too short payload (only %zu bytes for a Report Block of %zu bytes)",
                       packet.body.size(), packet.itemCount * kReportBlockSize);
        return;
    }
    markHeard(packet.ssrc);
}

void DL_RTPDepacketizer::handleBye(const DL_RTCPPacket& packet)
{
    const size_t count = std::min(packet.itemCount, packet.body.size() / sizeof(uint32_t));
    for (size_t i = 0; i < count; ++i) {
        const auto ssrc = UT_loadBigEndian<uint32_t>(packet.body.subspan(i * sizeof(uint32_t)));
        m_senderByes += ssrc == m_members.getSender() || ssrc == m_alternateSSRC;
        m_members.markLeaving(ssrc);
    }
}

void DL_RTPDepacketizer::markHeard(uint32_t ssrc)
{
    if (!m_members.markHeard(ssrc, m_clock.now()))
        OS_LOG_WARNING(kLogCategory, "can't create a source structure.");
}

void DL_RTPDepacketizer::noteRTCPSize(size_t size)
{
    m_averageRTCPSize = m_averageRTCPSize * 15 / 16 + static_cast<uint32_t>(size / 16);
}

void DL_RTPDepacketizer::onRTCPTimer()
{
    const uint32_t now = m_clock.now();
    if (!m_bandwidthGiven)
        estimateBandwidth(now);
    expireMembers(now);
    m_queue.onTimer();
}

void DL_RTPDepacketizer::estimateBandwidth(uint32_t now)
{
    std::optional<Sample>& previous = m_reception.bandwidthEstimate;
    if (previous && previous->time != now) {
        const uint64_t bits = (m_reception.countedBytes - previous->value) * 8;
        const uint64_t bitrate =
            std::min<uint64_t>(bits * m_clock.getRate() / (now - previous->time), UINT32_MAX);
        m_bandwidth = static_cast<uint32_t>(uint64_t{m_bandwidth} * 3 / 4 + bitrate / 4);
    }
    previous = Sample{now, m_reception.countedBytes};
}

void DL_RTPDepacketizer::expireMembers(uint32_t now)
{
    m_members.expire(now, double{m_reportInterval} * m_clock.getRate());
    if (m_members.size() >= m_previousMemberCount)
        return;

    // Reverse reconsideration (RFC 3550, 6.3.4): a smaller group reports sooner.
    const double ratio = static_cast<double>(m_members.size()) / static_cast<double>(m_previousMemberCount);
    for (uint32_t* time : {&m_nextReportDue, &m_lastReportTime})
        *time = now + static_cast<uint32_t>(static_cast<int32_t>(ratio * ticksUntil(*time, now)));
    m_previousMemberCount = m_members.size();
}

void DL_RTPDepacketizer::computeRTCPInterval(uint32_t now)
{
    // RFC 3550, 6.3.1. RTCP may use a twentieth of the bandwidth.
    constexpr double kRTCPShare = 0.05;
    constexpr double kReceiversShare = 0.75;
    constexpr float kReconsiderationFactor = 0.8208294f; // 1 / (e - 3/2)

    const size_t members = m_members.size();
    const size_t senders = m_members.getSender() ? 1 : 0;
    const double bits = 8.0 * m_averageRTCPSize;
    const double share = kRTCPShare * m_bandwidth;
    double seconds = 0.0;
    if (members <= 2 && senders == 1)
        seconds = bits / (share / 2 + 0.001);
    else if (share > 0.0 && senders > members / 4)
        seconds = bits / share * static_cast<double>(members);
    else if (share > 0.0)
        seconds = bits / (kReceiversShare * share) * static_cast<double>(members - senders);

    const double minimum = m_ackMode ? 0.01 : m_initial ? 2.5 : 5.0;
    m_reportInterval =
        static_cast<float>(std::max(seconds, minimum) * (OS_random() + 0.5) * kReconsiderationFactor);
    m_nextReportDue = now + ticksIn(m_reportInterval, m_clock.getRate());
    m_previousMemberCount = members;
}

/// The seconds that remain of the interval since the last report; nothing once it has passed.
std::optional<float> DL_RTPDepacketizer::postponeUntilDue(uint32_t now)
{
    const uint32_t due = m_lastReportTime + ticksIn(m_reportInterval, m_clock.getRate());
    const int32_t remaining = ticksUntil(due, now);
    if (remaining <= 0)
        return std::nullopt;
    m_nextReportDue = due;
    return static_cast<float>(remaining) / static_cast<float>(m_clock.getRate());
}

DL_RTCPReport DL_RTPDepacketizer::buildReceiverReport(bool immediate)
{
    const uint32_t now = m_clock.now();
    if (!immediate) {
        computeRTCPInterval(now);
        if (const std::optional<float> wait = postponeUntilDue(now))
            return {.interval = std::min(*wait, kMaxWait)};
    }
    computeRTCPInterval(now);
    m_lastReportTime = m_lastReportSent = now;
    const float interval = std::min(m_reportInterval, kMaxWait);

    const bool hasNews =
        m_reception.countedPackets > 0 && m_reception.highestNumber != m_reception.highestNumberReported;
    if (!m_members.getSender() || !(immediate || hasNews))
        return {.interval = interval};

    m_report.clear();
    writeReceiverReport(now);
    if (m_ackMode)
        m_reception.acks.build(m_members.getLocal().value_or(0), m_reception.baseSequenceNumber.value_or(0),
                               m_report);

    m_initial = false;
    noteRTCPSize(m_report.size());
    m_reception.rtcpBytesSent += m_report.size();
    ++m_reception.reportsSent;
    return {m_report, interval};
}

void DL_RTPDepacketizer::writeReceiverReport(uint32_t now)
{
    Reception& reception = m_reception;
    const int64_t loss = int64_t{reception.highestNumber} + 1 - reception.countedPackets;
    const int64_t expected = int64_t{reception.highestNumber} - reception.highestNumberReported;
    const int64_t fractionLost =
        expected > 0 ? std::clamp<int64_t>((loss - reception.lossReported) * 256 / expected, 0, 255) : 0;
    reception.highestNumberReported = reception.highestNumber;
    reception.lossReported = loss;

    // The last two words count in 1/65536 seconds.
    const Sample senderReport = reception.senderReport.value_or(Sample{now, 0});
    DL_RTCPWriter writer(m_report, DL_RTCPType::kReceiverReport, 1);
    writer.write(m_members.getLocal().value_or(0));
    writer.write(*m_members.getSender());
    writer.write(static_cast<uint32_t>(fractionLost << 24 | (loss & 0xFFFFFF)));
    writer.write(reception.baseSequenceNumber.value_or(0) + static_cast<uint32_t>(reception.highestNumber));
    writer.write(UT_saturate<uint32_t>(reception.jitter));
    writer.write(static_cast<uint32_t>(senderReport.value >> 16));
    writer.write(static_cast<uint32_t>(DL_rescale(now - senderReport.time, 65536, m_clock.getRate())));
}

DL_RTCPReport DL_RTPDepacketizer::buildBye(bool forced)
{
    // RFC 3550, 6.3.7: who never spoke says no goodbye, and a large group must not be flooded with them.
    constexpr size_t kMaxMembersForBye = 50;
    if (m_initial || m_members.size() > kMaxMembersForBye)
        return {};

    const uint32_t now = m_clock.now();
    if (const std::optional<float> wait = forced ? std::nullopt : postponeUntilDue(now))
        return {.interval = *wait};
    computeRTCPInterval(now);
    m_lastReportTime = now;

    m_report.clear();
    DL_RTCPWriter(m_report, DL_RTCPType::kBye, 1).write(m_members.getLocal().value_or(0));
    return {m_report, m_reportInterval};
}
