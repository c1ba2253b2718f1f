/*
 * Checks which kind of session a URL or a block of host data gets, and how a single file, be it a
 * picture, a scene, a stream file or a link to another file, is played as a presentation. The
 * factory tests look only at the type of the session they are given. The session tests go through
 * a Presentation, and the channel tests open a DL_ESChannel directly on a stream that makeMMF has
 * packed. Error cases matter as much here: oversized fields, rings of links and huge files must
 * end in a status.
 */
#include "general/util/UT_Text.h"
#include "player/dmif/DL_SessionFactory.h"
#include "player/dmif/local/DL_ESChannel.h"
#include "player/dmif/local/DL_ESSession.h"
#include "player/dmif/local/DL_MP4Session.h"
#include "player/dmif/local/DL_MTXSession.h"
#include "player/dmif/local/DL_URLFileSession.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/delivery/Delivery.h"

#include <gmock/gmock.h>
#include <unistd.h>

using testing::ElementsAre;

namespace {

const std::type_info& kindOf(const DL_Session& session)
{
    // The parameter is a reference to a polymorphic class, so typeid yields the type of the object
    // itself and not DL_Session.
    return typeid(session);
}

Bytes bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(SessionFactory, ChoosesByExtensionAndThenByContent)
{
    std::unique_ptr<DL_Session> session;
    // A local file needs its scheme: a bare path is refused just as http is. None of the failures
    // may leave a session behind, which the null check below confirms for all three.
    EXPECT_EQ(DL_CreateSessionForURL("http://host/a.mp4", session), kBadURL);
    EXPECT_EQ(DL_CreateSessionForURL("/a.mp4", session), kBadURL);
    const DL_HostData unreadable = {nullptr, [](void*, uint32_t, uint32_t, void*) { return 0; }, 4};
    EXPECT_EQ(DL_CreateSessionForData("a", unreadable, session), kDeliveryIoError);
    EXPECT_EQ(session, nullptr);

    // Extensions count in either case of letters, but only at the end of the last name: in a.mp4/b
    // the extension is a directory's, so the file is taken as a single stream.
    const std::pair<const char*, const std::type_info&> urls[] = {
        {"FILE:/a.MP4", typeid(DL_MP4Session)},     {"file:/a.mpg4", typeid(DL_MP4Session)},
        {"file:/a.mtx", typeid(DL_MTXSession)},     {"file:/a.XML", typeid(DL_MTXSession)},
        {"file:/a.m4e", typeid(DL_URLFileSession)}, {"file:/a.mp4/b", typeid(DL_ESSession)},
    };
    for (const auto& [url, kind] : urls) {
        ASSERT_EQ(DL_CreateSessionForURL(url, session), kOk);
        EXPECT_EQ(kindOf(*session), kind) << url;
    }

    // A known extension decides before the content does, so a.mp4 stays a movie although it begins
    // with url=. Without one, only url= in small letters is recognized, and the rest is tried as
    // MP4. Unlike for a URL, xml is not among the extensions known here.
    const std::tuple<const char*, Bytes, const std::type_info&> blocks[] = {
        {"a.mtx", bytesOf("url="), typeid(DL_MTXSession)}, {"a.M4E", {}, typeid(DL_URLFileSession)},
        {"a.mp4", bytesOf("url="), typeid(DL_MP4Session)}, {"a.xml", bytesOf("<mp4"), typeid(DL_MP4Session)},
        {"a", bytesOf("url="), typeid(DL_URLFileSession)}, {"a", bytesOf("URL="), typeid(DL_MP4Session)},
        {"a", bytesOf("v=0"), typeid(DL_MP4Session)},
    };
    for (const auto& [name, bytes, kind] : blocks) {
        ASSERT_EQ(DL_CreateSessionForData(name, hostDataOf(bytes), session), kOk);
        EXPECT_EQ(kindOf(*session), kind) << name << ' ' << toHex(bytes);
    }
}

TEST(ESSession, PresentsAJPEGAsOneAccessUnit)
{
    const TempDir dir;
    const std::string name = "a picture whose name is longer than a channel's.JPG";
    const Bytes file = ffmpeg("-f lavfi -i testsrc=s=320x240 -frames 1 -f mjpeg -");
    dir.write(name, file);

    Presentation image(dir.url(name));
    // Tag and size take three bytes and the size says 0x25, or 37, which makes 40.
    ASSERT_EQ(image.iodBytes().size(), 40U);
    EXPECT_THAT(toHex(image.iodBytes()),
                testing::StartsWith("01 80 25 00 5F 03 80 20 00 01 00 04 80 17 6C 11"));
    EXPECT_THAT(toHex(image.iodBytes()), testing::EndsWith("00 F0 01 40 03 06 01 02"));
    EXPECT_THAT(image.channelIDs(), ElementsAre(1));

    DL_Channel& channel = image.attach(1);
    // A channel's name holds 31 characters at most, and the rest is cut off.
    EXPECT_EQ(channel.getName(), name.substr(0, 31));
    EXPECT_EQ(channel.getDuration(), -1.0);
    // Starts at zero so that the -1 expected below can only have been written by the call.
    DL_TimeRange range{0, 0};
    EXPECT_EQ(channel.getBufferedTimeRange(range), kOk);
    EXPECT_EQ(range.last, -1);

    const std::vector<Unit> whole = {{0, 0, true, file}};
    // Unlike a channel of an MP4 movie, this one delivers before the session plays.
    EXPECT_TRUE(pullUnits(channel) == whole) << "before any play";
    for (int round = 0; round < 2; ++round) {
        // Playing again needs no pause, and each play delivers the picture anew. The start of 5.0
        // does not pass over it, although its time is 0.
        EXPECT_EQ(image.play(5.0).result, kOk);
        EXPECT_TRUE(pullUnits(channel) == whole);
    }
    image.play(0.0);
    EXPECT_EQ(image.pause(), kOk);
    EXPECT_TRUE(pullUnits(channel).empty());
}

TEST(ESSession, NeverHandsOutADescriptorWithAWrappedField)
{
    const TempDir dir;
    // The size field has 24 bits. Cut down to them, 0x1000005 would read as a buffer of 5 bytes,
    // so the value has to stop at the largest one, 0xFFFFFF.
    dir.write("large.wrl", std::string(0x1000005, ' '));
    const OD_ObjectDescriptor iod = Presentation(dir.url("large.wrl")).iod();
    EXPECT_EQ(iod.getESD(0)->decoderConfig.bufferSizeDB, 0xFFFFFFU);
    EXPECT_EQ(iod.getESD(0)->decoderConfig.streamType, OD_StreamType::kSceneDescription);

    const LogCapture log;
    // The descriptor adds 33 bytes to the decoder's information. A total of 16383 is the most that
    // the 14 bits of its size can state, and one byte more must fail the init.
    dir.write("fits", makeMMF(1000, Bytes(16383 - 33), {{0, 0, true, {1}}}));
    EXPECT_EQ(Presentation(dir.url("fits")).iod().getESDCount(), 1U);
    dir.write("overflows", makeMMF(1000, Bytes(16384 - 33), {{0, 0, true, {1}}}));
    EXPECT_EQ(Presentation(dir.url("overflows")).initStatus(), kInternalError);
    EXPECT_EQ(log.count("Assert: m_iodLength < (1 << 14)"), 1U);

    dir.write("a.dat", "not an MMF file");
    EXPECT_EQ(Presentation(dir.url("a.dat")).initStatus(), kIoError);
    EXPECT_EQ(Presentation(dir.url("missing.wrl")).initStatus(), kFileNotFound);
}

// A JPEG goes by its name or its first bytes, JPEG 2000 by its first bytes, and a picture of a format that no
// decoder takes is refused as such, as a stream of an object type without a decoder is.
TEST(ESSession, TellsAPictureByItsNameOrItsFirstBytes)
{
    const TempDir dir;
    const std::string picture = "-f lavfi -i testsrc=s=32x24 -frames 1 ";
    const Bytes jpeg = ffmpeg(picture + "-f mjpeg -");
    // Content that is recognized outweighs the name: JPEG bytes in jpeg.mmf are shown, and a PNG
    // named png.jpg is refused. The name decides only where the bytes tell nothing, as in the
    // damaged a.jpg.
    const struct {
        const char* name;
        Bytes bytes;
        OS_Status status;
        OD_ObjectType type;
    } cases[] = {
        {"a.jpeg", jpeg, kOk, OD_ObjectType::kJPEG},
        {"a.jpg", bytesOf("damaged"), kOk, OD_ObjectType::kJPEG},
        {"jpeg.mmf", jpeg, kOk, OD_ObjectType::kJPEG},
        {"a.jp2", ffmpeg(picture + "-c:v jpeg2000 -f image2pipe -format jp2 -"), kOk,
         OD_ObjectType::kJPEG2000},
        {"a.j2k", ffmpeg(picture + "-c:v jpeg2000 -format j2k -f image2pipe -"), kOk,
         OD_ObjectType::kJPEG2000},
        {"a.png", ffmpeg(picture + "-c:v png -f image2pipe -"), kNoDecoderForObjectType, {}},
        {"png.jpg", ffmpeg(picture + "-c:v png -f image2pipe -"), kNoDecoderForObjectType, {}},
        {"a.gif", ffmpeg(picture + "-f gif -"), kNoDecoderForObjectType, {}},
    };
    for (const auto& [name, bytes, status, type] : cases) {
        const LogCapture log;
        dir.write(name, bytes);
        const Presentation image(dir.url(name));
        EXPECT_EQ(image.initStatus(), status) << name;
        if (status == kOk)
            EXPECT_EQ(image.iod().getESD(0)->decoderConfig.objectTypeIndication, type) << name;
        else
            EXPECT_EQ(
                log.count(" picture, a format that the player does not show: it shows JPEG and JPEG 2000"),
                1U)
                << name;
    }
}

TEST(ESChannel, KeepsItsTimingWhenTheTimeScaleIsZero)
{
    const TempDir dir;
    const LogCapture log;
    DL_ESChannel channel;
    UT_StreamInfo info;
    // With the time scale set to 1000, the offset of 2.0 s adds 2000 ticks to the stored 10 and
    // 20. The duration answered is 3.0 + 2.0, as it includes the offset.
    ASSERT_EQ(channel.open(dir.write("a", makeMMF(0, {}, {{10, 20, true, {1}}})), 5, {3.0, 2.0}, info), kOk);
    EXPECT_TRUE(log.contains("Timescale of channel 5 was zero, changed to 1000"));
    EXPECT_EQ(channel.getDuration(), 5.0);
    EXPECT_TRUE(pullUnits(channel) == (std::vector<Unit>{{2010, 2020, true, {1}}}));
}

TEST(ESChannel, ALateDecoderReachesTheEndOfAStreamWhoseTimesRepeatAndRunBackwards)
{
    const TempDir dir;
    const std::vector<Unit> stored = {
        {9, 9, true, {1}}, {9, 9, false, {2}}, {1, 1, true, {3}}, {1, 1, false, {4}}};
    DL_ESChannel channel;
    UT_StreamInfo info;
    ASSERT_EQ(channel.open(dir.write("a", makeMMF(1000, {}, stored)), 1, {}, info), kOk);

    // Every skip must answer -1 and leave the position alone, even while the third unit, a random
    // access point with a time below 5000, is still to come. The loop so proves that a decoder
    // which asks to skip after each unit still gets all four in stored order.
    for (const Unit& expected : stored) {
        EXPECT_TRUE(pullUnits(channel, 1).at(0) == expected);
        int64_t newTime = 0;
        EXPECT_EQ(channel.skipToRandomAccessPoint(5000, newTime), kOk);
        EXPECT_EQ(newTime, -1);
    }
    EXPECT_TRUE(pullUnits(channel).empty());
}

TEST(URLFileSession, FollowsAChainOfEightFilesButNoRing)
{
    const TempDir dir;
    dir.write("scene.wrl", "Group {}");
    // The key may be in capitals in a file known by its extension, white space around the target
    // is dropped, and the second line is ignored.
    dir.write("1.m4e", "URL= \tscene.wrl \r\nsecond line");
    for (int i = 2; i <= 9; ++i)
        dir.write(UT_format("%d.m4e", i), UT_format("url=%d.m4e", i - 1));
    dir.write("ring.m4e", "url=ring.m4e");

    // From 8.m4e down to 1.m4e eight files are followed before the scene, which is the limit.
    // Starting at 9.m4e is one too many, and the ring runs into the same answer.
    Presentation scene(dir.url("8.m4e"));
    EXPECT_EQ(scene->getURL(), dir.url("scene.wrl"));
    DL_Channel& channel = scene.attach(1);
    EXPECT_EQ(scene.play(0.0).result, kOk);
    EXPECT_EQ(UT_asText(pullUnits(channel).at(0).bytes), "Group {}");

    // No extension tells what this is, so it is known by its first bytes, and the target is looked
    // for beside the URL given.
    EXPECT_EQ(Presentation(dir.url("from-host"), bytesOf("url=scene.wrl")).initStatus(), kOk);
    EXPECT_EQ(Presentation(dir.url("9.m4e")).initStatus(), kBadURL);
    EXPECT_EQ(Presentation(dir.url("ring.m4e")).initStatus(), kBadURL);
}

TEST(URLFileSession, WithoutATargetEveryCallStillHasAnAnswer)
{
    // The line must begin with the key, so one space before it is already an error of the file,
    // while a target that cannot be opened is a bad URL.
    const std::pair<const char*, OS_Status> cases[] = {
        {"", kIoError}, {" url=a", kIoError}, {"url=ftp://a/b", kBadURL}};
    for (const auto& [text, status] : cases) {
        const Bytes bytes = bytesOf(text);
        Presentation broken("a.m4e", bytes);
        EXPECT_EQ(broken.initStatus(), status) << text;

        uint32_t size = 0;
        // No target session exists that could answer these calls, so the values are those of an
        // empty presentation, and the URL is its own.
        EXPECT_FALSE(broken->detectVideoSize(size, size));
        EXPECT_EQ(broken->getChannelAt(0), nullptr);
        EXPECT_EQ(broken->getDuration(), -1.0);
        EXPECT_EQ(broken->getURL(), "a.m4e");
        EXPECT_EQ(broken.play(0.0).result, kSessionNotInitialized);
    }
}

TEST(Descriptions, LargerThanAnyAreRefusedUnread)
{
    const TempDir dir;
    for (const char* name : {"huge.mtx", "huge.m4e", "huge.sdp"}) {
        const std::string path = dir.write(name, "");
        // Gives the file 600 MB of length without writing them. Were it read before its size is
        // checked, the bound on the allocations below would be broken.
        ASSERT_EQ(truncate(path.c_str(), off_t{600} << 20), 0);
        const LogCapture log;
        const AllocationCounter allocations;
        EXPECT_EQ(Presentation(dir.url(name)).initStatus(), kOutOfMemory) << name;
        EXPECT_LT(allocations.bytes(), 1u << 20);
        EXPECT_EQ(log.count("bytes is more than media.maxDescriptionFile allows (16 MB)"), 1u) << log.text();
    }
}

} // namespace
