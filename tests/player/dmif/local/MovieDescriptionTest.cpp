/*
 * Builds presentations from XML movie descriptions and checks the tracks, descriptors, clocks and
 * errors that come out. The small helpers return pieces of XML as text, which a test joins and
 * gives to describe; this puts them into an mp4movie element, writes movie.mtx and returns its URL
 * for a Presentation to open. The tracks take their media from other files in the same directory,
 * mainly the scene that the fixture writes first. Object descriptors are checked by pulling the
 * access unit of track 9 and comparing it byte for byte or applying it to an OD_ODSet.
 */
#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/delivery/Delivery.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

const std::string kScene = "BIFSConfig { pixelMetric TRUE } Group {}";
// Leaves the element open, as describe adds the content and the closing tag. 6000 ticks of 1000 a
// second make a movie of 6 s.
const std::string kMovie = R"(<mp4movie duration="6000" timescale="1000" ocrDefaults="simple">)";

std::string repeat(const std::string& text, size_t count)
{
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

std::string sceneTrack(int id, const std::string& attributes = "", const std::string& content = "")
{
    // Attributes go into the tag and content after the media element as they are, so a test can
    // also pass in what does not belong there.
    return UT_format(R"(<track id="%d" %s><media src="scene.wrl"/>%s</track>)", id, attributes.c_str(),
                     content.c_str());
}

std::string odTrack(const std::string& content)
{
    return R"(<track id="9"><media type="odsm"/>)" + content + "</track>";
}

std::string iodOf(const std::vector<int>& ids)
{
    std::string text = R"(<initialobjectdescriptor id="1">)";
    for (const int id : ids)
        text += UT_format(R"(<ESDescriptor id="%d"/>)", id);
    return text + "</initialobjectdescriptor>";
}

struct MovieDescription : testing::Test {
    MovieDescription() { dir.write("scene.wrl", kScene); }

    /// Returns the URL of the description.
    std::string describe(const std::string& content, const std::string& root = kMovie) const
    {
        // Overwrites the description before it, so a Presentation has to be opened before describe
        // is called again.
        dir.write("movie.mtx", root + content + "</mp4movie>");
        return dir.url("movie.mtx");
    }

    TempDir dir;
};

TEST_F(MovieDescription, AssemblesAPresentationAndDelaysATrack)
{
    ffmpeg("-f lavfi -i testsrc=s=320x240:r=25:d=4 -c:v mpeg4 -skip_iods 0 " + dir.path("clip.mp4"));
    Presentation clip(dir.url("clip.mp4"));
    DL_Channel& source = clip.attach(1);
    clip.play(0.0);
    const std::vector<Unit> pictures = pullUnits(source);
    const Bytes info(source.getDecoderSpecificInfo().begin(), source.getDecoderSpecificInfo().end());
    // The same pictures are stored again as a stream file of their own, so that the delayed track
    // can be compared with them one by one.
    dir.write("video.mmf", makeMMF(12800, info, pictures, 0x123456));

    Presentation movie(
        describe(iodOf({9, 2}) + "<timeline>"
                 + odTrack(R"(<ObjectDescriptor id="3"><ESDescriptor id="3"/></ObjectDescriptor>)")
                 + sceneTrack(2, R"(dependsOn="9")")
                 + R"(<track id="3" offset="2000"><media src="./video.mmf"/></track>)"
                 + R"(</timeline><track id="4"><media type="hint"/></track>)"));
    ASSERT_EQ(movie.initStatus(), kOk);
    // Tracks within the timeline element count like those outside it, and the order is that of the
    // description. The hint track 4 gets no channel.
    EXPECT_THAT(movie.channelIDs(), ElementsAre(9, 2, 3));
    EXPECT_EQ(movie->getDuration(), 6.0);

    const OD_ObjectDescriptor iod = movie.iod();
    ASSERT_EQ(iod.getESDCount(), 2U);
    EXPECT_EQ(iod.getESD(0)->decoderConfig.streamType, OD_StreamType::kObjectDescriptor);
    EXPECT_EQ(iod.getESD(1)->dependsOn_ES_ID, 9);
    // The configuration at the head of the scene text becomes the decoder's information, without
    // the Group that follows it.
    EXPECT_EQ(UT_asText(iod.getESD(1)->decoderConfig.decoderSpecificInfo), "BIFSConfig { pixelMetric TRUE }");

    DL_Channel& video = movie.attach(3);
    EXPECT_EQ(video.getName(), "video.mmf");
    EXPECT_EQ(video.getVersionId(), 0x123456U);
    EXPECT_EQ(video.getDuration(), 6.0);
    const auto played = movie.play(3.0);
    // Track 3 starts 2 s, or 25600 ticks, late. A start at 3.0 s is 12800 within it, which goes
    // back to picture 24 at 12288, so the play begins at 37888 ticks, or 2.96 s. The end is
    // answered as -1.0 and not as the 6 s of the movie.
    EXPECT_EQ(std::pair(played.start, played.end), std::pair(2.96, -1.0));
    const auto first = pullUnits(video, 2);
    EXPECT_EQ(first.at(0), (Unit{37888, 37888, true, pictures[24].bytes}));

    int64_t newTime = 0;
    // One tick short of picture 36 there is no random access point to skip to. Pictures 24 and 25
    // were pulled before, so 26 must come next, unharmed by the failed skip.
    EXPECT_EQ(video.skipToRandomAccessPoint(25600 + 18431, newTime), kOk);
    EXPECT_EQ(newTime, -1);
    EXPECT_EQ(pullUnits(video, 1).at(0).bytes, pictures[26].bytes);
    EXPECT_EQ(video.skipToRandomAccessPoint(25600 + 18432, newTime), kOk);
    EXPECT_EQ(newTime, 25600 + 18432);
    EXPECT_EQ(pullUnits(video).size(), 100U - 36);

    DL_Channel& descriptors = movie.attach(9);
    const auto units = pullUnits(descriptors);
    ASSERT_EQ(units.size(), 1U);
    OD_ODSet set;
    applyODUnit(units[0].bytes, set);
    EXPECT_EQ(set.findOD(3)->getESD(0)->decoderConfig.decoderSpecificInfo, info);
    EXPECT_EQ(set.findOD(3)->getESD(0)->OCR_ES_Id, 9);

    // A new play starts the streams over: the descriptors come a second time, and the first
    // picture has the track's delay as its time.
    EXPECT_EQ(movie.pause(), kOk);
    EXPECT_EQ(movie.play(0.0).start, 0.0);
    EXPECT_EQ(pullUnits(descriptors), units);
    EXPECT_EQ(pullUnits(video, 1).at(0).dts, 25600);

    dir.write("link.m4e", "url=movie.mtx\r\n");
    EXPECT_THAT(Presentation(dir.url("link.m4e")).channelIDs(), ElementsAre(9, 2, 3));
}

TEST_F(MovieDescription, WritesDescriptorsWithSizesOfFixedWidth)
{
    dir.write("key", "xyz");
    Presentation movie(describe(iodOf({9}) + odTrack(R"(
        <IPMPDescriptor id="5" type="258" data="key"/>
        <ObjectDescriptor id="2"> <ESDescriptor id="9"/> <IPMPDescriptorID id="5"/> </ObjectDescriptor>
        <ObjectDescriptor id="3"> <URL>
            a&amp;b
        </URL> </ObjectDescriptor>
        <ObjectDescriptor id="4"> <URL location="c">ignored</URL> </ObjectDescriptor>)")));

    // Sizes keep a fixed width even when small, each byte carrying seven bits and a high bit that
    // says another follows. So 80 16 is 22, the count of the bytes after it here. The sizes around
    // IPMP descriptors take three bytes, as in 80 80 0A for 10.
    const std::string stream = "03 80 16 0009 00  04 80 0D FF 05 000400 00002000 00000000  06 01 02";
    EXPECT_EQ(toHex(movie.iodBytes()), toHex(fromHex("01 80 1B 005F" + stream)));
    // The link's text loses the white space around it and its entity is resolved, so 61 26 62 is
    // a&b. Where a location is given, it is taken instead of the text.
    EXPECT_EQ(toHex(pullUnits(movie.attach(9)).at(0).bytes),
              toHex(fromHex("05 80 80 0A  0B 80 80 06 05 0102 78797A"
                            "01 80 31  01 80 1E 009F"
                            + stream + "0A 01 05  01 80 06 00FF 03 612662  01 80 04 013F 01 63")));
}

TEST_F(MovieDescription, SettlesEachTracksClock)
{
    const std::string second = R"(ocrDependsOn="2")";
    // The clocks are those of tracks 1 to 3, with 0 for none. In simple mode a track has only the
    // clock it names, but within a timeline that becomes the timeline's first track: track 3 names
    // 1 and gets 2. In mp4 mode, in either case of letters, all follow one track. This is the
    // first by default, the one that is named, or the one that names 0.
    const struct {
        const char* mode;
        std::string tracks;
        std::vector<int> clocks;
    } cases[] = {
        {"simple", sceneTrack(1) + sceneTrack(2) + sceneTrack(3, second), {0, 0, 2}},
        {"simple",
         sceneTrack(1) + "<timeline>" + sceneTrack(2) + sceneTrack(3, R"(ocrDependsOn="1")") + "</timeline>",
         {0, 0, 2}},
        {"MP4", sceneTrack(1) + sceneTrack(2) + sceneTrack(3), {0, 1, 1}},
        {"mp4", sceneTrack(1) + sceneTrack(2) + sceneTrack(3, second), {2, 0, 2}},
        {"mp4", sceneTrack(1) + sceneTrack(2) + sceneTrack(3, R"(ocrDependsOn="0")"), {3, 3, 0}},
    };
    for (const auto& test : cases) {
        const Presentation movie(
            describe(iodOf({1, 2, 3}) + test.tracks, UT_format(R"(<mp4movie ocrDefaults="%s">)", test.mode)));
        const OD_ObjectDescriptor iod = movie.iod();
        std::vector<int> clocks;
        for (const OD_ESDescriptor& esd : iod.getESDs())
            clocks.push_back(esd.OCR_ES_Id.value_or(0));
        EXPECT_EQ(clocks, test.clocks) << test.tracks;
    }
}

TEST_F(MovieDescription, FallsBackToDefaultsAndIgnoresWhatIsMisplaced)
{
    const LogCapture log;
    const std::string misplaced =
        R"(<URL>a</URL><IPMPDescriptorID id="1"/><ESDescriptor id="7"/><track id="8"/>)";
    // The time scale is no number, so the defaults apply, and the duration of 10 goes with it.
    // Track 1 then lasts 500 + 1500 ticks of 1000 a second, which is 2 s.
    Presentation movie(describe(
        iodOf({1}) + R"(<ObjectDescriptor/><IPMPDescriptor/>)"
            + sceneTrack(1, R"(duration="1500" offset="500")")
            + odTrack(misplaced + R"(<ObjectDescriptor id="2"><URL location="b"/></ObjectDescriptor>)"),
        R"(<mp4movie duration="10" timescale="zero">)"));
    ASSERT_EQ(movie.initStatus(), kOk);
    EXPECT_THAT(movie.channelIDs(), ElementsAre(1, 9));
    EXPECT_EQ(movie->getDuration(), 120.0);
    EXPECT_EQ(movie->getChannel(1)->getDuration(), 2.0);
    // Of everything within the track only the object descriptor with the link is written. Its
    // seven bytes are the whole content of the command.
    EXPECT_EQ(toHex(pullUnits(movie.attach(9)).at(0).bytes), "01 80 07 01 80 04 00 BF 01 62");
    EXPECT_TRUE(log.contains("mp4movie element has no ocrDefaults, using 'simple' by default"));
    EXPECT_TRUE(log.contains("mp4movie element has no duration, using 120.000000 by default"));
    EXPECT_TRUE(log.contains("mp4movie element has no timescale, using 1000.000000 by default"));
}

TEST_F(MovieDescription, AnswersInitWithTheStatusOfABadDescription)
{
    dir.write("long.wrl", "BIFSConfig {" + std::string(16384, ' ') + "}");
    const struct {
        std::string content;
        OS_Status status;
        const char* logged = "";
    } cases[] = {
        {"\n<track>", kIoError, "XML parse error: mismatched tag at line 2"},
        {iodOf({1, 1, 1, 1, 1, 1, 1, 1}) + sceneTrack(1), kOk},
        {iodOf({1, 1, 1, 1, 1, 1, 1, 1, 1}) + sceneTrack(1), kIoError},
        {sceneTrack(1, "", repeat("<IPMPDescriptor/>", 9)), kIoError},
        {iodOf({2}) + sceneTrack(1), kInternalError},
        {odTrack(R"(<ObjectDescriptor><ESDescriptor id="2"/></ObjectDescriptor>)"), kInternalError},
        {sceneTrack(1) + R"(<track id="2"><media src="missing.jpg"/></track>)", kFileNotFound},
        {R"(<track id="1"><media src="rtsp://host/a"/></track>)", kBadURL},
        {iodOf({1}) + R"(<track id="1"><media src="long.wrl"/></track>)", kInternalError,
         "Assert: length < (1 << 14)"},
    };
    for (const auto& test : cases) {
        const LogCapture log;
        Presentation movie(describe(test.content));
        EXPECT_EQ(movie.initStatus(), test.status) << test.content;
        EXPECT_EQ(movie.channelIDs().empty(), test.status != kOk);
        // An empty text is found in every log, so cases without one check the status alone.
        EXPECT_THAT(log.text(), testing::HasSubstr(test.logged));
    }
    EXPECT_EQ(Presentation(dir.url("missing.xml")).initStatus(), kFileNotFound);
}

TEST_F(MovieDescription, FailsTheReadOfDescriptorsThatCannotBeWritten)
{
    dir.write("large", std::string(1 << 20, 'k'));
    const auto linkTo = [](size_t length) {
        return "<ObjectDescriptor><URL>" + std::string(length, 'u') + "</URL></ObjectDescriptor>";
    };
    // A link states its length in one byte, hence 255 and no more. A descriptor with a link of 250
    // bytes takes 256 in all, and 64 of them are 16384, one more than a size of two bytes holds.
    // Two keys of 1 MB reach 2097152, one more than three bytes hold, even before their headers.
    const std::pair<std::string, OS_Status> cases[] = {
        {linkTo(255), kOk},
        {linkTo(256), kInternalError},
        {repeat(linkTo(250), 64), kInternalError},
        {linkTo(1) + R"(<IPMPDescriptor data="missing"/>)", kFileNotFound},
        {linkTo(1) + repeat(R"(<IPMPDescriptor data="large"/>)", 2), kInternalError},
    };
    for (const auto& [content, status] : cases) {
        Presentation movie(describe(odTrack(content)));
        DL_Packet* unit = nullptr;
        EXPECT_EQ(movie.attach(9).nextAccessUnit(unit), status) << content.substr(0, 100);
    }
}

TEST_F(MovieDescription, CanBeOpenedAgainAfterDeinit)
{
    const Bytes text = readFile(dir.write("text", kMovie + iodOf({1}) + sceneTrack(1) + "</mp4movie>"));
    // The clone outlives the Presentation it is made from, which is gone after this line, while
    // the text stays for both rounds. The URL lies in the directory so that scene.wrl is found
    // next to it.
    const auto session = Presentation(dir.url("from-host.MTX"), text)->clone();

    AnswerLog heard;
    for (int round = 0; round < 2; ++round) {
        heard.answers.clear();
        session->init(heard, nullptr);
        session->init(heard, nullptr);
        session->play(0.0, -1.0, true);
        session->deinit();
        session->deinit();
        using testing::Field;
        const auto result = [](OS_Status status) { return Field(&AnswerLog::Answer::result, status); };
        // Each call has one answer, in the order of the calls: the second init and the second
        // deinit are refused, and neither keeps the next round from starting afresh.
        EXPECT_THAT(heard.answers, ElementsAre(result(kOk), result(kSessionAlreadyInitialized), result(kOk),
                                               result(kOk), result(kSessionNotInitialized)));
    }
}

} // namespace
