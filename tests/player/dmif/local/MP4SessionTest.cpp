/*
 * Opens MP4 clips as presentations and checks how they are described, timed, sought and delivered.
 * The usual path is that makeClip lets ffmpeg write clip.mp4, a Presentation opens it by URL, a
 * channel is attached by track ID, play sets the position and pullUnits takes the access units.
 * Expected bytes and durations come from ffmpeg and ffprobe themselves; expected times follow from
 * the test video, whose 25 pictures a second in a time scale of 12800 make 512 ticks a picture.
 * The channel test at the end needs no clip, as it builds a small movie in memory.
 */
#include "general/os/OS_Clock.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/dmif/local/DL_MP4Channel.h"
#include "player/dmif/local/DL_MP4TrackBuilder.h"
#include "player/dmif/local/DL_PlaceholderScenes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/delivery/Delivery.h"

#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>
#include <sstream>

using testing::ElementsAre;

namespace {

const std::string kVideo = " -f lavfi -i testsrc=s=320x240:r=25:d=4";
const std::string kAudio = " -f lavfi -i sine=440:r=44100:d=4";
// The IDs under which the scene and object-descriptor tracks made for a plain clip appear. A clip
// that already has a track 241 cannot be given them, and its init fails with kMP4BadParameter.
constexpr uint32_t kSceneTrack = 240;
constexpr uint32_t kODTrack = 241;

struct MP4Session : testing::Test {
    /// Returns the URL of a new clip.
    std::string makeClip(const std::string& inputs, const std::string& options = "-skip_iods 0")
    {
        // Options follow the codecs, so a second -c:v in them wins over mpeg4, as ffmpeg takes the
        // last one given. Each clip overwrites the one before, so packetsOf and readFile see the
        // latest only. Options passed in replace the default, which is why callers repeat
        // -skip_iods 0 unless they want a file without the iods atom.
        ffmpeg(inputs + " -c:v mpeg4 -c:a aac " + options + " -y " + path);
        return dir.url("clip.mp4");
    }

    /// The packets of one stream, joined, as ffmpeg reads them.
    Bytes packetsOf(const char* stream) const
    {
        return ffmpeg("-i " + path + " -map " + stream + " -c copy -f data -");
    }

    // Has to stand before path, whose initializer calls it: members are initialized in the order
    // of their declaration.
    TempDir dir;
    std::string path = dir.path("clip.mp4");
};

Bytes join(const std::vector<Unit>& units)
{
    Bytes bytes;
    for (const Unit& unit : units)
        bytes.insert(bytes.end(), unit.bytes.begin(), unit.bytes.end());
    return bytes;
}

/// Plays the object-descriptor track to its end.
void readDescriptors(Presentation& movie, OD_ODSet& set)
{
    DL_Channel& channel = movie.attach(kODTrack);
    movie.play(0.0);
    const auto units = pullUnits(channel);
    // A failed ASSERT leaves this helper only, not the test that called it. The set then stays
    // empty, so callers check what they look up in it before they use it.
    ASSERT_EQ(units.size(), 1U);
    applyODUnit(units[0].bytes, set);
}

OS_Status statusOfNext(DL_Channel& channel)
{
    DL_Packet* unit = nullptr;
    return channel.nextAccessUnit(unit);
}

int64_t skipTo(DL_Channel& channel, int64_t time)
{
    int64_t newTime = 0;
    EXPECT_EQ(channel.skipToRandomAccessPoint(time, newTime), kOk);
    return newTime;
}

// Expects a clip with both media, 320x240 and 4 s long. It starts the play through
// readDescriptors, so the presentation must come in attached to nothing and not yet playing.
void expectSynthesizedScene(Presentation& movie)
{
    ASSERT_EQ(movie.initStatus(), kOk);
    EXPECT_THAT(movie.channelIDs(), ElementsAre(1, 2, kODTrack, kSceneTrack));
    EXPECT_EQ(movie->getDuration(), 4.0);
    EXPECT_FALSE(movie->needsAllChannels());
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_TRUE(movie->detectVideoSize(width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(320U, 240U));

    // The initial descriptor names just the two tracks that were added. Pictures and sound are
    // reached through the object-descriptor track, on which the scene therefore depends.
    const OD_ObjectDescriptor iod = movie.iod();
    ASSERT_EQ(iod.getESDCount(), 2U);
    EXPECT_EQ(iod.getESD(0)->ES_ID, kODTrack);
    EXPECT_EQ(iod.getESD(1)->ES_ID, kSceneTrack);
    EXPECT_EQ(iod.getESD(1)->dependsOn_ES_ID, kODTrack);
    EXPECT_EQ(toHex(iod.getESD(1)->decoderConfig.decoderSpecificInfo), "52 B8 0A 00 07 80");

    OD_ODSet set;
    readDescriptors(movie, set);
    // Object descriptor 3 leads to the video and 4 to the audio. These numbers go by medium and
    // not by track: a clip with sound alone has its audio in track 1, but still under descriptor
    // 4.
    ASSERT_TRUE(set.findOD(3) && set.findOD(4));
    const OD_ESDescriptor& video = *set.findOD(3)->getESD(0);
    const OD_ESDescriptor& audio = *set.findOD(4)->getESD(0);
    EXPECT_EQ(std::pair(video.ES_ID, audio.ES_ID), (std::pair<uint16_t, uint16_t>(1, 2)));
    EXPECT_EQ(video.decoderConfig.objectTypeIndication, OD_ObjectType::kMPEG4Visual);
    EXPECT_EQ(toHex(audio.decoderConfig.decoderSpecificInfo), "12 08 56 E5 00");
    EXPECT_EQ(video.OCR_ES_Id, kODTrack);
    EXPECT_EQ(audio.OCR_ES_Id, kODTrack);

    // Attached during play, so it joins in at once.
    EXPECT_EQ(toHex(join(pullUnits(movie.attach(kSceneTrack)))),
              "C0 11 A4 CD 54 11 40 3D 04 94 08 85 50 13 C0");
}

TEST_F(MP4Session, GivesAPlainClipASceneWhetherFromAFileOrFromTheHost)
{
    Presentation byURL(makeClip(kVideo + kAudio));
    expectSynthesizedScene(byURL);

    // The same file again, now handed over from memory, must give the very same presentation as by
    // URL.
    const Bytes bytes = readFile(path);
    Presentation byCallback("clip", bytes);
    expectSynthesizedScene(byCallback);
}

TEST_F(MP4Session, AMovieWhoseHeaderCountsNoTicksLastsAsItsTracks)
{
    makeClip(kVideo + kAudio);
    // Where ffprobe sees the last sample of the longer track end.
    const CommandResult probed =
        runCommand("ffprobe -v error -show_entries stream=duration -of csv=p=0 " + path);
    ASSERT_EQ(probed.exitStatus, 0);
    double longest = 0.0;
    std::istringstream lines(probed.output);
    for (double duration = 0.0; lines >> duration;)
        longest = std::max(longest, duration);
    ASSERT_GT(longest, 0.0) << probed.output;

    Bytes bytes = readFile(path);
    // The search finds the atom's type. The type, the version with its flags and two times take
    // four bytes each, so the time scale starts at 16, and zeroing its four bytes leaves the
    // header without a unit for its duration.
    const size_t header =
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find("mvhd");
    ASSERT_NE(header, std::string_view::npos);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(header + 16), 4, 0); // version 0: after two times
    dir.write("no-ticks.mp4", bytes);
    Presentation movie(dir.url("no-ticks.mp4"));
    ASSERT_EQ(movie.initStatus(), kOk);
    // The edits that cut the sound's priming are in the header's ticks too, so the priming counts.
    constexpr double kPriming = 1024 / 44100.0;
    EXPECT_NEAR(movie->getDuration(), longest + kPriming, 0.001) << "not the header's ticks taken as seconds";
    EXPECT_NEAR(movie.attach(kSceneTrack).getDuration(), longest + kPriming, 0.001)
        << "the scene, whose end ends the play";
}

TEST_F(MP4Session, DescribesOnlyTheMediumThatIsThere)
{
    // A still-picture track states its size only in its pictures.
    const struct {
        // The last four bytes of a picture's sceneConfig follow its size: 320x240 gives 0A 00 07
        // 80, 640x480 doubles that to 14 00 0F 00, and 160x120 halves it to 05 00 03 C0.
        std::string inputs;
        uint32_t descriptor;
        const char* sceneConfig;
        std::string options = "-skip_iods 0";
    } cases[] = {
        {kVideo, 3, "52 B8 0A 00 07 80"},
        {kAudio, 4, "52 B8 0B 00 09 00"},
        {kVideo + " -map 0 -map 0", 3, "52 B8 0A 00 07 80"}, // ffmpeg disables the second track
        {kVideo, 3, "52 B8 0A 00 07 80", "-skip_iods 0 -c:v mjpeg"},
        {" -f lavfi -i testsrc=s=640x480:r=25:d=1", 3, "52 B8 14 00 0F 00", "-skip_iods 0 -c:v jpeg2000"},
        {" -f lavfi -i testsrc=s=160x120:r=25:d=1", 3, "52 B8 05 00 03 C0",
         "-skip_iods 0 -c:v jpeg2000 -format j2k"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.inputs + " " + test.options);
        const LogCapture log;
        Presentation movie(makeClip(test.inputs, test.options));
        EXPECT_THAT(movie.channelIDs(), ElementsAre(1, kODTrack, kSceneTrack));
        EXPECT_EQ(toHex(movie.iod().getESD(1)->decoderConfig.decoderSpecificInfo), test.sceneConfig);
        EXPECT_FALSE(log.contains("Cannot automatically detect"));

        OD_ODSet set;
        readDescriptors(movie, set);
        ASSERT_EQ(set.getODCount(), 1U);
        EXPECT_EQ(set.getOD(0)->objectDescriptorID, test.descriptor);
        EXPECT_EQ(set.getOD(0)->getESD(0)->ES_ID, 1);
    }

    const LogCapture log;
    // Marking both copies as default keeps ffmpeg from disabling the second, so here the session
    // has to choose between two enabled tracks.
    const Presentation twoEnabled(makeClip(kVideo, "-skip_iods 0 -map 0 -map 0 -disposition:v default"));
    EXPECT_TRUE(log.contains("There are two visual tracks, using 1, ignoring 2"));
}

TEST_F(MP4Session, DeliversThePacketsThatFFmpegReads)
{
    Presentation movie(makeClip(kVideo + kAudio));
    DL_Channel& video = movie.attach(1);
    DL_Channel& audio = movie.attach(2);
    // An attached channel has nothing to give until the session plays.
    EXPECT_EQ(statusOfNext(video), kNoData);
    movie.play(0.0);

    const auto pictures = pullUnits(video);
    ASSERT_EQ(pictures.size(), 100U);
    EXPECT_EQ(video.getTimeScale(), 12800U);
    for (int n = 0; n < 100; ++n) {
        EXPECT_EQ(pictures[n].dts, 512 * n);
        EXPECT_EQ(pictures[n].isRandomAccessPoint, n % 12 == 0) << n;
    }
    EXPECT_TRUE(join(pictures) == packetsOf("0:v"));

    const auto blocks = pullUnits(audio);
    // Four seconds at 44100 Hz are 176400 samples, which fill 173 blocks of 1024, the last one in
    // part. With the priming block in front that makes 174, whose times run from -1024 to 172 *
    // 1024.
    ASSERT_EQ(blocks.size(), 174U);
    EXPECT_EQ(audio.getTimeScale(), 44100U);
    // As ffprobe has them: the file's edit hides the first block, the encoder's priming.
    EXPECT_EQ(blocks.front().dts, -1024);
    EXPECT_EQ(blocks.back().dts, 1024 * 172);
    EXPECT_TRUE(join(blocks) == packetsOf("0:a"));

    EXPECT_EQ(statusOfNext(video), kEndOfStream);
    EXPECT_EQ(statusOfNext(audio), kEndOfStream);
    EXPECT_EQ(video.getStatistics().accessUnitBytes, static_cast<int64_t>(join(pictures).size()));
    EXPECT_EQ(video.getStatistics().accessUnitsReceived, 100);
    EXPECT_EQ(video.getName(), "track 1");
    EXPECT_EQ(video.getDuration(), 4.0);
}

TEST_F(MP4Session, PlaysARangeFromItsRandomAccessPoint)
{
    // The media times below are compared exactly, so the clock must stand still between play and
    // the questions about it.
    OS_ManualClock clock;
    Presentation movie(makeClip(kVideo));
    EXPECT_EQ(movie.pause(), kSessionNotPlaying);
    DL_Channel& video = movie.attach(1);

    // A start moves back to the random access point at or before it, and these come every 12
    // pictures, or 0.48 s. So 1.0 becomes picture 24 at 0.96 and leaves 76 of 100 pictures, and
    // 3.9 becomes picture 96 at 3.84 and leaves 4. Times outside the clip are pulled into it, and
    // NAN stands for the clip's own start or end. An end of 0.1 is tick 1280, which lets the
    // pictures at 0, 512 and 1024 through.
    const struct {
        double start, end, playedStart, playedEnd;
        size_t units;
    } cases[] = {
        {1.0, -1.0, 0.96, 4.0, 76}, {0.0, 2.0, 0.0, 2.0, 50},  {3.9, 9.0, 3.84, 4.0, 4},
        {-7.0, 0.1, 0.0, 0.1, 3},   {NAN, NAN, 0.0, 4.0, 100}, {1e300, 1e300, 3.84, 4.0, 4},
    };
    for (const auto& test : cases) {
        const auto played = movie.play(test.start, test.end);
        EXPECT_EQ(std::pair(played.start, played.end), std::pair(test.playedStart, test.playedEnd));
        const auto units = pullUnits(video);
        ASSERT_EQ(units.size(), test.units) << test.start;
        EXPECT_EQ(units[0].dts, std::llround(test.playedStart * 12800));
        // A second play is refused without a pause between, so each case has to pause before the
        // next can start.
        EXPECT_EQ(movie.play(0.0).result, kSessionAlreadyPlaying);
        EXPECT_EQ(movie.pause(), kOk);
    }

    movie.play(1.0, 3.0);
    const auto now = static_cast<int64_t>(OS_getMilliseconds());
    // Media time runs from the requested start, not from the random access point at 0.96, and is
    // held within the range. Half a second before the play it is still 1.0 s, or 12800; 1.5 s into
    // it, 2.5 s, or 32000; after the end it stays at 3.0 s, or 38400.
    EXPECT_EQ(video.getMediaTimeAt(now - 500), 12800);
    EXPECT_EQ(video.getMediaTimeAt(now + 1500), 32000);
    EXPECT_EQ(video.getMediaTimeAt(now + 9000), 38400);

    EXPECT_EQ(movie.detach(video), kOk);
    EXPECT_EQ(statusOfNext(video), kNoData);
}

TEST_F(MP4Session, SkipsOnlyToARandomAccessPointAhead)
{
    Presentation movie(makeClip(kVideo));
    DL_Channel& video = movie.attach(1);
    movie.play(0.0);
    pullUnits(video, 3);

    // Three pictures are taken, so the next is at 1536, and the next random access point is
    // picture 12 at 6144. That lies beyond 5000, so the answer is -1 and the position stays. For
    // 20000 the skip goes to the last such point not after it, picture 36 at 18432.
    EXPECT_EQ(skipTo(video, 5000), -1);
    EXPECT_EQ(pullUnits(video, 1).at(0).dts, 1536);
    EXPECT_EQ(skipTo(video, 20000), 18432);
    DL_TimeRange range;
    EXPECT_EQ(video.getBufferedTimeRange(range), kOk);
    EXPECT_EQ(range.first, 18432);
    EXPECT_EQ(pullUnits(video, 1).at(0).dts, 18432);

    // Picture 96 at 49152 is the last random access point, which leaves four pictures to pull.
    // After those nothing lies ahead, and the skip answers -1.
    EXPECT_EQ(skipTo(video, INT64_MAX), 49152);
    EXPECT_EQ(pullUnits(video).size(), 4U);
    EXPECT_EQ(skipTo(video, INT64_MAX), -1);
}

TEST_F(MP4Session, SeeksADelayedTrackOnThePresentationsTimeline)
{
    Presentation movie(makeClip(kAudio + " -itsoffset 2" + kVideo, "-skip_iods 0 -fps_mode passthrough"));
    DL_Channel& video = movie.attach(1);
    // The delay of 2 s is 25600 ticks. A start at 3.0 is 38400, or 12800 within the track, whose
    // random access point before it is 12288; with the delay added that is 37888, or 2.96 s. The
    // next point is 18432 within the track, so a skip to one tick before it finds nothing.
    EXPECT_EQ(movie.play(3.0).start, 2.96);
    EXPECT_EQ(pullUnits(video, 1).at(0).dts, 25600 + 12288);
    EXPECT_EQ(skipTo(video, 25600 + 18431), -1);
    EXPECT_EQ(skipTo(video, 25600 + 18432), 25600 + 18432);
}

TEST_F(MP4Session, ACloneOutlivesTheSessionWhoseMovieItShares)
{
    auto first = std::make_unique<Presentation>(makeClip(kVideo));
    const Bytes expected = packetsOf("0:v");
    // With the file gone, a clone that tried to open it again by name would fail. It can only play
    // from the movie that the first session opened.
    std::filesystem::remove(path);

    const LogCapture log;
    Presentation second(**first);
    EXPECT_TRUE(log.contains("Bailing from BIFS/OD track creation"));
    EXPECT_EQ(second.iodBytes(), first->iodBytes());
    first.reset();

    DL_Channel& video = second.attach(1);
    second.play(0.0);
    EXPECT_TRUE(join(pullUnits(video)) == expected);
}

TEST_F(MP4Session, AnswersInitWithTheStatusOfABadSource)
{
    const LogCapture log;
    EXPECT_EQ(Presentation(dir.url("missing.mp4")).initStatus(), kMP4FileNotFound);
    // Empty options drop -skip_iods 0, so ffmpeg writes no iods atom, and init refuses the file.
    EXPECT_EQ(Presentation(makeClip(kVideo, "")).initStatus(), kMP4InvalidMedia);
    // The video takes the ID that the added object-descriptor track needs.
    EXPECT_EQ(Presentation(makeClip(kVideo, "-skip_iods 0 -use_stream_ids_as_track_ids 1 -streamid 0:241"))
                  .initStatus(),
              kMP4BadParameter);

    // Without faststart ffmpeg writes the movie atom last, so half of the file has lost it.
    Bytes cut = readFile(path);
    cut.resize(cut.size() / 2);
    Presentation damaged("cut.mp4", cut);
    EXPECT_EQ(damaged.initStatus(), kMP4BadData);
    EXPECT_TRUE(damaged.iodBytes().empty());
    EXPECT_THAT(damaged.channelIDs(), ElementsAre());
    EXPECT_FALSE(log.contains("Assert"));
}

TEST_F(MP4Session, AHugeMovieCostsOnlyItsTablesAndPullingAllocatesNothing)
{
    // With the movie atom in front, the media data atom can be stretched over a hole at the end of the file.
    constexpr uint32_t kMediaDataSize = 1 << 30;
    const std::string url = makeClip(kVideo, "-skip_iods 0 -movflags faststart");
    Bytes bytes = readFile(path);
    // An atom starts with its four-byte size, just before the type found here. Only this size and
    // the file's length are changed; the sample tables still point at the same pictures.
    const size_t atom = UT_asText(bytes).find("mdat") - 4;
    UT_storeBigEndian(std::span(bytes).subspan(atom), kMediaDataSize);
    std::filesystem::resize_file(dir.write("clip.mp4", bytes), atom + kMediaDataSize);

    const AllocationCounter opening;
    Presentation movie(url);
    ASSERT_EQ(movie.initStatus(), kOk);
    EXPECT_LT(opening.bytes(), 256U << 10);

    DL_Channel& video = movie.attach(1, {.bufferSizeDB = 64 << 10});
    movie.play(0.0);
    size_t units = pullUnits(video, 1).size(); // The first read opens the track's data.
    const AllocationCounter pulling;
    for (DL_Packet* unit = nullptr; video.nextAccessUnit(unit) == kOk; ++units)
        video.releaseAccessUnit(unit);
    // Each unit was released before the next was asked for, so the channel can go on without new
    // memory. The count goes on from the unit pulled earlier and must still reach all 100.
    EXPECT_EQ(pulling.count(), 0U);
    EXPECT_EQ(units, 100U);
}

/// A channel over a new movie whose one track is a scene stream of these units.
std::unique_ptr<DL_MP4Channel> sceneChannelOf(const std::vector<MP4Bytes>& units, MP4Bytes userData = {})
{
    MP4MoviePtr movie;
    EXPECT_EQ(MP4NewMovie(movie, 1, {}), MP4Status::kOk);
    {
        DL_MP4TrackBuilder builder(*movie, {.trackID = 7});
        EXPECT_EQ(builder.createTrack({.timeScale = 600, .objectTypeIndication = 1, .streamType = 3}), kOk);
        // Units follow each other at 600 ticks in a time scale of 600, one second each. The
        // builder lives in this inner block only and is gone before the track is looked up.
        for (uint64_t time = 0; const MP4Bytes unit : units) {
            EXPECT_EQ(builder.addAccessUnit({time, time, true, unit}), kOk);
            time += 600;
        }
    }

    MP4Track* track = nullptr;
    MP4UserData* items = nullptr;
    EXPECT_EQ(MP4GetMovieTrack(*movie, 7, track), MP4Status::kOk);
    EXPECT_EQ(MP4GetTrackUserData(*track, items), MP4Status::kOk);
    EXPECT_EQ(MP4AddUserData(*items, userData, MP4FourCC("uuid")), MP4Status::kOk);
    // The track belongs to the movie, so the channel takes over the movie together with the
    // reference into it.
    auto channel = std::make_unique<DL_MP4Channel>(std::move(movie), *track);
    EXPECT_EQ(channel->init(), kOk);
    return channel;
}

TEST(MP4Channel, KnowsAPlaceholderSceneAndTheProducersVersion)
{
    const MP4Bytes audio = kAudioPlaceholderScene;
    EXPECT_TRUE(sceneChannelOf({audio})->isPlaceholderScene());
    EXPECT_TRUE(sceneChannelOf({kAudioVideoPlaceholderScene})->isPlaceholderScene());
    // The placeholder must be the track's one unit and must be complete: the same scene twice, or
    // cut to seven bytes, no longer counts.
    EXPECT_FALSE(sceneChannelOf({audio, audio})->isPlaceholderScene());
    EXPECT_FALSE(sceneChannelOf({audio.first(7)})->isPlaceholderScene());

    const std::string type = "F78CAA0C 36BE 4CE9 87D2 03C256DABEB2";
    // The item begins with a type of 16 bytes. The last three of the four bytes after it form the
    // version, 01 02 03 giving 0x010203; with one byte missing the version is 0.
    EXPECT_EQ(sceneChannelOf({audio}, fromHex(type + "FF 01 02 03"))->getVersionId(), 0x010203U);
    EXPECT_EQ(sceneChannelOf({audio}, fromHex(type + "FF 01 02"))->getVersionId(), 0U);
}

} // namespace
