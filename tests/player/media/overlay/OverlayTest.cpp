/*
 * Checks the text window that lists a row of figures for each media stream, by reading back what
 * the window draws. The helpers take the front window's texts, turn pen positions into rows and
 * match each value with its heading, so the tests name columns instead of character offsets. The
 * fixture feeds invented channel statistics under a manual clock and can demand exact text, while
 * the playback tests run real clips and compare with sample sizes taken from the clip itself. New
 * statistics appear with a timed redraw, so a test changes them first, lets half a second pass and
 * reads the rows last.
 */
#include "codec/Common/bifs/BI_Decoders.h"
#include "general/os/OS_Library.h"
#include "general/util/UT_Properties.h"
#include "general/util/UT_Text.h"
#include "platform/PL_Failures.h"
#include "platform/display/PL_TextWindow.h"
#include "player/media/ML_MediaObject.h"
#include "player/media/ML_MediaSession.h"
#include "tests/player/media/EchoDecoder.h"
#include "tests/support/net/StreamClip.h"
#include "tests/support/player/Player.h"

#include <gmock/gmock.h>

#include <sstream>

namespace {

using testing::ElementsAre;
using testing::Pair;
using testing::StartsWith;
using Row = std::map<std::string, std::string>;

// Looks the front window up on every call, because tests close and reopen it and a kept reference
// would dangle. Without a window it throws, which ends the test instead of dereferencing null.
PL_TextWindow& window()
{
    return PL_TextWindow::getFront() ? *PL_TextWindow::getFront() : throw std::runtime_error("no overlay");
}

/// The lines on show, by row.
std::map<int, std::string> lines()
{
    // Text lines are 11 units apart and the first one has its pen at y = 11, so 11 / 11 - 1 gives
    // row 0, the headings, and 22 gives row 1. Rows that are scrolled out of view have no entry in
    // the map.
    std::map<int, std::string> shown;
    for (const PL_TextWindow::Text& text : window().getTexts()) {
        EXPECT_EQ(text.pen.x, 3);
        EXPECT_EQ(text.pen.y % 11, 0);
        shown[text.pen.y / 11 - 1] = text.characters;
    }
    return shown;
}

/// The values of a stream by their headings; none when no stream has the type letter.
Row rowOf(char type)
{
    // Headings and values are paired by splitting both lines at white space, so a value must never
    // be blank or contain a space. The heading line is tried as well, but there "Kts" is paired
    // with itself and begins with K, which matches no type letter used here.
    for (const auto& [number, line] : lines()) {
        std::istringstream headings(lines().at(0));
        std::istringstream values(line);
        Row row;
        for (std::string heading; headings >> heading;)
            values >> row[heading];
        if (row["Kts"][0] == type)
            return row;
    }
    return {};
}

// Throws when the heading is missing or its text is not a number, so callers that poll must first
// make sure that the row is not empty.
double valueOf(const Row& row, const char* heading)
{
    return std::stod(row.at(heading));
}

void press(int16_t key)
{
    window().send({PL_Message::Kind::kKeyDown, key});
}

/// The bytes of the samples that are presented by then.
double bytesUntil(const std::vector<StreamClip::Sample>& samples, double seconds)
{
    // The extra millisecond absorbs rounding: a sample at 1.04 still counts when the caller's
    // product comes out as 1.0399999.
    size_t bytes = 0;
    for (const StreamClip::Sample& sample : samples)
        bytes += sample.seconds <= seconds + 0.001 ? sample.bytes.size() : 0;
    return static_cast<double>(bytes);
}

/// The overlay of a scripted presentation with a scene stream, 2, and an object-descriptor stream, 1.
class Overlay : public testing::Test {
protected:
    // Channel 2 exists before this body runs, since its member initializer adds it; channel 1 is
    // added here, ahead of opening the root. The 3000-character property is there for the line
    // limit that the key test checks. The final half second brings the first redraw, so each test
    // starts with filled rows.
    Overlay()
    {
        // The text scene decoder that a client registers: the registry keeps the first decoder of a name
        // for the process, and the playback tests beside these start clients.
        [[maybe_unused]] static const OS_Status registered =
            OS_registerInternalLibrary("lmsmp4wrl", "ML_WRLDecoder_Setup", ML_WRLDecoder_Setup);
        delivery.iod = encodeIOD({{1, OD_StreamType::kObjectDescriptor},
                                  {2, OD_StreamType::kSceneDescription, OD_ObjectType::kTextScene, 1}});
        delivery.addChannel(1);
        UT_Properties properties;
        properties.setString("key", "value");
        properties.setString("long", std::string(3000, 'x'));
        root = ML_MediaObject::open(*delivery.prototype(), &properties);
        EXPECT_EQ(root->set<kPropertyStatisticsOverlay>(true), kOk);
        advance(500);
    }

    // Moving the clock alone changes nothing on show: the step makes the presentation notice the
    // new time and redraw if it is due.
    void advance(uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        root->step(ML_MediaObject::kOwnClock);
    }

    // The order of these members matters. The channel refers into the delivery and so must follow
    // it, and the root comes last so that it is destroyed first, while the clock and the delivery
    // still exist.
    OS_ManualClock clock;
    LogCapture log;
    FakeDelivery delivery;
    FakeChannel& channel = delivery.addChannel(2, {{1500}});
    ML_MediaHandle root;
};

// Opening twice must keep the one window, with its heading and two stream rows.
TEST_F(Overlay, OpensAndClosesByItsProperty)
{
    EXPECT_EQ(window().getTitle(), "media.debugger - Lumisto/release-1.0.23.00 [Release]");
    EXPECT_EQ(root->set<kPropertyStatisticsOverlay>(true), kOk);
    EXPECT_EQ(lines().size(), 3u) << "still the same window";
    window().invalidate();
    EXPECT_TRUE(waitUntil([] { return !window().hasUpdateEvent(); }));

    EXPECT_EQ(root->set<kPropertyStatisticsOverlay>(false), kOk);
    EXPECT_EQ(root->get<kPropertyStatisticsOverlay>(), false);
    EXPECT_EQ(PL_TextWindow::getFront(), nullptr);

    // With window creation made to fail, the property still reads true after a redraw has come
    // due, and playback goes on without a window.
    PL_failNext("NewWindow", 1);
    EXPECT_EQ(root->set<kPropertyStatisticsOverlay>(true), kOk);
    advance(500);
    EXPECT_EQ(root->get<kPropertyStatisticsOverlay>(), true);
    EXPECT_EQ(PL_TextWindow::getFront(), nullptr);
}

// The statistics have a different number in almost every field, so a figure printed in the wrong
// column shows up as a mismatch.
TEST_F(Overlay, ShowsEachFigureInItsColumnTwiceASecond)
{
    channel.statistics = {.transportBytes = 64 << 10,
                          .rtpBytes = 63 << 10,
                          .rtpPacketsReceived = 90,
                          .rtpPacketsExpected = 93,
                          .rtpPacketsOutOfOrder = 4,
                          .slBytes = 62 << 10,
                          .slPacketsReceived = 80,
                          .slPacketsExpected = 82,
                          .accessUnitBytes = 32 << 10,
                          .accessUnitsReceived = 70,
                          .accessUnitsExpected = 71,
                          .bufferFillPercent = 25,
                          .bufferedBytes = 5 << 10,
                          .firstBufferedTime = 1000,
                          .lastBufferedTime = 3500,
                          .transportKind = DL_TransportKind::kInterleaved,
                          .rtcpBytesReceived = 7 << 10,
                          .rtcpPacketsReceived = 6,
                          .rtcpBytesSent = 9 << 10,
                          .rtcpReportsSent = 8,
                          .rtcpMemberCount = 2,
                          .secondsUntilNextReport = 1e9,
                          .secondsSinceLastReport = 1.5,
                          .localSSRC = 4000000000,
                          .senderSSRC = 11};
    channel.mediaTime = 250;
    // One millisecond short of the half second, the old figures must still stand.
    advance(499);
    EXPECT_EQ(rowOf('s').at("Txk"), "0");
    advance(1);
    // Rates are kilobits over the half second since the last redraw: 64 KiB * 8 / 0.5 s = 1024 for
    // the transport and 32 KiB * 8 / 0.5 s = 512 for the access units. Lost counts are expected
    // less received, as in 93 - 90 = 3, and the buffered time is (3500 - 1000) / 1000 = 2.5. The
    // wait of 1e9 seconds is cut to 999.9 to keep its column width.
    const std::string rates = UT_format("  1    2 %3u stb  0 1024  512", root->getSession()->getSerial());
    EXPECT_EQ(lines().at(1),
              rates
                  + "    5   2.5 25     0    70    80    90     1     2     3     4     32     62"
                    "     63     64   0.25   1.00  -1.00    6    7    8    9  2    1.5  999.9"
                    " 4000000000         11");
    // Equal lengths show that no value has pushed the columns after it out of line with their
    // headings.
    EXPECT_EQ(lines().at(0).size(), lines().at(1).size());

    // The unit that the decoding buffer holds back counts as available.
    root->play(0.0, -1.0, 1.0f, false);
    root->start();
    advance(1);
    UT_DecodedUnit decoded;
    EXPECT_EQ(root->decode(0.0, decoded), kNoData);
    // The total falls from 64 KiB to 0, which gives a rate of -1 and not the -1024 that plain
    // subtraction would yield.
    channel.statistics.transportBytes = 0;
    advance(500);
    EXPECT_THAT(rowOf('s'),
                testing::IsSupersetOf({Pair("Kts", "st*"), Pair("Tkbs", "-1"), Pair("avail", "1.50")}));

    // The largest possible end time must be capped like any other long span, without upsetting the
    // columns.
    channel.statistics.lastBufferedTime = INT64_MAX;
    advance(500);
    EXPECT_EQ(rowOf('s').at("Buft"), "999.9");
    // A time scale of zero cannot be divided by, so the times that depend on it read as zero.
    channel.timeScale = 0;
    advance(500);
    EXPECT_THAT(rowOf('s'),
                testing::IsSupersetOf({Pair("Buft", "0.0"), Pair("time", "0.00"), Pair("avail", "0.00")}));
}

// Down and Up move by one line, Page Down by 17 and a wheel notch of 120 by three; the heading row
// stays in place throughout.
TEST_F(Overlay, FollowsKeysAndTheWheel)
{
    const std::map<int, std::string> all = lines();
    press(PL_Message::kDown);
    EXPECT_THAT(lines(), ElementsAre(Pair(0, all.at(0)), Pair(1, all.at(2))));
    press(PL_Message::kPageDown);
    window().send({PL_Message::Kind::kWheel, 5 * 120});
    // The skip count runs 1, 18, 3 and now 2, which hides both stream rows and leaves the headings
    // alone. Page Up and Left then show that scrolling stops at zero.
    press(PL_Message::kUp);
    EXPECT_EQ(lines().size(), 1u);
    press(PL_Message::kUp);
    EXPECT_EQ(lines().size(), 2u) << "1 + 17 - 15 - 2 lines are skipped";
    press(PL_Message::kPageUp);
    press(PL_Message::kLeft);
    EXPECT_EQ(lines(), all);

    press('3');
    // The long line is cut at 2047 characters, which are "long=" and 2042 of the 3000 x's, and the
    // cut is logged.
    EXPECT_THAT(lines(), ElementsAre(Pair(0, ""), Pair(1, "key=value"), Pair(2, testing::SizeIs(2047))));
    EXPECT_TRUE(log.contains("strlen(m_me->m_buf) < sizeof(m_me->m_buf)"));
    // Each Right hides four characters. After three, 12 are gone: the nine of "key=value"
    // entirely, and "long=" with seven x's, so 2042 - 7 = 2035 remain.
    for (int times = 0; times < 3; ++times)
        press(PL_Message::kRight);
    EXPECT_THAT(lines(), ElementsAre(Pair(2, std::string(2035, 'x'))));
    for (int times = 0; times < 3; ++times)
        press(PL_Message::kLeft);

    // From page 3 the space bar leads to the table with the info column, and from page 4 back to
    // the one shown at the start.
    press(' ');
    EXPECT_THAT(lines().at(0), testing::EndsWith("Bld  info"));
    EXPECT_THAT(lines().at(1), testing::EndsWith("   0    1    1  fake;lmsmp4wrl;pm=0"));
    press('4');
    EXPECT_THAT(lines(), ElementsAre(Pair(0, "")));
    press(' ');
    EXPECT_EQ(lines(), all);

    press(PL_Message::kKeypad1);
    delivery.channels.at(1).statistics.accessUnitBytes = 1000;
    advance(500);
    // Stream 2 held row 1 before; now the row of stream 1, whose byte count has just grown, is the
    // only one left.
    EXPECT_THAT(lines(), ElementsAre(Pair(0, all.at(0)), Pair(1, StartsWith("  1    1"))));
    press(PL_Message::kKeypad1);
}

// Here the configuration opens the overlay, not the property. Stepping to 1.2 leaves the redraw of
// 1.04 s on show, as the next is due only at 1.56 s.
TEST(OverlayPlayback, AgreesWithALocalClip)
{
    const ScopedConfig on("media.debugger", "True");
    Player player;
    const StreamClip clip({.seconds = 2});
    const std::string path = player.folder().path("clip.mp4");
    ffmpeg("-i " + clip.path() + " -c copy -skip_iods 0 " + path);
    player.start(path);

    // Redraws come every 13 frames, which is 0.52 s.
    player.stepTo(1.2);
    const Row video = rowOf('v');
    // Units are counted from one but the first is presented at zero, so 27 units mean that the
    // last one is at 26 * 0.04 = 1.04 s.
    const double last = (valueOf(video, "AUn") - 1) * Player::kFrameDuration;
    const auto samples = clip.samples("v");
    const double bytes = bytesUntil(samples, last);
    EXPECT_NEAR(last, valueOf(video, "time"), 0.1);
    EXPECT_EQ(valueOf(video, "AUk"), std::floor(bytes / 1024));
    // Takes the bytes of the last 13 frames alone, the same span over which the overlay forms its
    // rate.
    EXPECT_NEAR(valueOf(video, "Akbs"), (bytes - bytesUntil(samples, last - 0.52)) * 8 / 1024 / 0.52, 1);
    EXPECT_THAT(video, testing::IsSupersetOf({Pair("Kts", "vf*"), Pair("fr", "25"), Pair("dur", "2.00"),
                                              Pair("RTPn", "-1"), Pair("SLl", "-1"), Pair("RTPk", "0")}));

    press('2');
    // One row cannot satisfy two of these patterns, as a semicolon stands before "sz" in the first
    // and a comma in the third.
    EXPECT_THAT(lines(), testing::IsSupersetOf({Pair(testing::_, testing::EndsWith(";sz=320x240")),
                                                Pair(testing::_, testing::EndsWith(",ch=2,sz=2")),
                                                Pair(testing::_, testing::EndsWith(";pm=1,sz=320x240"))}));
    press('1');
    EXPECT_EQ(player.call(&CL_HostBlock::close), kOk);
    EXPECT_EQ(PL_TextWindow::getFront(), nullptr);
}

// The server sends in real time, so figures are compared by shares. Making every frame a key frame
// keeps the sample sizes even, which lets the clip's average rate stand for any half second.
TEST(OverlayPlayback, AgreesWithAnRTSPStream)
{
    const ScopedConfig on("media.debugger", "true");
    const StreamClip clip({.width = 176, .height = 144, .seconds = 8, .encoder = "-q:v 4 -g 1"});
    const GStreamerServer server(clip, GStreamerServer::Description::kComplete);
    const auto samples = clip.samples("v");
    Player player(Player::Clock::kReal);
    ASSERT_EQ(player.call(&CL_HostBlock::setProperty, "network.protocol", "tcp"), kOk);
    ASSERT_EQ(player.call(&CL_HostBlock::setProperty, "network.bufferSize", "1"), kOk);
    player.call(&CL_HostBlock::setClock, nullptr);
    player.start(server.url());

    // A loaded machine upsets some half seconds, so one that agrees will do.
    const double rate = bytesUntil(samples, 8) * 8 / 1024 / 8;
    Row video;
    const auto isNear = [&](const char* heading, double expected, double share) {
        return std::abs(valueOf(video, heading) - expected) <= expected * share;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each poll must also drive the player, or no new data would be taken in while
            // waiting.
            EXPECT_EQ(player.call(&CL_HostBlock::idle, -1.0, nullptr), kOk);
            video = rowOf('v');
            // The transport carries the units and their headers, but its half second may end apart.
            return !video.empty() && isNear("fr", 25, 0.2) && isNear("Akbs", rate, 0.2)
                   && isNear("Buft", 1, 0.7) && isNear("Bufk", valueOf(video, "Buft") * rate / 8, 0.5)
                   && valueOf(video, "Tkbs") > valueOf(video, "Akbs") * 0.9;
        },
        std::chrono::seconds(15)))
        << testing::PrintToString(lines());
    EXPECT_THAT(video, testing::IsSupersetOf({Pair("Kts", "vt*"), Pair("esid", "201"), Pair("RTPl", "0")}));
    EXPECT_NEAR(valueOf(video, "AUk"), bytesUntil(samples, (valueOf(video, "AUn") - 1) * 0.04) / 1024, 2);
    EXPECT_EQ(player.call(&CL_HostBlock::close), kOk);
}

} // namespace
