// The three payload formats and the access-unit buffer.

#include "general/util/UT_Text.h"
#include "player/media/od/OD_ESDescriptor.h"
#include "tests/support/Environment.h"
#include "tests/support/net/ReceiveChain.h"
#include "tests/support/net/ScriptedServer.h"

#include <gtest/gtest.h>

namespace {

// One RTP packet of a case. The hex text is the payload behind the RTP header, with spaces allowed
// for reading, and the marker tells whether the packet ends a unit.
struct Packet {
    uint16_t number;
    uint32_t time;
    bool marker;
    std::string hex;
};

constexpr bool kEnd = true;
constexpr bool kMore = false;

/// "BYTES@CTS", then "/DTS" when that differs, and a word for each mark.
std::string describe(const std::vector<ReceivedUnit>& units)
{
    // A unit with CTS 8 and DTS 7 that is no random access point reads "AA@8/7 dependent". The
    // marks follow in a fixed order, so a whole case can be compared as one string.
    std::string text;
    for (const auto& [bytes, head] : units) {
        std::string hex = toHex(bytes);
        std::erase(hex, ' ');
        text += (text.empty() ? "" : ", ") + hex + "@" + std::to_string(head.CTS);
        text += head.DTS != head.CTS ? "/" + std::to_string(head.DTS) : "";
        text += head.RandomAccessPoint ? "" : " dependent";
        text += head.Corrupted ? " corrupted" : "";
        text += head.Discontinuity ? " gap" : "";
        text += head.Duplicate ? " duplicate" : "";
        // A corrupted unit lacks some of its bytes, so the announced length is compared with the
        // real one only for the others.
        EXPECT_TRUE(head.Corrupted || head.AULength == bytes.size());
    }
    return text;
}

struct Stream {
    Stream(std::string_view encoding, std::string_view fmtp = {}) : chain(clock, {96, encoding, 90000, fmtp})
    {
        // With both bases at 0, the times in the packets come out unchanged as CTS, and number 0
        // is the first one expected.
        chain.rtp.activate({});
        chain.rtp.setBaseSequenceNumber(0);
        chain.rtp.setBaseRTPTime(0);
    }

    void send(const std::vector<Packet>& packets)
    {
        for (const Packet& packet : packets)
            chain.receive(
                makeRTP({packet.number, packet.time, packet.marker}, UT_asText(fromHex(packet.hex))));
    }

    std::string deliver(const std::vector<Packet>& packets)
    {
        send(packets);
        return describe(chain.takeUnits());
    }

    // The chain is constructed with the clock, so the clock must be declared before it.
    ManualSessionClock clock;
    ReceiveChain chain;
};

TEST(GenericPayload, SplitsAndJoinsUnits)
{
    // The payload opens with the length of its unit headers in bits, then has 16 bits for each
    // unit: 13 of size and 3 of index. "0010 0018" is one header for a unit of 3 bytes, and "0030
    // 0010 0008 0008" three headers for units of 2, 1 and 1 bytes. The odd capitals and the space
    // check that names are matched loosely.
    const char* const aac = "streamtype=5; SIZELENGTH=13;indexlength=3;indexdeltalength=3";
    // A size of FFF8 means 8191 bytes, more than the packet has, so only the unit before it
    // survives. In the case with delta fields, 01FE reads as size 1, CTS delta -1 and DTS delta
    // -2, which at packet time 9 gives 8/7; 01B8 has deltas 3 and 0, giving 12/9. In the last case
    // the sizes FFFFFFFF and 1 add up to 0 in 32 bits, so a check of their sum alone would let
    // them pass.
    const struct {
        const char* fmtp;
        std::vector<Packet> packets;
        const char* units;
    } cases[] = {
        {aac, {{0, 9, kEnd, "0030 0010 0008 0008 AAAA BB CC FF"}}, "AAAA@9, BB@9, CC@9"},
        {aac, {{0, 0, kMore, "0010 0018 AAAA"}, {1, 0, kEnd, "0010 0018 BB"}}, "AAAABB@0"},
        {aac, {{0, 0, kMore, "0010 0018 AA"}, {2, 0, kEnd, "0010 0018 CC"}}, "AACC@0 corrupted"},
        {aac,
         {{0, 0, kMore, "0010 0018 AA"}, {2, 5, kEnd, "0020 0008 0008 BB CC"}},
         "AA@0 corrupted, BB@5 gap, CC@5"},
        {aac, {{0, 0, kMore, "0010 0010 AA"}, {1, 0, kEnd, "0020 0008 0008 BB CC"}}, "AABB@0, CC@0"},
        {aac, {{0, 0, kEnd, "0000 AA"}}, "0000AA@0"},
        {aac, {{0, 0, kEnd, "0030 0008 FFF8 0008 AA BB"}}, "AA@0"},
        {aac, {{0, 0, kEnd, "FFFF 0008 AA"}, {1, 0, kEnd, "00"}, {2, 0, kEnd, "0008 00 AA"}}, ""},
        {"ConstantSize=100", {{0, 0, kMore, "AA"}, {1, 0, kEnd, "BB"}}, "AABB@0"},
        {"SizeLength=8;CTSDeltaLength=3;DTSDeltaLength=3",
         {{0, 9, kEnd, "0020 01FE 01B8 AA BB"}},
         "AA@8/7, BB@12/9"},
        {"SizeLength=13;ConstantSize=0", {{0, 0, kEnd, "0010 0000 AA"}}, ""},
        {"SizeLength=33", {{0, 0, kEnd, "0021 0000000080 AA"}}, ""},
        {"SizeLength=32", {{0, 0, kEnd, "0040 FFFFFFFF 00000001 AA"}}, ""},
    };
    for (const auto& test : cases) {
        Stream stream("mpeg4-generic", test.fmtp);
        EXPECT_EQ(stream.deliver(test.packets), test.units) << test.packets.back().hex;
        // The units were released when describe returned, so a packet still allocated here would
        // be one that the chain kept, for instance after refusing it.
        EXPECT_TRUE(stream.chain.allocator.isEmpty());
    }
}

// A video object layer of 25 ticks a second, whose increments take 5 bits.
constexpr const char* kVideoConfig = "config=000001B001000001B58913000001000000012000C48D8800CD0A041E1463";
const std::string kGOV = "000001B3001007";

std::string vop(char type, unsigned increment, bool nextSecond = false)
{
    // The position in "IPB" is the value of the coding type: 0 for I, 1 for P and 2 for B.
    const auto codingType = static_cast<unsigned>(std::string_view("IPB").find(type));
    // Seven bits: a marker bit, the increment in 5 bits and a marker bit. An increment of 24 gives
    // 64 + 48 + 1 = 113.
    const unsigned time = 1u << 6 | increment << 1 | 1;
    // The coding type fills the top two bits. Next comes a single 0 bit, or 1 and 0 when a second
    // has passed, which moves the time one place down. A P picture with increment 24 becomes 4000
    // | 1C40 = 5C40.
    return UT_format("000001B6%04X", codingType << 14 | (nextSecond ? 1u << 13 | time << 5 : time << 6));
}

TEST(VisualPayload, MakesOneUnitOfEachPicture)
{
    // One tick is 90000 / 25 = 3600. Counted from increment 23, increment 24 is one tick later
    // (3600), and increment 1 of the next second is 26 - 23 = 3 ticks later (10800).
    const std::string i = vop('I', 23);
    const std::string p = vop('P', 24);
    const std::string wrapped = vop('P', 1, true);
    const std::string b = vop('B', 24);
    // Follows the packets of every case. It lets the pictures before it out and is itself still
    // held back when the units are taken, so no expectation names it.
    const Packet last{9, 900000, kEnd, p};
    // A P picture shown after a following B picture must be decoded before it, so its DTS is put
    // halfway between its neighbours: between 0 and 3003 that is 1501. Between 0 and 1 no whole
    // number is left, so the picture gets 0 and counts as corrupted. After a loss, a packet with
    // the same time still joins the picture, while one with another time is dropped and the next
    // picture carries the gap.
    const std::pair<std::vector<Packet>, std::string> cases[] = {
        {{{0, 0, kMore, "000001B001" + kGOV + i}, {1, 0, kEnd, "AA"}}, kGOV + i + "AA@0"},
        {{{0, 0, kEnd, kGOV + i + p + wrapped}},
         kGOV + i + "@0, " + p + "@3600 dependent, " + wrapped + "@10800 dependent"},
        {{{0, 0, kEnd, i + wrapped + b}},
         i + "@0, " + wrapped + "@10800/1800 dependent, " + b + "@3600 dependent"},
        {{{0, 0, kEnd, i}, {1, 9009, kEnd, p}, {2, 3003, kEnd, b}},
         i + "@0, " + p + "@9009/1501 dependent, " + b + "@3003 dependent"},
        {{{0, 0, kEnd, i}, {1, 9, kEnd, p}, {2, 1, kEnd, b}},
         i + "@0, " + p + "@9/0 dependent corrupted, " + b + "@1 dependent"},
        {{{0, 0, kMore, i}, {2, 0, kEnd, "AA"}}, i + "AA@0 corrupted"},
        {{{0, 0, kMore, i}, {2, 5, kEnd, "AA"}, {3, 7, kEnd, p}},
         i + "@0 corrupted, " + p + "@7 dependent gap"},
        {{{0, 0, kEnd, "AA 000001B6"}}, ""},
    };
    // Taken by value, since the case is const and the closing packet has to be appended.
    for (auto [packets, units] : cases) {
        packets.push_back(last);
        EXPECT_EQ(Stream("mp4v-es", kVideoConfig).deliver(packets), units);
    }
}

// On a busy machine the rest of a picture may come after the picture was due. It was given up without a word,
// and its rest refused as a packet that begins nothing.
TEST(VisualPayload, SaysSoWhenItGivesUpOnTheRestOfAPicture)
{
    const std::string i = vop('I', 0);
    const std::string p = vop('P', 1);
    for (const int64_t dueTime : {3599, 3600}) {
        // Made anew on each pass, so that a message of one pass cannot satisfy or fail the check
        // of the other.
        const LogCapture log;
        Stream stream("mp4v-es", kVideoConfig);
        stream.send({{0, 0, kEnd, i}, {1, 3600, kMore, p}});
        std::string units = describe(stream.chain.takeUnits(dueTime));
        stream.send({{2, 3600, kEnd, "AA"}});
        units += "; " + describe(stream.chain.takeUnits(3600));
        if (dueTime < 3600) {
            EXPECT_EQ(units, i + "@0; " + p + "AA@3600 dependent");
            EXPECT_FALSE(log.contains("Lost")) << log.text();
        } else {
            EXPECT_EQ(units, i + "@0, " + p + "@3600 dependent corrupted; ");
            EXPECT_TRUE(log.contains("es=7 Lost the rest of an AU, AU is corrupted (seq=2)")) << log.text();
        }
    }
}

TEST(VisualPayload, CannotCutAPacketWithoutTheLayerHeader)
{
    // The times of several pictures in one packet are told apart by their increments, which cannot
    // be read without the resolution from the layer header. The packet is therefore rejected whole
    // instead of being delivered with guessed times.
    const LogCapture log;
    EXPECT_EQ(Stream("mp4v-es", "config=00")
                  .deliver({{0, 0, kEnd, vop('I', 0) + vop('P', 1)}, {1, 7200, kEnd, vop('P', 2)}}),
              "");
    EXPECT_TRUE(log.contains("Cannot extract vopTimeIncrementResolution"));
    EXPECT_TRUE(log.contains("es=7 Failed to parse multiple AU, reject packet (seq=0)"));
}

TEST(SLPayload, FollowsItsConfiguration)
{
    // No header at all.
    const OD_SLConfigDescriptor bare{.useAccessUnitEndFlag = true,
                                     .hasRandomAccessUnitsOnlyFlag = true,
                                     .timeStampResolution = 1000,
                                     .timeScale = 1000,
                                     .accessUnitDuration = 40,
                                     .compositionUnitDuration = 40,
                                     .startDecodingTimeStamp = 5,
                                     .startCompositionTimeStamp = 6};
    // One byte: start, idle, padding, random access, a number of 2 bits, and the flags of DTS and CTS.
    const OD_SLConfigDescriptor full{.useAccessUnitStartFlag = true,
                                     .useRandomAccessPointFlag = true,
                                     .usePaddingFlag = true,
                                     .useTimeStampsFlag = true,
                                     .useIdleFlag = true,
                                     .timeStampResolution = 90000,
                                     .timeStampLength = 8,
                                     .AU_seqNumLength = 2};
    // In the bare cases times are counted from 6/5 in steps of 40, so the second unit is 46/45;
    // the corrupted one does not move the count on. In the full cases the RTP time serves as CTS,
    // and a DTS follows the flags: "93 07 AA" at time 9 gives 9/7. The numbers 2, 3, 0, 1, 2 wrap
    // without a gap, a repeated number marks a duplicate, and a skipped one a gap.
    const struct {
        const OD_SLConfigDescriptor& config;
        std::vector<Packet> packets;
        // A DTS later than its CTS is brought down to it: 05 at time 1 comes out as 1. FF at time
        // 2 counts as -1 in 8 bits and comes out as 0.
        const char* units;
    } cases[] = {
        {bare, {{0, 0, kMore, "AA"}, {1, 0, kEnd, "BB"}, {2, 0, kEnd, "CC"}}, "AABB@6/5, CC@46/45"},
        {bare,
         {{0, 0, kMore, "AA"}, {2, 0, kMore, "BB"}, {3, 0, kEnd, "CC"}, {4, 0, kEnd, "DD"}},
         "AA@6/5 corrupted, DD@6/5 gap"},
        {full,
         {{0, 9, kMore, "93 07 AA"}, {1, 9, kEnd, "00 BB"}, {2, 20, kEnd, "85 CC"}},
         "AABB@9/7, CC@20 dependent"},
        {full,
         {{0, 1, kEnd, "99 AA"},
          {1, 2, kEnd, "9D BB"},
          {2, 3, kEnd, "91 CC"},
          {3, 4, kEnd, "95 DD"},
          {4, 5, kEnd, "99 EE"}},
         "AA@1, BB@2, CC@3, DD@4, EE@5"},
        {full,
         {{0, 1, kEnd, "91 AA"}, {1, 1, kEnd, "91 AA"}, {2, 3, kEnd, "99 CC"}},
         "AA@1, AA@1 duplicate, CC@3 gap"},
        {full, {{0, 1, kMore, "91 AA"}, {2, 2, kEnd, "95 BB"}}, "AA@1 corrupted, BB@2 gap"},
        {full, {{0, 1, kMore, "91 AA"}, {1, 2, kEnd, "97"}}, "AA@1"},
        {full,
         {{0, 1, kMore, "91 AA"}, {1, 1, kEnd, "20 FFFF"}, {2, 2, kEnd, "20 FFFF"}, {3, 3, kEnd, "D1 FF"}},
         "AA@1"},
        {full, {{0, 1, kEnd, "93 05 AA"}, {1, 2, kEnd, "97 FF BB"}}, "AA@1, BB@2/0"},
    };
    for (const auto& test : cases) {
        Stream stream("X-MP4-ES");
        stream.chain.payload->setSLConfig(&test.config);
        EXPECT_EQ(stream.deliver(test.packets), test.units);
    }
    // Without a configuration nobody can tell header from data, so nothing is delivered.
    EXPECT_EQ(Stream("X-MP4-ES").deliver({{0, 0, kEnd, "AA"}}), "");
}

TEST(SLPayload, KeepsTimesRisingWhereNarrowNumbersWrap)
{
    const OD_SLConfigDescriptor counted{.hasRandomAccessUnitsOnlyFlag = true,
                                        .timeStampResolution = 90000,
                                        .timeScale = 90000,
                                        .accessUnitDuration = 3600,
                                        .compositionUnitDuration = 3600};
    const OD_SLConfigDescriptor stamped{.hasRandomAccessUnitsOnlyFlag = true,
                                        .useTimeStampsFlag = true,
                                        .timeStampResolution = 90000,
                                        .timeStampLength = 16};
    // Time stamps switched on with a width of 0 bits: there is no range to wrap in, and the times
    // must still come out as sent.
    OD_SLConfigDescriptor widthless = stamped;
    widthless.timeStampLength = 0;
    for (const OD_SLConfigDescriptor& config : {counted, stamped, widthless}) {
        Stream stream("X-MP4-ES");
        stream.chain.payload->setSLConfig(&config);
        // The times run to 49 * 3600 = 176400. A 16-bit number wraps at 65536, which is passed at
        // n = 19 (68400) and again at 131072 with n = 37 (133200), yet CTS must keep rising. The
        // clock moves 40 ms a turn, the same as 3600 ticks of 90000.
        for (uint16_t n = 0; n < 50; ++n, stream.clock.advance(40)) {
            stream.send({{n, 3600u * n, kEnd, "00 AA"}});
            // Units are taken on every turn, and at(0) throws if a turn yields none.
            ASSERT_EQ(stream.chain.takeUnits().at(0).head.CTS, 3600 * n);
        }
    }
}

class AccessUnitBuffer : public testing::Test {
protected:
    // Returns whether the buffer accepted the unit. With a time scale of 1000, the times are
    // milliseconds like those of the clock.
    bool offer(int64_t time, bool isRandomAccessPoint, size_t size = 1)
    {
        DL_PacketPtr unit = DL_Packet::create(allocator, Bytes(size));
        unit->DTS = unit->CTS = time;
        unit->TimeScale = 1000;
        unit->ArrivalTime = clock.now();
        unit->RandomAccessPoint = isRandomAccessPoint;
        return buffer.handlePacket(std::move(unit));
    }

    ManualSessionClock clock;
    // Declared before the buffer and the taken packet, so that both release their packets while
    // the allocator still exists.
    DL_MallocAllocator allocator;
    DL_AccessUnitBuffer buffer{1, clock, 100000};
    DL_PacketPtr taken;
};

TEST_F(AccessUnitBuffer, BeginsAtARandomAccessPointAndResumesAfterItsLastUnit)
{
    // Nothing can be decoded before a random access point, so this unit is refused. The unit at 15
    // below is accepted although its time is lower than 20, because units arrive in decoding
    // order.
    EXPECT_FALSE(offer(10, false));
    EXPECT_TRUE(offer(20, true));
    EXPECT_TRUE(offer(15, false));
    // With false as the last argument the buffered units stay, and the buffer continues behind the
    // last one accepted, at 15. A unit at 15 is therefore refused as already there, and 30 is
    // accepted without being a random access point.
    buffer.start(0.0, -1.0, false);
    EXPECT_FALSE(offer(15, true));
    EXPECT_TRUE(offer(30, false));
    EXPECT_TRUE(offer(40, true));
    EXPECT_TRUE(offer(50, true));
    EXPECT_EQ(buffer.getCTSRange().first, 15);

    // The search looks for the last random access point at or before the given time. Nothing
    // qualifies up to 19, as the unit at 15 is dependent; up to 49 it is 40, and the units before
    // that are dropped.
    EXPECT_EQ(buffer.skipToRandomAccessPoint(19), -1);
    EXPECT_EQ(buffer.skipToRandomAccessPoint(49), 40);
    EXPECT_TRUE(buffer.dropFirst());
    buffer.endOfStream();
    ASSERT_EQ(buffer.takeNext(taken), kOk);
    EXPECT_EQ(taken->CTS, 50);
    // The unit before this one was dropped, so it must carry the mark of a gap.
    EXPECT_TRUE(taken->Discontinuity);
    EXPECT_EQ(buffer.takeNext(taken), kEndOfStream);

    // With true the buffer begins afresh: the end of the stream is forgotten, and time 0 is
    // accepted again although 50 was reached before.
    buffer.start(0.0, -1.0, true);
    EXPECT_EQ(buffer.takeNext(taken), kNoData);
    EXPECT_TRUE(offer(0, true));
}

TEST_F(AccessUnitBuffer, EndsWhenTheEndOfTheRangeIsDue)
{
    clock.advance(700);
    buffer.start(2.0, 4.0, true);
    offer(2500, true);
    // The unit at 2500 arrived when the clock read 700, and the range ends 1500 ms after it, at
    // 4000. The end is therefore due at 2200 on the clock: at 2199 the buffer is merely empty, one
    // millisecond later it has ended.
    clock.advance(1499);
    EXPECT_EQ(buffer.takeNext(taken), kOk);
    EXPECT_EQ(buffer.takeNext(taken), kNoData);
    clock.advance(1);
    EXPECT_EQ(buffer.takeNext(taken), kEndOfStream);
}

TEST_F(AccessUnitBuffer, DropsItsOldestUnitsRatherThanGrow)
{
    for (int time = 0; time < 100; ++time)
        offer(time, true, 30000);
    // Three units of 30000 bytes fit into the limit of 100000 and a fourth does not, so of the
    // times 0 to 99 those from 97 on remain.
    EXPECT_EQ(buffer.getCTSRange().first, 97);
}

} // namespace
