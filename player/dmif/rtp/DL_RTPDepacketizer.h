#pragma once

#include "player/dmif/net/DL_Datagram.h"
#include "player/dmif/net/DL_SystemClock.h"
#include "player/dmif/rtp/DL_PacketHandler.h"
#include "player/dmif/rtp/DL_RTCPMemberTable.h"
#include "player/dmif/rtp/DL_RTPAckRecord.h"
#include "player/dmif/rtp/DL_RTPTimeMapper.h"
#include "player/dmif/rtp/DL_RTPTransport.h"
#include "player/dmif/rtp/DL_SenderClockMapper.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

struct DL_RTCPPacket;

/// An RTCP packet to send, and when to ask for the next.
struct DL_RTCPReport {
    std::span<const uint8_t>
        bytes;             ///< Empty when there is nothing to send; valid until the next one is built.
    float interval = 0.0f; ///< Seconds.
};

/// The RTP receiver of one stream (RFC 3550).
///
/// A transport hands it every datagram. It checks RTP packets, follows one sender, extends their sequence
/// numbers and time stamps, and puts them into the reorder queue. From RTCP it takes the sender's clock, and
/// it builds the reports that the transport sends. Every call needs the dispatcher's lock.
class DL_RTPDepacketizer {
public:
    enum class Verdict { kRefused, kAccepted, kAcceptedReportNow };

    /// All references are borrowed. With `fixedHeader`, the payload is whatever follows the first 12 bytes.
    DL_RTPDepacketizer(uint32_t esId, DL_Allocator& allocator, const DL_SystemClock& clock,
                       DL_RTPTimeMapper& timeMapper, bool fixedHeader, DL_PacketHandler& queue);

    /// Draws this receiver's SSRC. To be called once, after construction.
    void createLocalSource();

    /// A payload type or SSRC of 0 is learnt from the first packet.
    void configure(uint32_t payloadType, uint32_t senderSSRC, uint32_t clockRate);

    /// Bits per second. Without an average, the bandwidth is measured.
    void setSessionBandwidth(uint32_t averageBitrate, uint32_t maximumBitrate);

    /// Keeps sender reports from moving the media clock.
    void setNoRTCPSync(bool noSync) { m_noRTCPSync = noSync; }
    /// Makes reports acknowledge every packet.
    void setAckMode(bool ackMode) { m_ackMode = ackMode; }

    // What an RTP-Info header announces.
    void resetStatistics() { m_reception = {}; }
    void setBaseSequenceNumber(uint32_t number)
    {
        m_reception.baseSequenceNumber = static_cast<uint16_t>(number);
        m_reception.isSequenceAnnounced = true;
    }
    void setBaseRTPTime(uint32_t rtpTime)
    {
        m_reception.firstRTPTime = rtpTime;
        m_reception.isBaseAnnounced = true;
    }
    void setSenderSSRC(uint32_t ssrc);
    /// The sender's SSRC in case the server wrote it in decimal.
    void setAlternateSSRC(uint32_t ssrc) { m_alternateSSRC = ssrc; }

    /// Sets the media clock and starts the stages after this one.
    void activate(const DL_PlayInfo& play);
    void deactivate();

    /// The datagram must come from `getRTPAllocator`. Only a `counted` one enters the reception reports.
    Verdict handleRTP(DL_Datagram datagram, bool counted = true);
    /// False when the compound packet is malformed. `arrival` is when it came, as OS_getMilliseconds read
    /// then; without it, now. A sender report is timed by its arrival, however late the transport's thread
    /// came to read it: each stream's clock would otherwise lag by that thread's delay at its own report.
    bool handleRTCP(std::span<const uint8_t> datagram, std::optional<uint64_t> arrival = std::nullopt);

    /// To be called every half second while the stream plays.
    void onRTCPTimer();

    /// A receiver report, when one is due or `immediate`, followed by an acknowledgement in that mode.
    [[nodiscard]] DL_RTCPReport buildReceiverReport(bool immediate);
    [[nodiscard]] DL_RTCPReport buildBye(bool forced);

    /// Fills in the RTP and RTCP fields.
    void getStatistics(DL_ChannelStatistics& statistics) const;

    /// Counts from 0 at the base sequence number, across wraps.
    [[nodiscard]] int64_t extendSequenceNumber(uint16_t sequenceNumber) const;

    [[nodiscard]] uint32_t getESID() const { return m_esId; }
    [[nodiscard]] DL_Allocator& getRTPAllocator() const { return m_allocator; }
    [[nodiscard]] DL_Allocator& getRTCPAllocator() const { return m_allocator; }
    [[nodiscard]] uint32_t getClockRate() const { return m_clockRate; }
    [[nodiscard]] bool isAckMode() const { return m_ackMode; }
    /// How many RTCP BYE packets have named the sender (RFC 3550, 6.6): it says that it has stopped.
    [[nodiscard]] uint32_t getSenderByeCount() const { return m_senderByes; }
    /// Since playing began or the stream jumped.
    [[nodiscard]] DL_StreamReach getReach() const { return m_reception.reach; }
    [[nodiscard]] static bool isSending() { return false; }

private:
    /// A reading of something at a time of the session's clock.
    struct Sample {
        uint32_t time = 0;
        uint64_t value = 0;
    };

    /// What is known about the packets since playing began or the stream jumped.
    struct Reception {
        std::optional<uint16_t> baseSequenceNumber;
        std::optional<uint32_t> firstRTPTime;
        bool isBaseAnnounced = false; ///< By RTP-Info, rather than taken from the first packet.
        bool isSequenceAnnounced = false;
        bool hasRefusedEarlierPackets = false;
        std::optional<int64_t> resyncCandidate;
        int32_t highestNumber = -1;
        DL_StreamReach reach;

        uint64_t queuedBytes = 0;
        uint32_t queuedPackets = 0;
        uint64_t countedBytes = 0;
        uint32_t countedPackets = 0;
        uint32_t outOfOrderPackets = 0;

        uint32_t previousArrival = 0;
        uint32_t previousRTPTime = 0;
        float jitter = 0.0f;

        uint64_t rtcpBytesReceived = 0;
        uint32_t rtcpPacketsReceived = 0;
        uint64_t rtcpBytesSent = 0;
        uint32_t reportsSent = 0;

        std::optional<Sample> senderReport;      ///< Its NTP time.
        std::optional<Sample> bandwidthEstimate; ///< The counted bytes.
        int32_t highestNumberReported = -1;
        int64_t lossReported = 0;
        DL_RTPAckRecord acks;
    };

    /// The NTP time, RTP time and counts of a sender report (RFC 3550, 6.4.1).
    static constexpr size_t kSenderInfoSize = 20;

    /// A sender report, kept from its arrival until it can be applied.
    struct HeldSenderReport {
        uint32_t ssrc = 0;
        uint32_t arrival = 0;
        std::array<uint8_t, kSenderInfoSize> senderInfo;
    };

    // RTP
    [[nodiscard]] bool checkPayloadType(uint8_t markerAndType);
    [[nodiscard]] bool checkSource(uint32_t ssrc, uint32_t now);
    [[nodiscard]] bool isSentBeforeThePlay(int64_t number);
    [[nodiscard]] bool checkSequenceJump(int64_t number);
    void resync();
    void count(const DL_Packet& packet);
    void noteReach(int64_t mediaTime);
    void checkAnnouncedTime(uint32_t rtpTime);
    [[nodiscard]] uint32_t toRelativeTime(uint32_t rtpTime);
    [[nodiscard]] int64_t toMediaTime(uint32_t now, uint32_t relativeTime) const;

    // RTCP
    void handleRTCPPacket(const DL_RTCPPacket& packet, uint32_t arrival);
    void handleSenderReport(const DL_RTCPPacket& packet, uint32_t arrival);
    void applyHeldSenderReport();
    void applySenderReport(const HeldSenderReport& report);
    void handleReceiverReport(const DL_RTCPPacket& packet);
    void handleBye(const DL_RTCPPacket& packet);
    void followSender(uint32_t now, uint32_t reportTime, int64_t reportMediaTime);
    void markHeard(uint32_t ssrc);
    void noteRTCPSize(size_t size);
    void estimateBandwidth(uint32_t now);
    void expireMembers(uint32_t now);
    void computeRTCPInterval(uint32_t now);
    [[nodiscard]] std::optional<float> postponeUntilDue(uint32_t now);
    void writeReceiverReport(uint32_t now);

    uint32_t m_esId;
    DL_Allocator& m_allocator;
    const DL_SystemClock& m_clock;
    DL_RTPTimeMapper& m_timeMapper;
    DL_PacketHandler& m_queue;
    DL_SenderClockMapper m_senderClock;

    bool m_fixedHeader;
    bool m_active = false;
    bool m_noRTCPSync = false;
    bool m_ackMode = false;
    /// A sender report has moved the media clock since the clock was last set.
    bool m_followsSender = false;
    /// The first packet since playing began is still to be compared with the time that RTP-Info gave.
    bool m_checksAnnouncedTime = false;
    int64_t m_startTicks = 0; ///< Where playing began.
    uint32_t m_payloadType = 0;
    uint32_t m_clockRate = 0;
    std::optional<uint32_t> m_alternateSSRC;
    Reception m_reception;
    DL_RTCPMemberTable m_members;
    /// Came before the sender was known, and waits for its first packet.
    std::optional<HeldSenderReport> m_heldSenderReport;
    uint32_t m_senderByes = 0;

    // The report schedule (RFC 3550, 6.3), in ticks of the session's clock.
    uint32_t m_bandwidth = 0;
    bool m_bandwidthGiven = false;
    bool m_initial = true; ///< No report was built yet.
    uint32_t m_averageRTCPSize = 32;
    size_t m_previousMemberCount = 0;
    float m_reportInterval = 0.0f; ///< Seconds.
    uint32_t m_nextReportDue = 0;
    uint32_t m_lastReportTime = 0;
    uint32_t m_lastReportSent = 0;
    std::vector<uint8_t> m_report;
};
