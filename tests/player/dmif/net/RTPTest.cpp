// The RTP receiver with its RTCP side, the UDP transport and the media clock.

#include "general/util/UT_Text.h"
#include "player/dmif/rtp/DL_SenderClockMapper.h"
#include "tests/player/dmif/net/ProtocolClient.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/ScriptedServer.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace {

using Verdict = DL_RTPDepacketizer::Verdict;

std::string hexText(std::string_view hex)
{
    return std::string(UT_asText(fromHex(hex)));
}

// Puts "|" before each unit marked as following a gap, so "ab|d" means that something was missing
// between b and d.
std::string joined(const std::vector<ReceivedUnit>& units)
{
    std::string text;
    for (const ReceivedUnit& unit : units)
        text.append(unit.head.Discontinuity ? "|" : "").append(UT_asText(unit.bytes));
    return text;
}

class RTP : public testing::Test {
protected:
    RTP()
    {
        // Starting at 1000 ms keeps the session's clock and the media time apart: media time 0
        // falls on clock time 1000.
        clock.advance(1000);
        chain.rtp.activate({.now = clock.now()});
    }

    // True for any verdict but a refusal. A duplicate passes too, so a true result does not mean
    // that a unit will come of the packet.
    bool accepts(uint16_t number, uint32_t time = 0, std::string_view payload = "x")
    {
        return chain.receive(makeRTP({.sequenceNumber = number, .timeStamp = time}, payload))
               != Verdict::kRefused;
    }

    DL_ChannelStatistics statistics() const
    {
        DL_ChannelStatistics result;
        chain.rtp.getStatistics(result);
        return result;
    }

    // The chain is built on a reference to the clock, so the clock has to be declared before it.
    ManualSessionClock clock;
    ReceiveChain chain{clock, {.payloadType = 96, .encoding = "mpeg4-generic", .clockRate = 90000}};
    LogCapture log;
};

TEST_F(RTP, FindsThePayloadOrRefusesThePacket)
{
    const std::string rest = " 0001 00000000 00005EED ";
    // B1 sets version 2, padding, extension and one CSRC; E0 is the marker with payload type 96.
    // After the CSRC 11111111 comes an extension of one word, 22222222, then the payload 4142,
    // "AB", and three bytes of padding, as the last byte says. This packet also fixes 00005EED as
    // the sender, which the case with another SSRC below depends on.
    EXPECT_EQ(chain.receive(hexText("B1E0" + rest + "11111111 BEDE0001 22222222 4142 000003")),
              Verdict::kAccepted);
    EXPECT_EQ(joined(chain.takeUnits()), "AB");

    // Each packet breaks one rule. The first has 11 bytes where the fixed header takes 12, and C8
    // without its marker bit is 72. "0003" asks for three bytes of padding where two are left, 81
    // promises a CSRC of four bytes where three follow, and the last extension announces a word
    // but brings one byte.
    const std::pair<std::string, const char*> refusals[] = {
        {"80E0 0001 00000000 005EED", "RTP packet is too short 11"},
        {"80E1" + rest, "Bad payload type 97 != 96"},
        {"80C8" + rest, "Bad payload type 72 != 96"},
        {"80E0 0001 00000000 00000BAD", "Bad [ssrc=00000BAD], one sender with [ssrc=00005EED]"},
        {"40E0" + rest, "Bad RTP version 64 != 128"},
        {"A0E0" + rest, "Invalid padding: no padding byte"},
        {"A0E0" + rest + "0003", "Invalid padding: longer than packet"},
        {"81E0" + rest + "000000", "Invalid CSRCs: longer than packet"},
        {"90E0" + rest + "00", "Invalid header extension: longer than packet"},
        {"90E0" + rest + "0000 0001 00", "Invalid header extension: longer than packet"},
    };
    for (const auto& [packet, warning] : refusals) {
        // A capture for each packet, so that a warning from an earlier case cannot satisfy a later
        // one.
        const LogCapture own;
        EXPECT_EQ(chain.receive(hexText(packet)), Verdict::kRefused) << packet;
        EXPECT_TRUE(own.contains(warning)) << own.text();
    }
    // Neither the refused packets nor the units taken above may still hold memory.
    EXPECT_TRUE(chain.allocator.isEmpty());
}

TEST_F(RTP, RestoresOrderAcrossTheWrapAndGivesUpOnGapsInTime)
{
    // The time stamp is 100 times the letter's code, so a is the base at 9700 and the units get
    // the times 0, 100, 200, 300 and 500. Number 2, which would be e at 400, is left out, and 0
    // comes twice.
    for (const auto& [number, payload] :
         {std::pair(65534, "a"), {0, "c"}, {0, "c"}, {3, "f"}, {65535, "b"}, {1, "d"}})
        ASSERT_TRUE(accepts(number, 100 * *payload, payload));
    // The duplicate is not counted as received, while 65534 to 3 across the wrap makes six
    // expected.
    EXPECT_EQ(statistics().rtpPacketsReceived, 5);
    EXPECT_EQ(statistics().rtpPacketsExpected, 6);

    // With 499 as the limit, d at 300 gets through and f at 500 waits in the queue behind the gap.
    chain.queue.deliverAll(true, 499);
    EXPECT_EQ(chain.buffer.getCTSRange().last, 300);
    EXPECT_EQ(chain.queue.getMediaTimeRange().first, 500);
    EXPECT_EQ(joined(chain.takeUnits()), "abcd|f");
    // Numbers in the log count from the first packet: 65534 is 0, so the missing 2 is 4.
    EXPECT_TRUE(log.contains("QUE es=7 Lost 4-4"));
    // The queue has already gone past this number, so the packet must not turn up behind f.
    accepts(2, 0, "too late");
    EXPECT_EQ(joined(chain.takeUnits()), "");
}

// RTP-Info may name a packet that never comes (GStreamer's names an AAC priming frame that it cuts): what
// comes before the first packet that arrives is no loss, a gap after it is.
TEST_F(RTP, CallsOnlyGapsAfterTheFirstPacketLost)
{
    // Makes 500 number 0, so that the missing 503 is logged as 3, while 500 itself, logged as 0,
    // must not appear as lost.
    chain.rtp.setBaseSequenceNumber(500);
    for (const auto& [number, payload] : {std::pair(501, "a"), {502, "b"}, {504, "d"}})
        ASSERT_TRUE(accepts(number, 100 * (number - 500), payload));
    chain.queue.deliverAll(true, 1000);
    // The first unit may still follow a gap, for all the depacketizer knows.
    EXPECT_EQ(joined(chain.takeUnits()), "|ab|d");
    EXPECT_FALSE(log.contains("Lost 0-0")) << log.text();
    EXPECT_TRUE(log.contains("QUE es=7 Lost 3-3")) << log.text();
}

TEST_F(RTP, ResynchronisesOnlyAfterALastingJump)
{
    // Numbers up to 3000 ahead of the highest are taken: 4000 is, 4001 is not. After that 4000 is
    // the highest, and a packet 99 behind it passes where one 101 behind does not.
    EXPECT_TRUE(accepts(1000));
    EXPECT_FALSE(accepts(4001));
    EXPECT_TRUE(accepts(4000));
    EXPECT_FALSE(accepts(3899));
    EXPECT_TRUE(accepts(3901));
    EXPECT_FALSE(accepts(999)); // Number -1, which must not pass for "no candidate".
    EXPECT_FALSE(log.contains("Resync"));

    clock.advance(5000);
    // A jump counts as lasting once three consecutive numbers have come. The first two are refused
    // and lost, and the third starts the stream afresh.
    EXPECT_FALSE(accepts(20000));
    EXPECT_FALSE(accepts(20001));
    EXPECT_TRUE(accepts(20002, 123456, "new"));
    const std::vector<ReceivedUnit> units = chain.takeUnits();
    // The restart also drops the units queued before it, or their "x" would show here.
    EXPECT_EQ(joined(units), "new");
    // The new packet's 123456 becomes the base, and the media clock starts again at 0 although
    // five seconds have passed.
    EXPECT_EQ(units.at(0).head.CTS, 0);
    EXPECT_EQ(chain.timeMapper.toMediaTime(clock.now()), 0);
}

TEST_F(RTP, ExtendsTimeStampsPastTheirWrap)
{
    accepts(0, 0xF0000000);
    // In 48000 s the time stamp advances by 4320000000 ticks, more than the 4294967296 that 32
    // bits hold. The packet itself shows an advance of only 25032704, so the whole turn can be
    // known only from the session's clock, which has to move along.
    clock.advance(48000 * 1000);
    accepts(1, static_cast<uint32_t>(0xF0000000 + 48000ull * 90000));
    EXPECT_EQ(chain.takeUnits().at(1).head.CTS, 48000ll * 90000);
}

TEST_F(RTP, ReceivesWithoutTheHeap)
{
    std::vector<std::string> packets;
    for (uint16_t i = 0; i < 100; ++i)
        packets.push_back(makeRTP({.sequenceNumber = i, .timeStamp = i}, std::string(1400, 'x')));
    // Lets what is set up once with the first packet happen before the counting starts. The loop
    // then sends this packet again, which covers a duplicate as well and adds no unit.
    chain.receive(packets[0]);

    const AllocationCounter allocations;
    for (const std::string& packet : packets)
        chain.receive(packet);
    // Delivery belongs to the measured part; takeUnits() does not, since it returns a vector and
    // so has to come after the count is read.
    chain.queue.deliverAll(false, 0);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(chain.takeUnits().size(), packets.size());
}

TEST_F(RTP, ReportsLossJitterAndTheLastSenderReport)
{
    // There is no sender to report on yet, so even a forced report is empty.
    EXPECT_TRUE(chain.rtp.buildReceiverReport(true).bytes.empty());
    accepts(500, 0);
    // 26 ms are 2340 ticks, while the time stamps advance by 900, which leaves 1440 ticks of
    // deviation.
    clock.advance(26); // 16 ms, or 1440 ticks, later than its time stamp says
    accepts(503, 900);
    // A sender report with the RTP time 90000, followed in the same datagram by a source
    // description, so that both parts of a compound packet are walked through.
    ASSERT_TRUE(chain.rtp.handleRTCP(fromHex("80C80006 00005EED 11112222 33334444 00015F90 00000002 00000002"
                                             "81CA0002 00005EED 01014100")));
    // The report is 87660 ticks ahead of the clock's 2340, but the clock moves by no more than
    // 1800 ticks, or 20 ms, for one report.
    EXPECT_EQ(chain.timeMapper.toMediaTime(clock.now()), 2340 + 1800) << "the sender is ahead";
    // No report has gone out yet, so there is nobody to say goodbye to; after the report below,
    // the same call gives a packet.
    EXPECT_TRUE(chain.rtp.buildBye(true).bytes.empty());

    clock.advance(4000);
    const Bytes local = fromHex(UT_format("%08X", statistics().localSSRC));
    const DL_RTCPReport report = chain.rtp.buildReceiverReport(false);
    // Of the four numbers 500 to 503 two are lost: 80 is 2/4 in 256ths, followed by the total of
    // 2. 1F7 is 503, and 5A is the jitter of 90, a sixteenth of 1440. 22223333 is the middle of
    // the sender's NTP time, and 00040000 the 4 s since its report, in 65536ths.
    EXPECT_EQ(toHex(report.bytes), toHex(fromHex("81C90007" + toHex(local)
                                                 + "00005EED 80000002 000001F7 0000005A 22223333 00040000")));
    // Half to one and a half times the 2.5 s of a first report, divided by RTCP's compensation
    // factor of 1.21828. The two divisors are rounded apart so that the limits themselves pass.
    EXPECT_GE(report.interval, 2.5 * 0.5 / 1.21829);
    EXPECT_LE(report.interval, 2.5 * 1.5 / 1.21827);

    accepts(504);
    // Two seconds stay just below the shortest later interval, 5 × 0.5 / 1.21828 = 2.05 s.
    clock.advance(2000);
    EXPECT_TRUE(chain.rtp.buildReceiverReport(false).bytes.empty()) << "not due";
    EXPECT_EQ(toHex(chain.rtp.buildBye(true).bytes), "81 CB 00 01 " + toHex(local));
}

// The session's clock counts milliseconds in 32 bits and wraps after 49.7 days. Before, the report schedule
// saturated there, so that no report was due again after the wrap.
TEST(RTCPSchedule, ReportsAtEveryIntervalAcrossTheWrapOfTheSessionsClock)
{
    constexpr uint32_t kStep = 100;                                  // ms
    // 0.8208294 is 1 / 1.21828, so the limit is 6.16 s and a step.
    constexpr double kLongestInterval = 5.0 * 1.5 * 0.8208294 + 0.1; // s, with a step of slack
    // The second origin makes the clock wrap about 20 s into the minute; the first is the same run
    // without a wrap.
    for (const uint32_t origin : {1000u, UINT32_MAX - 20000u}) {
        SCOPED_TRACE(origin);
        ManualSessionClock clock;
        clock.advance(origin);
        ReceiveChain chain{clock, {.payloadType = 96, .encoding = "mpeg4-generic", .clockRate = 90000}};
        chain.rtp.activate({.now = clock.now()});
        uint32_t lastReport = 0;
        int reports = 0;
        for (uint16_t i = 0; i < 600; ++i) { // a minute
            // 9000 ticks are the 100 ms of a step, so the time stamps keep pace with the clock.
            ASSERT_NE(chain.receive(makeRTP({.sequenceNumber = i, .timeStamp = 9000u * i}, "x")),
                      Verdict::kRefused);
            if (!chain.rtp.buildReceiverReport(false).bytes.empty()) {
                // Time is taken from the step's number and not from the clock, so the wrap cannot
                // distort the measurement.
                lastReport = i * kStep;
                ++reports;
            }
            DL_ChannelStatistics statistics;
            chain.rtp.getStatistics(statistics);
            ASSERT_LE(statistics.secondsUntilNextReport, kLongestInterval) << i * kStep << " ms in";
            ASSERT_LE(i * kStep - lastReport, kLongestInterval * 1000) << "no report since " << lastReport;
            clock.advance(kStep);
        }
        // A minute holds nine intervals even if each takes the longest 6.26 s.
        EXPECT_GE(reports, 9);
    }
}

// A step forward would make what was buffered overdue, and a step back would hold what plays.
TEST(RTPClock, FollowsTheSendersReportsWithoutSteppingOverWhatItPlays)
{
    struct Report {
        int32_t senderAhead; ///< Ticks of 90 kHz.
        int32_t moved;
    };
    // Small differences are followed at once. A large one is worked off by 1800 ticks for each
    // report, so 45000 ahead leaves 43200 and then 41400 for the next. Only a first report that
    // lies far behind moves the clock all the way, here by 3 s; the same direction after an
    // earlier report is slewed.
    const std::pair<const char*, std::vector<Report>> cases[] = {
        {"in agreement", {{0, 0}, {0, 0}}},
        {"a little apart", {{900, 900}, {-450, -450}}},
        {"far ahead: slewed", {{45000, 1800}, {43200, 1800}, {41400, 1800}}},
        {"far behind later on: slewed", {{0, 0}, {-45000, -1800}}},
        {"far behind at first, as a sender that began late: set back", {{-270000, -270000}, {-900, -900}}},
    };
    for (const auto& [what, reports] : cases) {
        SCOPED_TRACE(what);
        ManualSessionClock clock;
        ReceiveChain chain{clock, {.payloadType = 96, .encoding = "mpeg4-generic", .clockRate = 90000}};
        clock.advance(1000);
        chain.rtp.activate({.now = clock.now(), .start = 10.0});
        ASSERT_NE(chain.receive(makeRTP({.sequenceNumber = 7, .timeStamp = 5000}, "x")), Verdict::kRefused);
        for (const auto& [senderAhead, moved] : reports) {
            clock.advance(5000);
            const int64_t before = chain.timeMapper.toMediaTime(clock.now());
            // The first packet's 5000 is the offset between RTP time and media time, so a report
            // of before + 5000 agrees with the clock exactly.
            const auto senderTime = static_cast<uint32_t>(before + senderAhead + 5000);
            ASSERT_TRUE(chain.rtp.handleRTCP(fromHex(
                UT_format("80C80006 00005EED 00000000 00000000 %08X 00000000 00000000", senderTime))));
            // The manual clock stands still while the report is handled, so the difference is the
            // correction alone.
            EXPECT_EQ(chain.timeMapper.toMediaTime(clock.now()) - before, moved);
        }
    }
}

// ffmpeg reports just before its first packet, and the report may win the race. Before, it was dropped, and
// the clock stayed off its data until the next report, seconds later.
TEST(RTPClock, FollowsASenderReportThatCameBeforeTheFirstPacket)
{
    enum class Report { kNone, kBefore, kAfter };
    const auto mediaTimeWith = [](Report report) {
        const LogCapture log;
        ManualSessionClock clock;
        ReceiveChain chain{clock, {.payloadType = 96, .encoding = "mpeg4-generic", .clockRate = 90000}};
        clock.advance(1000);
        chain.rtp.activate({.now = clock.now()});
        // A sender half a second behind, as one that began late.
        const Bytes senderReport =
            fromHex(UT_format("80C80006 00005EED 00000000 00000000 %08X 00000000 00000000", 5000u - 45000u));
        if (report == Report::kBefore) {
            EXPECT_TRUE(chain.rtp.handleRTCP(senderReport));
        }
        clock.advance(20);
        EXPECT_NE(chain.receive(makeRTP({.sequenceNumber = 7, .timeStamp = 5000}, "x")), Verdict::kRefused);
        if (report == Report::kAfter) {
            EXPECT_TRUE(chain.rtp.handleRTCP(senderReport));
        }
        EXPECT_FALSE(log.contains("SR")) << log.text();
        EXPECT_FALSE(log.contains("Sender source not defined")) << log.text();
        clock.advance(100);
        return chain.timeMapper.toMediaTime(clock.now());
    };
    // All three are read 120 ms after activation. Without a report the clock shows 10800. A report
    // at 20 ms puts it at -45000 there, so it ends at -36000, and the same report at 0 ms leaves
    // it at -34200, 1800 further on.
    const int64_t followed = mediaTimeWith(Report::kAfter);
    EXPECT_EQ(mediaTimeWith(Report::kNone) - followed, 45000 + 20 * 90) << "the report sets the clock back";
    EXPECT_EQ(mediaTimeWith(Report::kBefore), followed + 20 * 90) << "as it said 20 ms earlier";
}

// RTP-Info's rtptime belongs to the range's start. GStreamer's server gives that of the time 0 after a first
// PLAY between two key frames, so that its first packet lies as far past the start as the start itself.
TEST(RTPClock, TakesAFirstPacketAsFarPastTheStartAsTheStartForTheStart)
{
    constexpr uint32_t kBase = 1000;
    // The base set below is the RTP time of media time 0, so a packet for the start at 2 s carries
    // kBase + 180000.
    constexpr int64_t kStartTicks = 2 * 90000;
    const std::pair<int64_t, int64_t> cases[] = {
        {0, kStartTicks},               // as RFC 2326 has it
        {9000, kStartTicks + 9000},     // a picture reordered, or another stream's start
        {kStartTicks - 4, kStartTicks}, // GStreamer's
        {kStartTicks + 9000, kStartTicks},
        {90000, kStartTicks + 90000}, // a stream that begins later: kept
        {-9000, kStartTicks - 9000},  // before the start: kept
    };
    // A first packet about 180000 ticks past the start, such as 179996 or 189000, has that
    // lateness taken off entirely and lands on 180000. One that is 90000 late is kept at 270000.
    for (const auto& [late, expected] : cases) {
        SCOPED_TRACE(late);
        ManualSessionClock clock;
        ReceiveChain chain{clock, {.payloadType = 96, .encoding = "mpeg4-generic", .clockRate = 90000}};
        chain.rtp.resetStatistics();
        chain.rtp.setBaseRTPTime(kBase);
        chain.rtp.activate({.now = clock.now(), .start = 2.0, .newPosition = true});
        const auto timeStamp = static_cast<uint32_t>(kBase + kStartTicks + late);
        // The second packet shows that the shift found with the first stays in force and does not
        // depend on each packet's own lateness.
        for (uint16_t number = 0; number < 2; ++number) {
            ASSERT_NE(chain.receive(
                          makeRTP({.sequenceNumber = number, .timeStamp = timeStamp + 3600u * number}, "x")),
                      Verdict::kRefused);
        }
        const std::vector<ReceivedUnit> units = chain.takeUnits();
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0].head.CTS, expected);
        EXPECT_EQ(units[1].head.CTS, expected + 3600) << "the same shift for every packet";
    }
}

// A receiver that a busy machine kept from reading may still hold packets sent before a seek when the PLAY
// after it is answered. GStreamer's server times the new range from where the old one began, so that an old
// packet seemed as far past the start as the start itself, and the clock was moved onto it. RTP-Info's seq
// tells them apart (RFC 2326, 12.33).
TEST(RTPClock, RefusesPacketsSentBeforeThePlay)
{
    constexpr uint32_t kBase = 1000;
    constexpr uint16_t kFirst = 500;
    constexpr int64_t kStartTicks = 2 * 90000;
    const LogCapture log;
    ManualSessionClock clock;
    ReceiveChain chain{clock, {.payloadType = 96, .encoding = "mpeg4-generic", .clockRate = 90000}};
    chain.rtp.resetStatistics();
    chain.rtp.setBaseRTPTime(kBase);
    chain.rtp.setBaseSequenceNumber(kFirst);
    chain.rtp.activate({.now = clock.now(), .start = 2.0, .newPosition = true});
    // Takes the time in ticks from kBase, the RTP time of media time 0.
    const auto send = [&](uint16_t number, int64_t ticks, std::string_view payload) {
        return chain.receive(
            makeRTP({.sequenceNumber = number, .timeStamp = static_cast<uint32_t>(kBase + ticks)}, payload));
    };
    // From before the seek: 1.9 s into the range that began at the same RTP time.
    EXPECT_EQ(send(kFirst - 2, kStartTicks + 171000, "old"), Verdict::kRefused);
    EXPECT_EQ(send(kFirst - 1, kStartTicks + 174600, "old"), Verdict::kRefused);
    EXPECT_NE(send(kFirst, kStartTicks, "a"), Verdict::kRefused);
    // One behind the highest number would otherwise pass as a reordered packet; the announced
    // first number has to go on counting after playing has begun.
    EXPECT_EQ(send(kFirst - 1, kStartTicks + 174600, "old"), Verdict::kRefused) << "also after the first";
    EXPECT_NE(send(kFirst + 1, kStartTicks + 3600, "b"), Verdict::kRefused);
    const std::vector<ReceivedUnit> units = chain.takeUnits();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(joined(units), "ab");
    EXPECT_EQ(units[0].head.CTS, kStartTicks);
    EXPECT_EQ(units[1].head.CTS, kStartTicks + 3600);
    EXPECT_FALSE(log.contains("as though it gave the time 0")) << log.text();
    // The clock has not advanced since activation, so any other value would mean that an old
    // packet had moved it.
    EXPECT_EQ(chain.timeMapper.toMediaTime(clock.now()), kStartTicks);
}

TEST_F(RTP, LeavesTheClockAloneWhenToldTo)
{
    // The RTP time is 90000, a second ahead of the clock, which would move it by 1800 ticks if the
    // report were followed.
    const Bytes senderReport = fromHex("80C80006 00005EED 00000000 00000000 00015F90 00000000 00000000");
    accepts(0);
    {
        // The setting ends with this block, so the second report is held off by setNoRTCPSync()
        // alone.
        const ScopedConfig off("network.rtcpSynchro", "false");
        chain.rtp.handleRTCP(senderReport);
    }
    chain.rtp.setNoRTCPSync(true);
    chain.rtp.handleRTCP(senderReport);
    EXPECT_EQ(chain.timeMapper.toMediaTime(clock.now()), 0);
}

TEST_F(RTP, RefusesMalformedRTCP)
{
    // A length field counts the words after the first: 0002 states 12 bytes where 8 came, and 0000
    // states 4, too few for a report's header and SSRC. With the padding bit set, the last byte
    // gives the padding's length; 1 and 5 are not multiples of four.
    const std::pair<const char*, const char*> cases[] = {
        {"80C90001 00000001 80C9", "short header (only 2 bytes)"},
        {"40C90001 00000001", "invalid version"},
        {"80C90002 00000001", "too long (4 bytes)"},
        {"80C90000 00000001", "too long (-4 bytes)"},
        {"A0C90001 00000001", "Invalid padding"},
        {"A0C90002 00000001 00000005", "Invalid padding"},
    };
    for (const auto& [packet, warning] : cases) {
        const LogCapture own;
        EXPECT_FALSE(chain.rtp.handleRTCP(fromHex(packet))) << packet;
        EXPECT_TRUE(own.contains(warning)) << own.text();
    }
}

TEST_F(RTP, ForgetsMembersThatLeaveAndAdmitsOnlySoMany)
{
    accepts(0);
    // Sends from 4096 different sources, of which the count may take in no more than fit into
    // 1024.
    for (unsigned ssrc = 0x10000; ssrc < 0x11000; ++ssrc)
        chain.rtp.handleRTCP(fromHex(UT_format("80C90001 %08X", ssrc)));
    EXPECT_EQ(statistics().rtcpMemberCount, 1024);

    // The sender says goodbye. The first run of the timer removes it alone and clears the sender's
    // SSRC; the second drops the others, which have been silent for a minute.
    chain.rtp.handleRTCP(fromHex("81CB0001 00005EED"));
    clock.advance(60000);
    chain.rtp.onRTCPTimer();
    EXPECT_EQ(statistics().senderSSRC, 0u);
    EXPECT_EQ(statistics().rtcpMemberCount, 1023);
    chain.rtp.onRTCPTimer();
    EXPECT_EQ(statistics().rtcpMemberCount, 1);
}

TEST_F(RTP, AsksForAnAcknowledgementBeforeItsRecordIsFull)
{
    chain.rtp.setAckMode(true);
    // From the 65th packet on, each verdict asks for a report at once, well before the record
    // overflows. Nothing is sent in response here, so the 129 packets run it full, which is logged
    // once and not for each packet.
    for (uint16_t i = 0; i < 129; ++i)
        ASSERT_EQ(chain.receive(makeRTP({.sequenceNumber = i}, "")),
                  i < 64 ? Verdict::kAccepted : Verdict::kAcceptedReportNow);
    EXPECT_EQ(log.count("Ran out of space for recording ack seq nums"), 1u);
    EXPECT_THAT(toHex(chain.rtp.buildReceiverReport(true).bytes),
                testing::EndsWith(toHex(fromHex("00000000 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFE"))));
    // The record goes out with one report only: the next has just the 32 bytes of a plain one.
    EXPECT_EQ(chain.rtp.buildReceiverReport(true).bytes.size(), 32u);
}

TEST(SenderClock, DampsSmallErrorsAndRestartsAfterLargeOnes)
{
    // NTP time has its seconds in the upper 32 bits and the fraction in the lower.
    constexpr uint64_t kSecond = uint64_t{1} << 32;
    // An error of up to 250 ms is followed by an eighth, rounded towards zero (100 gives 12, -250
    // gives -31), one from 251 to 420 by half, and one of 421 in full, as a restart.
    for (const auto& [error, correction] :
         {std::pair(0, 0), {100, 12}, {-250, -31}, {251, 125}, {420, 210}, {421, 421}}) {
        DL_SenderClockMapper mapper(1, 1000);
        mapper.update(3900000000 * kSecond, 5000);
        mapper.update(3900000002 * kSecond, static_cast<uint32_t>(7000 + error));
        // Maps the moment halfway between the two updates, which would be 6000 without any
        // correction.
        EXPECT_EQ(mapper.map(3900000001 * kSecond), static_cast<uint32_t>(6000 + correction)) << error;
    }
}

TEST(MediaClock, StandsStillWhileFrozenAndGoesOnFromThere)
{
    // Before and after the time up to which the late packet froze the clocks.
    for (const uint32_t resumeTime : {12000u, 20000u}) {
        DL_OCRFreezer freezer(1000, 5.0);
        DL_RTPTimeMapper video(1, 1000, 90000);
        DL_RTPTimeMapper audio(2, 1000, 1000);
        // Both mappers share one freezer, so what is late in the audio stops the video as well.
        for (DL_RTPTimeMapper* mapper : {&video, &audio}) {
            mapper->setFreezer(&freezer);
            mapper->setReferenceSeconds(0, 0.0, true);
        }
        // At 10000 ms the audio clock shows 10000. A unit for 6000 is 4000 ms late and still
        // passes; one for 5999 freezes the clocks for its 4001 ms, until 14001.
        audio.noteArrival(10000, 6000);
        EXPECT_FALSE(video.isFrozen(10000));
        audio.noteArrival(10000, 5999);
        double freezeTime = 0;
        EXPECT_TRUE(freezer.isFrozen(resumeTime, &freezeTime));
        EXPECT_EQ(freezeTime, 5.999);
        // The clock stands where it was when the late unit came, not at that unit's time.
        EXPECT_EQ(audio.toMediaTime(resumeTime), 10000);

        // Setting the freeze time as the reference thaws the clocks. They go on from 10000 and not
        // from 5.999 s, starting at 14001 or at the resume time, whichever is later, so 500 ms
        // after that the audio shows 10500.
        video.setReferenceSeconds(resumeTime, 5.999, false);
        audio.setReferenceSeconds(resumeTime, 5.999, false);
        const uint32_t later = std::max(resumeTime, 14001u) + 500;
        EXPECT_EQ(audio.toMediaTime(later), 10500);
        EXPECT_EQ(video.toMediaTime(later), 10500 * 90);

        // With the clocks running again, a reference is applied as given, even one that goes back.
        audio.setReferenceSeconds(later, 2.0, false);
        EXPECT_EQ(audio.toMediaTime(later), 2000);
    }
}

/// A started UDP transport for one medium.
struct UDPStream {
    // The clock rate of 1000 makes a tick a millisecond, so media times compare directly with the
    // session's clock. The ES number 5 is what settings for this one stream are named after.
    UDPStream(TestDispatcher& io, const std::string& connection, uint16_t port)
        : sdp(
            UT_format("m=audio %d RTP/AVP 96\nc=IN IP4 %s\na=rtpmap:96 mpeg4-generic/1000\na=mpeg4-esid:5\n",
                      port, connection.c_str()))
    {
        DL_SDPSessionDescription description;
        EXPECT_EQ(description.parseText(sdp), kOk);
        stream.emplace(io, *description.getMedia(0)).useUDP(*description.getMedia(0));
        std::scoped_lock guard(io.dispatcher);
        // With no server given, the address and port of the description apply.
        EXPECT_EQ(stream->transport->setServer({}, {}), kOk);
        EXPECT_EQ(stream->transport->start({.now = io.clock.now()}), kOk);
    }

    std::string sdp;
    std::optional<TestStream> stream;
};

TEST(UDP, TakesTheNextFreePairOfPorts)
{
    RUN_IN_PRIVATE_NETWORK();
    OS_Socket taken;
    // Holding 6973 spoils the pair 6972-6973, so the second stream has to go on to 6974. The first
    // stream is gone by then, yet its 6970 is not used again: the search continues from the last
    // pair.
    ASSERT_EQ(OS_socketCreateAnyAddress(OS_SocketKind::kDatagram, 6973, taken), kOk);
    TestDispatcher io;
    const LogCapture log;
    EXPECT_EQ(UDPStream(io, "127.0.0.1", 5004).stream->transport->getDescription(),
              "lcl=127.0.0.1:6970-6971,rmt=127.0.0.1:5004-5005");
    EXPECT_EQ(UDPStream(io, "127.0.0.1", 5004).stream->transport->getClientPorts().rtp, 6974u);
    // A TTL of 300 does not fit into its 8 bits; that is warned about but does not stop the setup.
    EXPECT_EQ(UDPStream(io, "239.255.0.1/300", 5000).stream->transport->getDescription(),
              "lcl=0.0.0.0:6976-6977,rmt=239.255.0.1:5000-5001/300");
    EXPECT_TRUE(log.contains("TTL value for multicast server address has wrong value."));
}

// Before, every datagram of 2048 bytes or more was dropped, and most senders choose their own packet size.
TEST(UDP, TakesDatagramsAsLongAsUDPCarriesAndSwapsOthersWhenAsked)
{
    // The 65535 bytes of an IPv4 packet without 20 bytes of IP header and 8 of UDP header.
    constexpr size_t kLargestDatagram = 65507;
    constexpr size_t kRTPHeaderSize = 12;
    const ScopedConfig reorder("network.reorderPacketPercentage", "100");
    const LogCapture log;
    TestDispatcher io;
    UDPPeer sender;
    UDPStream udp(io, "127.0.0.1", sender.port());
    // The swap makes number 1 arrive first. Without a known base, number 0 would then lie before
    // the start of the stream and be refused.
    io.locked([&] { udp.stream->chain.rtp.setBaseSequenceNumber(0); });

    const uint32_t port = udp.stream->transport->getClientPorts().rtp;
    const std::string payloads[] = {std::string(2048 - kRTPHeaderSize, 'a'),
                                    std::string(kLargestDatagram - kRTPHeaderSize, 'b'), "c", "d"};
    for (uint16_t i = 0; i < 4; ++i)
        sender.sendTo(port, makeRTP({.sequenceNumber = i, .timeStamp = 10u * i}, payloads[i]));

    ASSERT_TRUE(waitUntil([&] { return udp.stream->statistics().rtpPacketsReceived == 4; }));
    const std::vector<ReceivedUnit> units = udp.stream->takeUnits(4);
    // Compared as a bool, so that a failure does not print some 67 KB of text.
    EXPECT_TRUE(joined(units) == payloads[0] + payloads[1] + payloads[2] + payloads[3]);
    // The time base comes from the packet that arrived first, number 1 with time stamp 10, so that
    // one gets the time 0.
    EXPECT_EQ(units.at(1).head.CTS, 0) << "the second packet came first";
    // Each datagram counts with 28 bytes of IP and UDP headers; c and d are 13 bytes, a header and
    // one letter.
    EXPECT_EQ(udp.stream->statistics().transportBytes, 2048 + kLargestDatagram + 2 * (13 + 28) + 2 * 28);
    EXPECT_FALSE(log.contains("longer than expected")) << log.text();
}

// A busy machine may hold the transport's thread between a sender report's arrival and its reading. Before,
// the report was timed by its reading, and set the stream's clock back by that delay, each stream by its own.
TEST(UDP, TimesASenderReportByItsArrivalHoweverLateItIsRead)
{
    constexpr int64_t kSenderBehind = 2000; // ms: a sender that began late, which the first report sets back
    constexpr auto kHeld = std::chrono::milliseconds(300);
    TestDispatcher io;
    UDPPeer rtpPeer;
    UDPPeer rtcpPeer;
    UDPStream udp(io, "127.0.0.1", rtpPeer.port());
    const DL_PortPair ports = udp.stream->transport->getClientPorts();
    // The two peers have unrelated ports, so the RTCP port has to be given and cannot be taken as
    // the one after the RTP port.
    ASSERT_EQ(io.locked([&] {
        return udp.stream->transport->setServer("127.0.0.1", {rtpPeer.port(), rtcpPeer.port()});
    }),
              kOk);
    // The first packet has the time stamp 0, so that RTP time and media time are the same in the
    // report below.
    rtpPeer.sendTo(ports.rtp, makeRTP({.sequenceNumber = 0, .timeStamp = 0}, "x"));
    ASSERT_TRUE(waitUntil([&] { return udp.stream->statistics().rtpPacketsReceived == 1; }));

    DL_RTPTimeMapper& clock = udp.stream->chain.timeMapper;
    uint32_t sent = 0;
    uint32_t sentBy = 0;
    int64_t reportTime = 0;
    io.locked([&] {
        sent = io.clock.now();
        reportTime = clock.toMediaTime(sent) - kSenderBehind;
        rtcpPeer.sendTo(ports.rtcp,
                        hexText(UT_format("80C80006 00005EED 00000000 00000000 %08X 00000000 00000000",
                                          static_cast<uint32_t>(reportTime))));
        sentBy = io.clock.now();
        std::this_thread::sleep_for(kHeld); // with the lock, which the transport's thread needs to read
    });
    ASSERT_TRUE(waitUntil([&] { return udp.stream->statistics().rtcpPacketsReceived == 1; }));

    // The clock shows the report's time at its arrival, which lies between the two readings before and after
    // the sending; the session's clock counts whole milliseconds.
    const auto [now, media] =
        io.locked([&] { return std::pair(io.clock.now(), clock.toMediaTime(io.clock.now())); });
    // If the report is sent at 5000 and the clocks are read at 5310, the media time must be the
    // report's plus 310, give or take 1. Timed by a reading at 5300, it would be only 10 past it.
    EXPECT_GE(media, reportTime + (now - sentBy) - 1) << "set back by the thread's delay";
    EXPECT_LE(media, reportTime + (now - sent) + 1);
}

TEST(UDP, AsksForRetransmissionUnlessConfiguredNotTo)
{
    TestDispatcher io;
    const UDPStream udp(io, "127.0.0.1", 9);
    EXPECT_TRUE(udp.stream->transport->isReliable());
    // The settings are looked up at each call, since the transport already exists when they
    // change.
    const ScopedConfig off("network.reliable", "false");
    EXPECT_FALSE(udp.stream->transport->isReliable());
    // The setting for ES 5 wins over the general "false", which is still in force, and its value
    // may be in capitals.
    const ScopedConfig on("network.reliable.5", "TRUE");
    EXPECT_TRUE(udp.stream->transport->isReliable());
}

} // namespace
