// Files from ffmpeg and GStreamer, judged by ffprobe.

#include "general/util/UT_Text.h"
#include "tests/general/mp4/Fixtures.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using testing::HasSubstr;

// Two seconds give 50 pictures and 88 packets of sound: 88,200 samples fill 87 frames of 1024, and
// one more holds the encoder's delay.
const std::string kSources =
    "-f lavfi -i testsrc=size=176x144:rate=25:duration=2 "
    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:v mpeg4 -c:a aac ";
// The plain files have an 'iods' atom and no edit lists, so times are those of the sample tables.
const std::string kPlain = kSources + "-vf setsar=0 -write_btrt 0 -skip_iods 0 -use_editlist 0 ";

// Reducing after each byte keeps both sums far below the limit of 32 bits. The bytes 1 and 2 give
// a = 2, b = 2 and then a = 4, b = 6, so the result is 0x00060004.
uint32_t adler32(const Bytes& data)
{
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

/// A line for each packet of a track, as ffprobe sees it with the edits applied. Of the flags only the key
/// frame's is kept: the reader does not mark the samples that are decoded but not shown.
std::string probe(const std::string& path, uint32_t trackID)
{
    // ffprobe prints one field to a line, paste joins five of them into a packet's line, and sed
    // cuts flags such as "K__" to "K". Streams count from 0 and track IDs from 1, so this holds
    // for files whose IDs follow the order of their streams.
    return runCommand(UT_format("ffprobe -v error -select_streams %u -show_data_hash adler32 "
                                "-show_entries packet=pts,dts,size,flags,data_hash -of default=nw=1:nk=1 %s "
                                "| paste -d, - - - - - | sed 's/,\\(.\\)[_D]*,a/,\\1,a/'",
                                trackID - 1, path.c_str()))
        .output;
}

std::string describe(MP4Movie& movie, uint32_t trackID)
{
    const MP4TrackReaderPtr reader = readerOf(movie, trackID);
    seekBack(*reader, 0);
    std::string lines;
    for (const Unit& unit : readAll(*reader)) {
        // The tests compare whole strings, so field order, commas and the eight hex digits must
        // match the lines of probe exactly.
        lines += UT_format("%lld,%lld,%u,%c,adler32:%08x\n", static_cast<long long>(unit.CTS),
                           static_cast<long long>(unit.DTS), unit.size,
                           unit.isRandomAccessPoint() ? 'K' : '_', adler32(unit.data));
    }
    return lines;
}

// Keeps the files of a test in a temporary folder of its own. Calls to make with the default name
// share one path, so a test that needs two files at once has to name at least one of them, above
// all when one is the input for the other.
class RealFiles : public testing::Test {
protected:
    std::string make(const std::string& arguments, const char* name = "movie.mp4")
    {
        ffmpeg(arguments + " " + m_folder.path(name));
        return m_folder.path(name);
    }

    static std::vector<Unit> playFromStart(const std::string& path, uint32_t trackID)
    {
        const MP4MoviePtr movie = openFile(path);
        const MP4TrackReaderPtr reader = readerOf(*movie, trackID);
        seekBack(*reader, 0);
        return readAll(*reader);
    }

    TempDir m_folder;
};

// Four layouts go through three ways of opening: by URL, from bytes in memory and through a
// callback. With -bf 2 decoding and display order differ, and faststart puts the movie atom before
// the media data.
TEST_F(RealFiles, EveryOpenerDeliversWhatFfprobeSees)
{
    for (const std::string& arguments :
         {kPlain, kPlain + "-bf 2", kSources, kSources + "-bf 2 -movflags +faststart"}) {
        SCOPED_TRACE(arguments);
        const std::string path = make(arguments);
        const Bytes bytes = readFile(path);
        std::array<MP4MoviePtr, 3> movies;
        must(MP4OpenMovieFile(movies[0], "file:" + path));
        must(MP4NewMovieFromHandle(movies[1], bytes));
        // The callback does not check the range, so it relies on the opener to stay within the
        // size it was given. It refers to bytes, which is declared before the movies and so
        // outlives them.
        const auto read = [&](uint32_t offset, std::span<uint8_t> buffer) {
            std::copy_n(bytes.begin() + offset, buffer.size(), buffer.begin());
            return true;
        };
        must(MP4OpenMovieWithCallbacks(movies[2], read, static_cast<uint32_t>(bytes.size())));

        for (const uint32_t trackID : {1, 2}) {
            const std::string expected = probe(path, trackID);
            // Checking the count first keeps an empty answer from ffprobe from matching a track
            // that delivers nothing.
            EXPECT_EQ(std::ranges::count(expected, '\n'), trackID == 1 ? 50 : 88);
            for (const MP4MoviePtr& movie : movies)
                EXPECT_EQ(describe(*movie, trackID), expected);
        }
    }
}

TEST_F(RealFiles, GStreamerFileWithOneChunk)
{
    const std::string source = make(kPlain);
    const std::string path = m_folder.path("gst.mp4");
    ASSERT_EQ(runCommand("gst-launch-1.0 -q filesrc location=" + source
                         + " ! qtdemux name=d d.video_0 ! queue "
                         + "! mpeg4videoparse ! mp4mux ! filesink location=" + path)
                  .exitStatus,
              0);
    const std::string expected = probe(path, 1);
    EXPECT_EQ(std::ranges::count(expected, '\n'), 50);
    const MP4MoviePtr movie = openFile(path);
    // This confirms that the file is the case wanted. With one chunk for 50 samples, the place of
    // a sample follows only from the sizes of those before it.
    EXPECT_EQ(mediaOf(*movie, 1).sampleTable()->chunkOffset->getEntryCount(), 1U);
    EXPECT_EQ(describe(*movie, 1), expected);
}

TEST_F(RealFiles, SeeksLandOnSyncSamples)
{
    const MP4MoviePtr movie = openFile(make(kPlain));
    const MP4TrackReaderPtr reader = readerOf(*movie, 1);
    // ffprobe lists key frames at 0, 6442, 12586, 18730 and 24874.
    int64_t reached = 0;
    // Pictures are 512 units apart and every twelfth is a key frame. The one at 12586 is the 25th,
    // so 26 of the 50 are left to read.
    EXPECT_EQ(seekBack(*reader, 13312), 12586);
    EXPECT_EQ(readAll(*reader).size(), 26U);
    must(MP4TrackReader_seek(*reader, 13312, MP4Direction::kForward, reached));
    EXPECT_EQ(reached, 18730);
    EXPECT_EQ(readAll(*reader).front().DTS, 18730);
    // Time 25400 is after the last key frame, at 24874, so a forward seek has nowhere to land. The
    // backward seek that follows works from any time, however late.
    EXPECT_EQ(MP4TrackReader_seek(*reader, 25400, MP4Direction::kForward, reached), MP4Status::kEndOfFile);
    EXPECT_EQ(seekBack(*reader, 1'000'000), 24874);

    // Audio has no sync table: every sample will do.
    const MP4TrackReaderPtr audio = readerOf(*movie, 2);
    // A frame of sound lasts 1024 units, so 2050 lies between the frames at 2048 and 3072.
    EXPECT_EQ(seekBack(*audio, 2050), 2048);
    must(MP4TrackReader_seek(*audio, 2050, MP4Direction::kForward, reached));
    EXPECT_EQ(reached, 3072);
}

TEST_F(RealFiles, DescriptorsOfThePlainFile)
{
    const MP4MoviePtr movie = openFile(make(kPlain));
    uint64_t duration = 0;
    must(MP4GetMovieDuration(*movie, duration));
    // The unit is a millisecond: 88,200 samples and a delay of 1024, at 44,100 a second, last
    // 2.023 seconds.
    EXPECT_EQ(duration, 2023U);

    MP4Handle bytes;
    must(MP4GetMovieIOD(*movie, bytes));
    // The descriptor is seven bytes long and lists no streams.
    EXPECT_EQ(toHex(bytes), "02 07 00 4F FF FF FE FE FF");

    MP4DecoderType decoder;
    must(MP4GetMediaDecoderType(mediaOf(*movie, 2), 1, decoder, &bytes));
    EXPECT_EQ(decoder.objectTypeIndication, 0x40U);
    EXPECT_EQ(decoder.streamType, 5U);
    EXPECT_EQ(toHex(bytes), "12 08 56 E5 00");

    std::unique_ptr<MP4ES_Descriptor> stream;
    must(MP4MakeTrackESDescriptor(*movie, 2, 0, nullptr, stream));
    EXPECT_EQ(stream->ESID, 2U);
    EXPECT_EQ(stream->OCRESID, 1U);
    // The resolutions are 0xAC44 = 44,100, the scale of the sound track, and 0x3E8 = 1000, that of
    // the movie.
    EXPECT_EQ(serialised(*stream->slConfig), "06 10 00 24 00 00 AC 44 00 00 03 E8 20 00 00 00 00 17");
}

TEST_F(RealFiles, EditListsLoseNoSample)
{
    const std::string whole = make(kSources, "whole.mp4");
    // The edit hides the encoder's delay, but the frame that holds it is still delivered, which
    // makes 88.
    EXPECT_EQ(playFromStart(whole, 2).size(), 88U);
    // A copied cut has to start at a key frame. The last one before 0.9 s is picture 13, at 0.48
    // s, so 50 - 12 = 38 pictures remain, with those before 0.9 s there only for decoding.
    EXPECT_EQ(playFromStart(make("-ss 0.9 -i " + whole + " -c copy"), 1).size(), 38U);
    // The 50 pictures last 1.66833 s, which is no whole number of milliseconds, so an edit's
    // length in the movie's scale is rounded. The rounding must not cost a picture.
    EXPECT_EQ(
        playFromStart(make("-f lavfi -i testsrc=size=32x32:rate=30000/1001 -frames 50 -c:v mpeg4"), 1).size(),
        50U);

    const std::vector<Unit> delayed = playFromStart(make(kSources + "-bf 2 -output_ts_offset 1"), 1);
    ASSERT_EQ(delayed.size(), 50U);
    // One second is 12800 units. With B-frames the first picture is decoded one picture, 512
    // units, before it is shown.
    EXPECT_EQ(delayed.front().CTS, 12800);
    EXPECT_EQ(delayed.front().DTS, 12800 - 512);
}

TEST_F(RealFiles, CutsAndNegativeOffsetsGiveFfprobesTimes)
{
    // Both files in the list are made before the loop starts, so they need different names: the
    // second would otherwise replace the first.
    const std::string whole = make(kSources + "-bf 2", "whole.mp4");
    for (const std::string& path :
         {make("-ss 0.9 -i " + whole + " -c copy", "cut.mp4"),
          make(kSources + "-bf 2 -movflags +negative_cts_offsets", "negative.mp4")}) {
        SCOPED_TRACE(path);
        const MP4MoviePtr movie = openFile(path);
        for (const uint32_t trackID : {1, 2})
            EXPECT_EQ(describe(*movie, trackID), probe(path, trackID));
    }
}

TEST_F(RealFiles, FilesThatOpenButCannotBePlayed)
{
    MP4Handle bytes;
    MP4ProfileLevels levels;
    // With empty_moov the samples are in fragments and the track's own tables are empty. Seeking
    // still succeeds, at 0, and reading then ends at once.
    const MP4MoviePtr fragmented = openFile(make(kSources + "-movflags empty_moov"));
    // Unlike kPlain, these arguments do not ask for an 'iods' atom. The two calls report its
    // absence with different statuses.
    EXPECT_EQ(MP4GetMovieIOD(*fragmented, bytes), MP4Status::kBadParameter);
    EXPECT_EQ(MP4GetMovieProfileAndLevels(*fragmented, levels), MP4Status::kInvalidMedia);
    const MP4TrackReaderPtr reader = readerOf(*fragmented, 1);
    EXPECT_EQ(seekBack(*reader, 0), 0);
    EXPECT_TRUE(readAll(*reader).empty());

    MP4DecoderInformation decoder;
    const MP4MoviePtr ac3 = openFile(make("-f lavfi -i sine=duration=0.1 -c:a ac3", "ac3.mp4"));
    // An AC-3 track opens like the others, but its sample entry has no ES descriptor to take the
    // decoder's settings from.
    EXPECT_EQ(MP4GetMediaDecoderInformation(mediaOf(*ac3, 1), 1, decoder), MP4Status::kInvalidMedia);
}

TEST_F(RealFiles, AddedODTrackDeliversTheFullDescriptors)
{
    const MP4MoviePtr movie = openFile(make(kPlain));
    const AllocationCounter allocations;
    // The sample is one command with two object descriptors, whose references 1 and 2 are
    // positions in the list {1, 2}.
    addODTrack(*movie, 241, "01 10 01 06 00 DF 0F 02 00 01 01 06 01 1F 0F 02 00 02", {1, 2});
    EXPECT_LT(allocations.bytes(), movie->mediaData().dataSize() / 4) << "the media data must not be copied";

    // The expected bytes come from the call that makes a single descriptor, so both ways of
    // producing one must agree.
    std::array<std::unique_ptr<MP4ES_Descriptor>, 2> streams;
    must(MP4MakeTrackESDescriptor(*movie, 1, 0, nullptr, streams[0]));
    must(MP4MakeTrackESDescriptor(*movie, 2, 0, nullptr, streams[1]));
    const std::vector<Unit> units = readAll(*readerOf(*movie, 241));
    ASSERT_EQ(units.size(), 1U);
    EXPECT_EQ(toHex(units[0].data),
              normalised(descriptor(1, descriptor(1, "00DF" + serialised(*streams[0]))
                                           + descriptor(1, "011F" + serialised(*streams[1])))));
}

/// Copies a track sample by sample, giving each its time stamp.
void copyTrack(MP4Media& source, MP4TrackKind kind, MP4Movie& target)
{
    uint32_t handler = 0;
    uint32_t timeScale = 0;
    uint32_t count = 0;
    MP4DecoderInformation decoder;
    MP4Handle info;
    must(MP4GetMediaHandlerDescription(source, handler));
    must(MP4GetMediaTimeScale(source, timeScale));
    must(MP4GetMediaSampleCount(source, count));
    must(MP4GetMediaDecoderInformation(source, 1, decoder, &info));

    MP4Track* track = nullptr;
    MP4Media* media = nullptr;
    MP4Handle entry;
    must(MP4NewMovieTrackNextID(target, kind, track));
    must(MP4SetTrackEnabled(*track, true));
    must(MP4NewTrackMedia(*track, media, handler, timeScale));
    // The sample description takes the decoder's setup bytes as a complete descriptor, so they are
    // wrapped in tag 5 here.
    must(MP4NewSampleDescription(*track, entry, 1, decoder, fromHex(descriptor(5, toHex(info)))));
    // The entry goes along with the first sample only. It is cleared after that, so the later
    // samples are added with an empty one.
    for (uint32_t number = 1; number <= count; ++number, entry.clear()) {
        MP4Handle data;
        MP4Sample sample;
        must(MP4GetIndMediaSample(source, number, &data, sample));
        // For a single sample, three values with zeros around the middle one are a time stamp, not
        // a list of durations.
        const std::array durations{0U, static_cast<uint32_t>(sample.decodingTime), 0U};
        // An offset of 0 is passed on as no offset at all, as happens for every sample of sound.
        const std::array offset{static_cast<uint32_t>(sample.compositionOffset)};
        // The parentheses mean a count and a value: a sync sample gives the list {1}, its number
        // within this batch of one, and any other sample an empty list.
        const std::vector<uint32_t> sync(sample.flags & kMP4SampleNotSync ? 0 : 1, 1);
        must(MP4AddMediaSamples(*media, data,
                                {1, durations, std::array{sample.size}, entry,
                                 offset[0] ? std::optional<MP4Words>(offset) : std::nullopt, sync}));
    }
    must(MP4EndMediaEdits(*media));
}

TEST_F(RealFiles, FfprobeReadsAMovieBuiltInMemory)
{
    const std::string original = make(kPlain + "-bf 2");
    const MP4MoviePtr source = openFile(original);
    MP4MoviePtr movie;
    must(MP4NewMovie(movie, 1, {0xFF, 0xFF, 0xFE, 0xFE, 0xFF}));
    copyTrack(mediaOf(*source, 1), MP4TrackKind::kVisual, *movie);
    copyTrack(mediaOf(*source, 2), MP4TrackKind::kAudio, *movie);
    must(MP4UpdateMovieDuration(*movie));
    // The movie in memory is compared before its offsets are moved for the file.
    EXPECT_EQ(describe(*movie, 1), probe(original, 1));

    // In the file the media data stands behind the 8-byte header of its atom, which is written
    // first. The chunk offsets must grow by 8 before the movie atom is serialised, or readers
    // would start 8 bytes too early.
    must(movie->movieAtom().mdatMoved(8));
    const std::string copy =
        m_folder.write("copy.mp4", fromHex(serialised(movie->mediaData()) + serialised(movie->movieAtom())));
    for (const uint32_t trackID : {1, 2})
        EXPECT_EQ(probe(copy, trackID), probe(original, trackID));
    // Equal checksums of the decoded pictures show that the decoder's setup was copied too, which
    // the packet lists cannot.
    EXPECT_EQ(ffmpeg("-i " + copy + " -map 0:v -f md5 -"), ffmpeg("-i " + original + " -map 0:v -f md5 -"));
}

// The path is made once, outside the loop, so the second round finds both atoms in the file, 1 GiB
// in all.
TEST_F(RealFiles, FreeSpaceOfAnySizeIsPassedOverUnread)
{
    const std::string path = make(kPlain);
    const std::string expected = probe(path, 1);
    for (const uint32_t type : {MP4FourCC("free"), MP4FourCC("abcd")}) {
        SCOPED_TRACE(type);
        // 512 MiB of free space, which the file system holds as a hole.
        constexpr uint32_t kFreeSize = 512u << 20;
        FILE* file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        const Bytes header = fromHex(words({kFreeSize, type}));
        std::fwrite(header.data(), 1, header.size(), file);
        // The file must be closed before its size is taken, or the header might still be in the
        // buffer.
        std::fclose(file);
        // The atom's size includes its header, which is already in the file, so only 512 MiB less
        // 8 bytes are added.
        ASSERT_EQ(truncate(path.c_str(),
                           static_cast<off_t>(std::filesystem::file_size(path) + kFreeSize - header.size())),
                  0);
        ASSERT_EQ(probe(path, 1), expected) << "ffprobe takes the file as it was";

        const AllocationCounter allocations;
        const MP4MoviePtr movie = openFile(path);
        EXPECT_EQ(describe(*movie, 1), expected);
        // The limit of 16 MiB is far below the 512 MiB of one atom, so reading the space into
        // memory would fail here.
        EXPECT_LT(allocations.bytes(), 16u << 20);
    }
}

TEST_F(RealFiles, DumpModePrintsNestedFields)
{
    const std::string path = make(kSources + "-skip_iods 0");
    MP4MoviePtr movie;
    testing::internal::CaptureStdout();
    // The first opening checks that nothing is printed unless the mode asks for it.
    must(MP4OpenMovieFile(movie, path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    must(MP4OpenMovieFile(movie, path, MP4OpenMode::kDump));
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_THAT(
        dump,
        HasSubstr(
            "\n    atom type is 'moov'\n    atom name is 'movie'\n    {\n        atom size is 108\n"
            "        atom type is 'mvhd'\n        atom name is 'movie header'\n        atom version = 0\n"
            "        atom flags = 0x000000\n        creationTime = 0\n"));
    // The leading space makes a line match at any depth of nesting but only from its first word.
    // Sample 13 is the second key frame, and 64 is the object type 0x40 of the sound.
    for (const char* line :
         {" qt_reserved = [10 bytes of data]\n", " handler name is 'VideoHandler'\n",
          " descriptor is (some descriptor with tag 0x05 and size 10)\n", " objectTypeIndication = 64\n",
          " sampleNumber = 13\n", " ##### atom size is ", " descriptor is MP4InitialObjectDescriptor\n"})
        EXPECT_THAT(dump, HasSubstr(line));
}

} // namespace
