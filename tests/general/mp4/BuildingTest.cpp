/*
 * Builds movies through the MP4 calls and checks both the statuses they return and the bytes their
 * records write. The fixture makes a movie with track 5 and an empty media of 1000 ticks a second,
 * and its tests add descriptions, samples, edits or references to that. Setup runs in the order
 * movie, track, media, because each call needs the object made by the one before. Bytes are
 * compared as hexadecimal text, and samples are also read back through a track reader. The user
 * data test works on a movie parsed from memory instead.
 */
#include "general/util/UT_Text.h"
#include "tests/general/mp4/Fixtures.h"

#include <array>

namespace {

using enum MP4Status;
using testing::ElementsAre;
using Edit = EditListAtom::Edit;

/// A new movie with one track, which has a media without samples.
class Building : public testing::Test {
protected:
    Building()
    {
        must(MP4NewMovie(m_movie, 1, {}));
        must(MP4NewMovieTrack(*m_movie, MP4TrackKind::kAudio, 5, m_track));
        must(MP4NewTrackMedia(*m_track, m_media, kMP4AudioHandler, 1000));
    }

    // The settings come out as the bytes of kDecoderConfig and kSLConfig, so tests can compare
    // with those texts. Stream type 5, for example, is written as 0x15: 5 shifted left by two
    // bits, with the reserved lowest bit set.
    MP4Handle description(uint32_t dataReferenceIndex)
    {
        MP4Handle entry;
        must(MP4NewSampleDescription(*m_track, entry, dataReferenceIndex,
                                     {0x40, 5, 0x1800, 2, 128000, 64000}));
        return entry;
    }

    uint64_t mediaTimeAt(uint64_t trackTime)
    {
        uint64_t mediaTime = 0;
        must(MP4TrackTimeToMediaTime(*m_track, trackTime, mediaTime));
        return mediaTime;
    }

    MP4MoviePtr m_movie;
    MP4Track* m_track = nullptr;
    MP4Media* m_media = nullptr;
};

TEST_F(Building, TrackIDsAreUnique)
{
    MP4Track* track = nullptr;
    uint32_t trackID = 0;
    // Zero is no valid track ID, and 5 already belongs to the fixture's track.
    for (const uint32_t taken : {0, 5})
        EXPECT_EQ(MP4NewMovieTrack(*m_movie, MP4TrackKind::kOther, taken, track), kBadParameter);
    must(MP4NewMovieTrack(*m_movie, MP4TrackKind::kOther, 3, track));
    // The new ID follows the highest one in use: with 5 and 3 taken it is 6, not the free 4.
    must(MP4NewMovieTrackNextID(*m_movie, MP4TrackKind::kVisual, track));
    must(MP4GetTrackID(*track, trackID));
    EXPECT_EQ(trackID, 6U);
    // The width is a 16.16 fixed-point number, so 0x1400000 stands for 320.
    EXPECT_EQ(track->trackHeader->qt_trackWidth, 0x1400000U);
    EXPECT_EQ(MP4GetMovieTrackCount(*m_movie), 3U);
    // Indexes count from 1, so with three tracks both 0 and 4 are out of range.
    for (const uint32_t index : {0, 4})
        EXPECT_EQ(MP4GetMovieIndTrack(*m_movie, index, track), kBadParameter);

    // Setting the stored counter back to 1 must not make ID 5 available again, so uniqueness
    // cannot rest on the counter alone.
    m_movie->movieAtom().mvhd->nextTrackID = 1;
    EXPECT_EQ(MP4NewMovieTrack(*m_movie, MP4TrackKind::kOther, 5, track), kBadParameter);
}

TEST_F(Building, ANewMediaHasItsDefaultChildren)
{
    const std::string tables = fullAtom("stsd", words({0})) + fullAtom("stts", words({0}))
                               + fullAtom("stsc", words({0})) + fullAtom("stsz", words({0, 0}))
                               + fullAtom("stco", words({0}));
    const std::string dinf = atom("dinf", fullAtom("dref", words({1}) + atom("url ", words({1}))));
    // The comparison starts at the time scale and leaves out the media header's creation and
    // modification times. 55C4 is the packed form of the language code 'und'.
    EXPECT_THAT(serialised(*m_media),
                testing::EndsWith(
                    normalised(words({1000, 0}) + "55C4 0000"
                               + fullAtom("hdlr", words({0, kMP4AudioHandler, 0, 0, 0}) + "00")
                               + atom("minf", fullAtom("smhd", words({0})) + dinf + atom("stbl", tables)))));

    MP4Language language{};
    must(MP4SetMediaLanguage(*m_media, {'e', 'n', 'g'}));
    must(MP4GetMediaLanguage(*m_media, language));
    // Letters are packed in five bits each, counted from a = 1: e, n, g are 5, 14, 7, and 5 * 1024
    // + 14 * 32 + 7 is 0x15C7.
    EXPECT_EQ(m_media->mediaHeader->packedLanguage, 0x15C7U);
    EXPECT_THAT(language, ElementsAre('e', 'n', 'g'));
}

TEST_F(Building, SampleDescriptionsCarryTheirDescriptor)
{
    // The 03E8 in the entry is the sample rate, which equals the media's time scale of 1000.
    const auto entryWith = [](const std::string& extra) {
        return normalised(atom(
            "mp4a", zeros(6) + "0001" + zeros(8) + "0002 0010 00000000 03E8 0000"
                        + fullAtom("esds", descriptor(3, "0000 00" + kDecoderConfig + kSLConfig + extra))));
    };
    MP4Handle entry = description(1);
    EXPECT_EQ(toHex(entry), entryWith(""));
    must(MP4AddMediaSamples(*m_media, fromHex("AA"), {1, std::array{1U}, std::array{1U}, entry}));
    must(MP4AddMediaIPMPDescriptorPointer(*m_media, 7));
    // The pointer must turn up in the entry that the media stores, so the entry is fetched again
    // rather than reusing the one passed in with the samples.
    must(MP4GetMediaSampleDescription(*m_media, 1, &entry));
    EXPECT_EQ(toHex(entry), entryWith("0A 01 07"));
    EXPECT_EQ(MP4GetMediaSampleDescription(*m_media, 2, &entry), kBadParameter);
}

TEST_F(Building, SamplesComeFromTheirOwnDataReference)
{
    const TempDir folder;
    // Two leading bytes keep the referenced samples away from offset 0, so an ignored offset would
    // show up in the played data.
    const std::string url = "file:" + folder.write("data", fromHex("00 00 E1 E2 E3"));
    const std::array duration{10U};
    uint32_t index = 0;
    must(MP4AddMediaDataReference(*m_media, index, UT_asBytes(url), fromHex("6E00")));
    must(MP4AddMediaSamples(*m_media, fromHex("A1 A2"), {2, duration, std::array{1U}, description(1)}));
    // A single duration serves both samples of the batch, while the sizes 1 and 2 split the bytes
    // into E1 and E2 E3.
    must(MP4AddMediaSampleReference(*m_media, 2, {2, duration, std::array{1U, 2U}, description(index)}));
    must(MP4AddMediaSamples(*m_media, fromHex("A3"), {1, duration, std::array{1U}, description(1)}));

    std::string played;
    for (const Unit& unit : readAll(*readerOf(*m_movie, 5)))
        played += toHex(unit.data) + ",";
    EXPECT_EQ(played, "A1,A2,E1,E2 E3,A3,");

    MP4DataReference reference;
    must(MP4GetMediaDataReference(*m_media, index, reference));
    EXPECT_EQ(reference.type, MP4FourCC("urn "));
    EXPECT_EQ(UT_asText(reference.location), url);
    // At ten ticks a sample, time 39 falls in the fourth sample, which lasts from 30 to 40 and
    // uses the second description. From here on index no longer holds the data reference.
    must(MP4GetMediaSampleDescIndex(*m_media, 39, index));
    EXPECT_EQ(index, 2U);

    // Only offsets into the movie's own data may shift. Samples 2 and 5 go from 1 and 2 to 101 and
    // 102, while sample 4 stays at 3 because it lies in the other file.
    must(m_movie->movieAtom().mdatMoved(100));
    for (const auto& [number, expected] : {std::pair{2, 101U}, {4, 3}, {5, 102}}) {
        uint32_t offset = 0;
        MP4Sample sample;
        must(MP4GetIndMediaSampleReference(*m_media, number, offset, sample));
        EXPECT_EQ(offset, expected);
    }
}

TEST_F(Building, BatchesThatCannotBeStoredAreRefused)
{
    const std::array one{1U};
    // No description is given and the media has none yet that the samples could use.
    EXPECT_EQ(MP4AddMediaSamples(*m_media, fromHex("AA"), {1, one, one}), kInvalidMedia);
    EXPECT_EQ(MP4AddMediaSamples(*m_media, {}, {0, one, one, description(1)}), kBadParameter);
    // The media has only data reference 1, so an entry that names reference 2 cannot be resolved.
    EXPECT_EQ(MP4AddMediaSamples(*m_media, fromHex("AA"), {1, one, one, description(2)}), kBadParameter);
    // Data reference 1 is the movie itself, which this call does not accept as the place of
    // outside samples.
    EXPECT_EQ(MP4AddMediaSampleReference(*m_media, 0, {1, one, one, description(1)}), kBadParameter);

    // The same kind of batch that a new movie takes is refused by the media of a movie opened from
    // bytes.
    const MemoryMovie file({});
    EXPECT_EQ(MP4AddMediaSamples(mediaOf(*file, 1), fromHex("AA"), {1, one, one, description(1)}),
              kBadParameter);
}

TEST_F(Building, EditsPlaceTheMedia)
{
    EXPECT_EQ(MP4InsertMediaIntoTrack(*m_track, 0, 0, 0, 1), kBadParameter);
    EXPECT_EQ(MP4InsertMediaIntoTrack(*m_track, 0, 0, 9, 2), kBadParameter);
    // Media that starts at 0 in both track and media time and plays at rate 1 needs no edit list,
    // so none is made.
    must(MP4InsertMediaIntoTrack(*m_track, 0, 0, 1200, 1));
    EXPECT_FALSE(m_track->edits);
    // The conversion counts whole seconds of the movie's time scale before it scales to the media:
    // 1799 gives 2000, not 2998.
    EXPECT_EQ(mediaTimeAt(1799), 2000U);

    must(MP4InsertMediaIntoTrack(*m_track, 500, 0, 1200, 1));
    must(MP4SetTrackOffset(*m_track, 600));
    // A start of -1 appends the edit after the last one, whereas the start of 7 below falls inside
    // the existing edits and is not supported.
    must(MP4InsertMediaIntoTrack(*m_track, -1, 7, 100, 0));
    EXPECT_EQ(MP4InsertMediaIntoTrack(*m_track, 7, 0, 100, 1), kNotImplemented);
    EXPECT_THAT(m_track->editList()->edits(),
                ElementsAre(Edit{600, -1, 1}, Edit{1200, 0, 1}, Edit{100, 7, 0}));
    EXPECT_EQ(MP4GetTrackOffset(*m_track), 600U);
    // The empty edit still covers its end at 600. Time 1500 is 900 into the second edit, one whole
    // second, hence 1000. Time 1850 is in the edit of rate 0, which holds media time 7, and 2000
    // is past the end at 1900.
    for (const auto& [trackTime, mediaTime] :
         {std::pair{600, kMP4NoTime}, {1500, 1000}, {1850, 7}, {2000, kMP4NoTime}})
        EXPECT_EQ(mediaTimeAt(trackTime), mediaTime);

    Edit edit;
    uint64_t time = 0;
    must(m_track->editList()->getIndEdit(3, edit, time));
    // The third edit starts after the two before it, at 600 + 1200.
    EXPECT_EQ(time, 1800U);
    must(MP4GetMovieDuration(*m_movie, time));
    EXPECT_EQ(time, 1900U);
}

TEST_F(Building, ReferencesKeepTheirPlaces)
{
    MP4Track* other = nullptr;
    MP4Track* found = nullptr;
    uint32_t index = 0;
    must(MP4NewMovieTrack(*m_movie, MP4TrackKind::kOther, 8, other));
    // A repeated track keeps its first place, so adding 8 again gives 1 and the list does not
    // grow. Track 5 refers to itself here.
    for (const auto& [trackID, place] : {std::pair{8, 1U}, {5, 2}, {8, 1}}) {
        must(MP4AddTrackReference(*m_track, trackID, kMP4DependenceReference, &index));
        EXPECT_EQ(index, place);
        must(MP4GetTrackReferencedTrack(*m_track, kMP4DependenceReference, index, found));
        EXPECT_EQ(found, &trackOf(*m_movie, trackID));
    }
    // The reference of the track to itself is stored as 0, yet the lookup above still resolves it
    // to track 5.
    EXPECT_EQ(serialised(*m_track->references), normalised(atom("tref", atom("dpnd", words({8, 0})))));
    EXPECT_EQ(MP4GetTrackReferencedTrack(*m_track, kMP4DependenceReference, 3, found), kBadParameter);

    // A 'chap' child read from a file cannot be used through the reference calls, even though it
    // names an existing track.
    const MemoryMovie file({.trackExtras = atom("tref", atom("chap", words({1})))});
    EXPECT_EQ(MP4GetTrackReferenceCount(trackOf(*file, 1), MP4FourCC("chap"), index), kInvalidMedia);
    EXPECT_EQ(MP4AddTrackReference(trackOf(*file, 1), 2, MP4FourCC("chap")), kInvalidMedia);
}

TEST(UserData, IsFoundByTypeAndByExtendedType)
{
    const MP4UUID uuid{0xF7, 0x8C};
    const MemoryMovie movie(
        {.trackExtras = atom("udta", fullAtom("cprt", "15C7") + atom("uuid", toHex(uuid) + "01"))});
    MP4UserData* items = nullptr;
    MP4Handle data;
    uint32_t value = 0;
    must(MP4GetTrackUserData(trackOf(*movie, 1), items));
    // These two bytes are too short to hold an extended type, so they count as a 'uuid' entry but
    // match no UUID.
    must(MP4AddUserData(*items, fromHex("AA BB"), kUUIDAtomType));
    must(MP4AddUserData(*items, fromHex(toHex(uuid) + "02"), kUUIDAtomType, &value));
    // The value is the place among all 'uuid' entries: the one from the file, the short one, then
    // this one.
    EXPECT_EQ(value, 3U);
    EXPECT_EQ(MP4GetUserDataTypeCount(*items), 2U);
    must(MP4GetIndUserDataType(*items, 2, value));
    EXPECT_EQ(value, kUUIDAtomType);

    // Lookup by UUID skips the short entry and returns the payload without its 16 bytes of
    // extended type, so item 2 is just 02.
    EXPECT_EQ(MP4GetUserDataEntryCount(*items, uuid), 2U);
    must(MP4GetIndUserDataItem(*items, data, uuid, 2));
    EXPECT_EQ(toHex(data), "02");
    must(MP4GetIndUserDataTypeItem(*items, data, kUUIDAtomType, 2));
    EXPECT_EQ(toHex(data), "AA BB");
    for (const uint32_t index : {0, 3})
        EXPECT_EQ(MP4GetIndUserDataItem(*items, data, uuid, index), kBadParameter);
    // The 'cprt' atom is counted among the types, but its content is not handed out as raw data.
    EXPECT_EQ(MP4GetIndUserDataTypeItem(*items, data, MP4FourCC("cprt"), 1), kInvalidMedia);
}

} // namespace
