/*
 * Plays small movies, mostly held in memory and made of six one-byte samples 10 units apart,
 * through the track and object descriptor readers, and compares the result with times and bytes
 * worked out by hand. A test first shapes a SmallFile with edits, tables or descriptors, then
 * opens a movie from it and asks for a reader by track ID. That reader keeps a position, so the
 * order of seeks and reads within a test matters. Tests of object descriptors add a track whose
 * sample refers to other tracks, and check how the references are resolved on reading.
 */
#include "general/util/UT_Text.h"
#include "tests/general/mp4/Fixtures.h"

#include <array>

#include <sys/stat.h>

namespace {

using enum MP4Status;

/// "sample@DTS" for every access unit that is left.
std::string play(MP4TrackReader& reader)
{
    std::string text;
    // Reading goes on from where the reader stands, so a seek before the call decides the first
    // entry. An empty unit makes at(0) throw.
    for (const Unit& unit : readAll(reader))
        text += UT_format("%s%d@%lld", text.empty() ? "" : " ", unit.data.at(0),
                          static_cast<long long>(unit.DTS));
    return text;
}

// An edit is a duration and a media time, with -1 for a gap. {30, 20} plays samples 3 to 5 at 0,
// 10 and 20, with sample 2 decoded ahead at -10. {99, 40} finds only two samples left, yet the
// next edit still starts at 99. Media times 500 and 60 are past the last sample and play nothing,
// but the edit at 500 still takes its 10 units, which puts sample 2 at 10. That edit does not
// start the track, so sample 1 is not decoded ahead of it.
TEST(TrackReader, FollowsTheEdits)
{
    struct Case {
        std::initializer_list<std::pair<uint32_t, int32_t>> edits;
        const char* played;
    };
    // The track is one of sound, so an edit at its start decodes from a second before: one sample.
    const Case cases[]{
        {{}, "1@0 2@10 3@20 4@30 5@40 6@50"},           {{{30, 20}}, "2@-10 3@0 4@10 5@20"},
        {{{100, -1}, {20, 0}, {5, -1}}, "1@100 2@110"}, {{{99, 40}, {10, 0}}, "4@-10 5@0 6@10 1@99"},
        {{{10, 500}, {10, 10}, {10, 60}}, "2@10"},
    };
    for (const Case& each : cases) {
        SmallFile file;
        file.setEdits(each.edits);
        const MemoryMovie movie(file);
        EXPECT_EQ(play(*readerOf(*movie, 1)), each.played);
    }
}

TEST(TrackReader, SeeksToTheEditThatPlaysTheTime)
{
    SmallFile file;
    // The edits cover 100 to 120 and 1120 to 1150 on the movie's clock, with gaps around them.
    file.setEdits({{100, -1}, {20, 10}, {1000, -1}, {30, 30}});
    const MemoryMovie movie(file);
    const MP4TrackReaderPtr reader = readerOf(*movie, 1);
    EXPECT_EQ(seekBack(*reader, 0), 100);
    EXPECT_EQ(play(*reader), "2@100 3@110 4@1120 5@1130 6@1140");
    EXPECT_EQ(seekBack(*reader, 115), 110);
    EXPECT_EQ(play(*reader), "3@110 4@1120 5@1130 6@1140");
    // Time 500 lies in the second gap. Even a backward seek goes on to the edit after the gap, not
    // back to sample 3 at 110.
    EXPECT_EQ(seekBack(*reader, 500), 1120);
    EXPECT_EQ(seekBack(*reader, 1135), 1130);
    EXPECT_EQ(play(*reader), "5@1130 6@1140");
}

/// Sample 2 is a sync sample that is shown after sample 3.
TEST(TrackReader, DecodesAnEditFromTheSyncSampleThatItsFirstPictureNeeds)
{
    SmallFile file;
    // The composition offsets 0, 20, 0, 10, 10, 10 show the samples at media times 0, 30, 20, 40,
    // 50 and 60, and samples 1 and 2 are the sync samples.
    file.tableExtras =
        fullAtom("ctts", words({4, 1, 0, 1, 20, 1, 0, 3, 10})) + fullAtom("stss", words({2, 1, 2}));
    // The edit starts at media time 15, while sample 1 is still on show, so decoding starts there,
    // at 0 - 15 = -15. Sample 6 is delivered although its picture is due at 60 - 15 = 45, after
    // the edit's 40 units.
    file.setEdits({{40, 15}});
    const MemoryMovie movie(file);
    const MP4TrackReaderPtr reader = readerOf(*movie, 1);
    EXPECT_EQ(play(*reader), "1@-15 2@-5 3@5 4@15 5@25 6@35");
    EXPECT_EQ(seekBack(*reader, 10), -15) << "sample 2 is shown at 15";
    // A seek takes the time of a picture but returns a decoding time: sample 2 is shown at 30 - 15
    // = 15 and decoded at 10 - 15 = -5.
    EXPECT_EQ(seekBack(*reader, 15), -5);
}

/// Negative composition offsets, as in a version 1 table, move every decoding time back by the largest.
TEST(TrackReader, ShiftsDecodingTimesBeforeTheirPictures)
{
    SmallFile file;
    // The first word holds version 1 and no flags, so the offsets are signed. The largest shift
    // back is 10: sample 3, decoded at 20 and shown at 10, would otherwise be decoded after its
    // picture.
    file.tableExtras = atom("ctts", words({0x01000000, 4, 1, 0, 1, 20, 2, static_cast<uint32_t>(-10), 2, 0}));
    const MemoryMovie movie(file);
    std::string times;
    for (const Unit& unit : readAll(*readerOf(*movie, 1)))
        times += UT_format(" %lld/%lld", static_cast<long long>(unit.DTS), static_cast<long long>(unit.CTS));
    EXPECT_EQ(times, " -10/0 0/30 10/10 20/20 30/40 40/50");
}

TEST(TrackReader, WrapsSamplesInSLPackets)
{
    SmallFile file;
    file.tableExtras = fullAtom("ctts", words({1, 6, 5})) + fullAtom("stss", words({1, 1}));
    const MemoryMovie reordered(file);
    MP4Handle packet;
    MP4SampleTimes times;
    const MP4TrackReaderPtr reader = readerOf(*reordered, 1);
    must(MP4TrackReader_getNextPacket(*reader, packet));
    // After the header byte come the decoding time, the composition time and the sample. The low
    // three bits of 0F are all set. In 13 the highest of them is clear, because only sample 1 is a
    // sync sample, while the upper five bits have gone from 1 to 2.
    EXPECT_EQ(toHex(packet), normalised("0F 00000000 00000005 01"));
    must(MP4TrackReader_getNextPacket(*reader, packet));
    EXPECT_EQ(toHex(packet), normalised("13 0000000A 0000000F 02"));
    // The same handle is used again: the configuration replaces the packet and is not appended to
    // it.
    must(MP4TrackReader_getDecoderConfig(*reader, packet));
    EXPECT_EQ(toHex(packet), normalised(kDecoderConfig));
    must(MP4TrackReader_setESDescriptorOptions(*reader, {.slConfig = MP4SLConfigSettings()}));
    EXPECT_EQ(MP4TrackReader_getNextPacket(*reader, packet), kNotImplemented);

    const MemoryMovie plain({});
    // Time 25 falls within sample 3, which lasts from 20 to 30, so the packet ends in 03 and the
    // decoding time comes back as 20.
    must(MP4GetMediaSLPacket(mediaOf(*plain, 1), 25, 33, packet, times));
    EXPECT_EQ(toHex(packet), normalised("0D 00000014 00000001 03"));
    EXPECT_EQ(times.decodingTime, 20U);
}

/// The ES descriptor of SmallFile's track as a terminal receives it.
const std::string kDeliveredSL = "06 10 00 24 0000000A 0000000A 20 00 00 00 0017";
// This is ES ID 1 with no optional fields. Both resolutions in its SL configuration are 0000000A,
// the 10 units a second of SmallFile.
const std::string kDelivered = descriptor(3, "0001 00" + kDecoderConfig + kDeliveredSL);

TEST(ODReader, PutsESDescriptorsInPlaceOfReferences)
{
    // The number in a reference is not a track ID but a position, counted from 1, in the track's
    // 'mpod' list. The list {1} makes position 1 stand for track 1.
    const std::string reference = "0F02 0001";
    const std::string own = descriptor(3, "0009 00" + kDecoderConfig + kSLConfig);
    // An object descriptor changes its stored tag 11 to 01, or 10 to 02, and descriptors held
    // inline come before those made from references. In the command with tag 3 the reference
    // stays, behind the new descriptor. The last case holds two commands in one sample, and the
    // size written in three bytes as 808002 comes out in one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {descriptor(1, descriptor(0x11, "00DF" + reference + own)),
         descriptor(1, descriptor(1, "00DF" + own + kDelivered))},
        {descriptor(3, "00C0" + reference), descriptor(3, "00C0" + kDelivered + reference)},
        {"02 808002 00C0" + descriptor(1, "1007 004F FFFFFFFFFF"),
         "02 02 00C0" + descriptor(1, "0207 004F FFFFFFFFFF")},
    };
    for (const auto& [stored, delivered] : cases) {
        const MemoryMovie movie({});
        addODTrack(*movie, 9, stored, {1});
        EXPECT_EQ(toHex(readAll(*readerOf(*movie, 9)).at(0).data), normalised(delivered));
    }
}

TEST(ODReader, AFailureLeavesTheSampleAndThePosition)
{
    const std::string stored = normalised(descriptor(1, descriptor(0x11, "00DF 0F02 0002")));
    const MemoryMovie movie({});
    addODTrack(*movie, 7, stored, {});
    EXPECT_EQ(toHex(readAll(*readerOf(*movie, 7)).at(0).data), stored) << "no 'mpod', no rewriting";

    // The list of track 8 has one entry, so reference 2 leads nowhere.
    addODTrack(*movie, 8, stored, {1});
    addODTrack(*movie, 9, stored, {7, 1}, 0);
    for (const uint32_t trackID : {8, 9}) {
        const MP4TrackReaderPtr reader = readerOf(*movie, trackID);
        // The second attempt must fail like the first: a failed read does not step on to the next
        // sample, and the stored bytes are still handed over.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Unit unit;
            EXPECT_EQ(MP4TrackReader_getNextAccessUnit(*reader, &unit.data, unit), kInvalidMedia);
            EXPECT_EQ(toHex(unit.data), stored);
        }
    }
}

TEST(ODReader, AppliesItsOptions)
{
    const MemoryMovie movie({});
    addODTrack(*movie, 9, descriptor(3, "00C0 0F02 0001"), {1});
    const MP4TrackReaderPtr reader = readerOf(*movie, 9);
    // The values do not come out in this order: 0x556677 fills the three-byte buffer size, which
    // stands before the bit rate 0x11223344. The flags byte 60 announces the URL, 0161, and the
    // clock stream, 0009. The average rate 0000FA00 is not among the options and stays as stored.
    must(MP4TrackReader_setESDescriptorOptions(
        *reader, {1, MP4SLConfigSettings{.predefined = 2}, 0x11223344, 0x556677, 9, fromHex("61")}));
    const std::string changed =
        descriptor(3, "0001 60 0161 0009 040D 40 15 556677 11223344 0000FA00" + kSLConfig);
    EXPECT_EQ(toHex(readAll(*reader).at(0).data), normalised(descriptor(3, "00C0" + changed + "0F02 0001")));
}

TEST(InitialObjectDescriptor, IsDeliveredWithoutBeingChanged)
{
    const std::string own = descriptor(3, "0009 00" + kDecoderConfig + kSLConfig);
    SmallFile file;
    file.iods = fullAtom("iods", descriptor(0x10, "004F 0102030405" + own + "0E04 00000001 4000"));
    const MemoryMovie movie(file);
    MP4Handle bytes;
    // The second round would differ if the first had rewritten the stored descriptor in place.
    // Reference 0E04 names track 1 directly by its ID, unlike the 0F02 form, and the extension
    // 4000 stays last.
    for (int round = 0; round < 2; ++round) {
        must(MP4GetMovieIOD(*movie, bytes));
        EXPECT_EQ(toHex(bytes), normalised(descriptor(2, "004F 0102030405" + own + kDelivered + "4000")));
    }
    EXPECT_EQ(serialised(*(*movie).movieAtom().iods), normalised(file.iods));

    // The resolution of 999 is not used: the result has 0000000A, the track's own time scale.
    const MP4SLConfigSettings custom{.useTimeStampsFlag = true, .timeStampResolution = 999};
    // Clearing drops the stream descriptors and the extension but keeps the five profile bytes.
    // The inline flag then turns 4F into 5F.
    must(MP4ClearMovieIOD(*movie));
    must(MP4SetMovieInlineProfileFlag(*movie, true));
    must(MP4AddTrackToMovieIOD(trackOf(*movie, 1)));
    must(MP4GetMovieIODWithSLConfig(*movie, &custom, bytes));
    const std::string stream =
        descriptor(3, "0001 00" + kDecoderConfig + "06 10 00 04 0000000A 0000000A 00000000 0003");
    EXPECT_EQ(toHex(bytes), normalised(descriptor(2, "005F 0102030405" + stream)));
}

TEST(ESDescriptor, TakesItsStreamsFromTrackReferences)
{
    const MemoryMovie movie({});
    MP4Track& second = addODTrack(*movie, 2, "", {});
    MP4Track& third = addODTrack(*movie, 3, "", {});
    const auto clocks = [&] {
        std::array<uint32_t, 3> streams{};
        for (uint32_t id = 1; id <= streams.size(); ++id)
            must(MP4GetTrackOCRESID(*movie, trackOf(*movie, id), streams[id - 1]));
        return streams;
    };
    // Without references, tracks 2 and 3 take their clock from track 1. A track that is its own
    // clock reports 0.
    EXPECT_THAT(clocks(), testing::ElementsAre(0, 1, 1));
    // One reference, from track 3 to itself, moves the clock of the whole movie: tracks 1 and 2
    // now report 3.
    must(MP4AddTrackReference(third, 3, kMP4SyncReference));
    EXPECT_THAT(clocks(), testing::ElementsAre(3, 3, 0));

    std::unique_ptr<MP4ES_Descriptor> stream;
    // Naming the stream itself as its clock also gives 0, even when it is asked for through the
    // options.
    const MP4ESDescriptorOptions ownClock{.trackID = 2, .OCRESID = 2};
    must(MP4AddTrackReferenceToTrack(second, third, kMP4DependenceReference));
    must(MP4MakeTrackESDescriptor(*movie, 2, 0, &ownClock, stream));
    EXPECT_EQ(stream->dependsOnES, 3U);
    EXPECT_EQ(stream->OCRESID, 0U);
}

TEST(DataReferences, NameOtherFiles)
{
    const TempDir folder;
    // The samples start at byte 8 of this file, so the first one read is 0x11, which play prints
    // as 17.
    const std::string data = folder.write("data", fromHex(zeros(8) + "11 12 13 14 15 16"));
    // Opening a FIFO for reading normally blocks until something writes to it, so the reader has
    // to turn it down for the test to end.
    ASSERT_EQ(mkfifo(folder.path("fifo").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, MP4Status>> cases{{"data", kOk},
                                                               {data, kOk},
                                                               {"file:" + data, kOk},
                                                               {"file://" + data, kOk},
                                                               {"missing", kFileNotFound},
                                                               {"fifo", kFileNotFound},
                                                               {"", kBadData}};
    for (const auto& [location, status] : cases) {
        SmallFile file{.mediaData = "", .dataEntry = fullAtom("url ", toHex(UT_asBytes(location)))};
        // Opening the movie succeeds in every case here. A missing data file shows only when a
        // reader is created for the track.
        const MP4MoviePtr movie = openFile(folder.write("movie.mp4", file.bytes()));
        MP4TrackReaderPtr reader;
        ASSERT_EQ(MP4TrackReader_create(trackOf(*movie, 1), reader), status) << location;
        if (reader) {
            EXPECT_EQ(play(*reader), "17@0 18@10 19@20 20@30 21@40 22@50");
        }

        addODTrack(*movie, 9, "0200", {});
        EXPECT_EQ(toHex(readAll(*readerOf(*movie, 9)).at(0).data), "02 00") << "added without an 'mdat'";
    }
}

} // namespace
