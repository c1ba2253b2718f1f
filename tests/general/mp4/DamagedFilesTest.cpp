/*
 * Feeds damaged or hostile files to the parser and the track reader, and checks that they end with
 * a definite status and without large allocations. Most tests vary one piece of SmallFile and run
 * the result through openAndPlay, which opens the movie, asks for its initial object descriptor,
 * and reads track 1 until a call stops it. A sound file therefore ends with kEndOfFile, and
 * anything else names the step that failed. Other tests call single lookups directly, or check how
 * work and output grow with the number of references.
 */
#include "tests/general/mp4/Fixtures.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"

#include <tuple>

namespace {

using enum MP4Status;

/// Plays the first track as a player would, and gives the first status that is not kOk.
MP4Status openAndPlay(MP4Bytes bytes)
{
    MP4MoviePtr movie;
    MP4Track* track = nullptr;
    MP4TrackReaderPtr reader;
    Unit unit;
    int64_t time = 0;
    MP4_TRY(MP4NewMovieFromHandle(movie, bytes));
    MP4_TRY(MP4GetMovieIOD(*movie, unit.data));
    MP4_TRY(MP4GetMovieIndTrack(*movie, 1, track));
    MP4_TRY(MP4TrackReader_create(*track, reader));
    MP4_TRY(MP4TrackReader_seek(*reader, 0, MP4Direction::kBackward, time));
    // The loop has no exit of its own: MP4_TRY returns the first status other than kOk, which for
    // a sound track is kEndOfFile.
    while (true)
        MP4_TRY(MP4TrackReader_getNextAccessUnit(*reader, &unit.data, unit));
}

// Gives 'udta' atoms inside one another, the innermost empty. Placed in a track they start below
// 'moov' and 'trak', so nested(30) reaches level 32 and nested(31) level 33.
std::string nested(int depth)
{
    return depth == 0 ? "" : atom("udta", nested(depth - 1));
}

std::string repeated(const std::string& text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

// Writes an initial object descriptor whose ES references, of six bytes apiece, all name track 1.
std::string iodsNamingTrackOne(int times)
{
    return fullAtom("iods", descriptor(0x10, "004F FFFFFFFFFF" + repeated("0E0400000001", times)));
}

TEST(DamagedFiles, GiveTheirStatusWithoutLargeAllocations)
{
    constexpr uint32_t kHuge = 0xFFFFFFFF;
    const SmallFile sound;
    const std::string edits = fullAtom("elst", words({1, 5, 0, 1}));
    // Several counts are chosen so that their byte size wraps to 0 in 32 bits: 0x20000000 entries
    // of 8 bytes, or 0x40000000 of 4, are both 2^32. The offset near 2^64 is 2^64 - 16, so a
    // sample of 32 bytes there would seem to end at 16. With two samples in a chunk, six samples
    // need three chunks where 'stco' holds one.
    const std::vector<std::tuple<const char*, SmallFile, MP4Status>> cases{
        {"sound", {}, kEndOfFile},
        {"size 0", {.mediaData = words({0, MP4FourCC("mdat")})}, kQuickTimeAtomsNotSupported},
        {"size 7", {.mediaData = words({7, MP4FourCC("mdat")})}, kBadData},
        {"size beyond the file", {.mediaData = words({9999, MP4FourCC("mdat")})}, kBadData},
        {"size of 4 GiB", {.mediaData = words({1, MP4FourCC("mdat"), 1, 0})}, kLargeAtomsNotSupported},
        {"large size beyond the file", {.mediaData = words({1, MP4FourCC("free"), 0, kHuge})}, kIoError},
        {"second moov", {.mediaData = atom("moov")}, kBadData},
        {"second table", {.tableExtras = fullAtom("co64", words({0}))}, kBadData},
        {"second elst", {.trackExtras = atom("edts", edits + edits)}, kInvalidMedia},
        {"child overruns", {.trackExtras = words({12, MP4FourCC("tref")}) + atom("sync")}, kBadData},
        {"32 levels", {.trackExtras = nested(30)}, kEndOfFile},
        {"33 levels", {.trackExtras = nested(31)}, kBadData},
        {"iods holds an OD", {.iods = fullAtom("iods", "0102 005F")}, kInvalidMedia},
        {"iods names no track",
         {.iods = fullAtom("iods", "100D 004F FFFFFFFFFF 0E04 00000007")},
         kBadParameter},
        {"esds holds another kind", {.esDescriptor = kDecoderConfig}, kInvalidMedia},
        {"entry without esds", {.trackExtras = atom("mp4s", zeros(8) + atom("pasp"))}, kInvalidMedia},
        {"alias", {.dataEntry = fullAtom("alis")}, kInvalidMedia},
        {"urn without end", {.dataEntry = fullAtom("urn ", "616263")}, kBadData},
        {"short url", {.dataEntry = atom("url ")}, kBadData},
        {"short stdp", {.trackExtras = atom("stdp")}, kBadData},
        {"short hdlr", {.trackExtras = fullAtom("hdlr", zeros(18))}, kBadData},
        {"stss count", {.tableExtras = fullAtom("stss", words({kHuge}))}, kIoError},
        {"stsh count", {.tableExtras = fullAtom("stsh", words({0x20000000}))}, kIoError},
        {"co64 count", {.stco = fullAtom("co64", words({0x80000000}))}, kIoError},
        {"stsz count", {.stsz = fullAtom("stsz", words({0, 0x40000000}))}, kIoError},
        // As ffmpeg does, these play: the edits that the list holds, the chunks and the sizes that the
        // tables hold of a few more that they claim, and a movie that counts in seconds.
        {"elst count", {.trackExtras = atom("edts", fullAtom("elst", words({kHuge})))}, kEndOfFile},
        {"stco count a little over",
         {.stco = fullAtom("stco", words({3, 8})), .tableExtras = atom("free", zeros(16))},
         kEndOfFile},
        {"stsz count a little over", {.stsz = fullAtom("stsz", words({0, 8, 1, 1, 1, 1, 1, 1}))}, kEndOfFile},
        {"sample size", {.stsz = fullAtom("stsz", words({kHuge, 6}))}, kIoError},
        {"offset near 2^64",
         {.stsz = fullAtom("stsz", words({32, 6})), .stco = fullAtom("co64", words({1, kHuge, kHuge - 15}))},
         kIoError},
        {"too few chunks", {.stsc = fullAtom("stsc", words({1, 1, 2, 1}))}, kBadParameter},
        {"empty chunks", {.stsc = fullAtom("stsc", words({1, 1, 0, 1}))}, kInvalidMedia},
        {"no stco", {.stco = ""}, kInvalidMedia},
        {"time scale 0", {.movieTimeScale = 0, .trackExtras = atom("edts", edits)}, kEndOfFile},
        {"only empty edits",
         {.trackExtras = atom("edts", fullAtom("elst", words({1, 5, kHuge, 1})))},
         kInvalidMedia},
    };
    for (const auto& [what, file, status] : cases) {
        const Bytes bytes = file.bytes();
        // Counting starts after the file's bytes are built, so only what opening and playing
        // allocate is held to the limit of 1 MiB.
        const AllocationCounter allocations;
        EXPECT_EQ(openAndPlay(bytes), status) << what;
        EXPECT_LT(allocations.bytes(), 1U << 20) << what;
    }
    // The media data on its own is a well-formed atom, but there is no 'moov' to open.
    EXPECT_EQ(openAndPlay(fromHex(sound.mediaData)), kBadData) << "no moov";
}

TEST(DamagedFiles, AWrappingSampleOffsetIsNotFollowed)
{
    // The chunk starts at 2^64 - 1 and the samples are one byte long, so sample 3 would wrap round
    // to offset 1, which lies inside the file. A check made only after the addition would accept
    // it.
    const MemoryMovie movie({.stco = fullAtom("co64", words({1, 0xFFFFFFFF, 0xFFFFFFFF}))});
    MP4Handle data;
    MP4Sample sample;
    EXPECT_EQ(MP4GetIndMediaSample(mediaOf(*movie, 1), 3, &data, sample), kIoError);
}

TEST(DamagedFiles, ReferencesCannotMultiplyALargeDescriptor)
{
    // Were all 5000 references resolved, the 30000 zero bytes would be copied for each of them,
    // about 150 MB from a small file.
    const SmallFile file{
        .iods = iodsNamingTrackOne(5000),
        .esDescriptor =
            descriptor(3, "0000 00" + kDecoderConfig + kSLConfig + descriptor(0x60, zeros(30000))),
    };
    EXPECT_EQ(openAndPlay(file.bytes()), kBadData);
}

// Searching the tracks, or the children of a 'tref', anew for every reference would take minutes.
TEST(DamagedFiles, ManyReferencesAmongManyTracksAreResolved)
{
    constexpr int kReferences = 100000;
    const std::string otherTrack = atom("trak", atom("tkhd", words({0, 0, 0, 2}) + zeros(68)));
    // The other tracks are put in through iods because that piece comes before track 1 in the
    // 'moov', so a plain search for track 1 would pass all 10000 of them.
    const MemoryMovie movie({.iods = iodsNamingTrackOne(kReferences) + repeated(otherTrack, 10000),
                             .trackExtras = atom("tref", repeated(normalised(atom("chap")), 100000))});
    MP4Handle iod;
    ASSERT_EQ(MP4GetMovieIOD(*movie, iod), kOk);
    // The header and the profiles, then ES descriptors with a clock stream and an explicit SL configuration.
    EXPECT_EQ(iod.size(), 5U + 7 + kReferences * (7 + 15 + 18));
}

TEST(DamagedFiles, TheSearchForATrackEndsAtTheFirstWithItsIDOrWithoutAHeader)
{
    const auto track = [](uint32_t id, uint32_t flags) {
        return atom("trak", atom("tkhd", words({flags, 0, 0, id}) + zeros(68)));
    };
    // The order of the tracks decides the outcome: track 2 enabled, track 2 disabled, one without
    // a header, and last the file's own track 1. The search for 1 stops at the one without a
    // header and never reaches its target.
    const MemoryMovie movie({.iods = track(2, 1) + track(2, 0) + atom("trak")});
    MP4Track* found = nullptr;
    bool enabled = false;
    must(MP4GetMovieTrack(*movie, 2, found));
    EXPECT_EQ(MP4GetMovieTrack(*movie, 1, found), kInvalidMedia);
    ASSERT_NE(found, nullptr) << "a failure leaves the result alone";
    must(MP4GetTrackEnabled(*found, enabled));
    EXPECT_TRUE(enabled);
}

TEST(DamagedFiles, EveryCutAndEveryChangedByteIsSurvived)
{
    // Composition offsets, sync samples and an empty edit are added so that their parsing is
    // exposed to the changes as well.
    SmallFile file{.tableExtras = fullAtom("ctts", words({1, 6, 5})) + fullAtom("stss", words({2, 1, 4}))};
    file.setEdits({{5, -1}, {60, 0}});
    const Bytes sound = file.bytes();
    ASSERT_EQ(openAndPlay(sound), kEndOfFile);
    for (size_t place = 0; place < sound.size(); ++place) {
        // The 'moov' is the last atom, so any cut removes part of it and no shortened file may
        // play.
        EXPECT_LT(static_cast<int>(openAndPlay(std::span(sound).first(place))), 0) << place;
        for (const uint8_t value : {0x00, 0x01, 0xFF}) {
            Bytes changed = sound;
            changed[place] = value;
            const AllocationCounter allocations;
            // The status is not checked, since some changes, such as those to sample data, leave a
            // file that plays. What counts is that the call returns and allocates little.
            std::ignore = openAndPlay(changed);
            EXPECT_LT(allocations.bytes(), 1U << 20) << place;
        }
    }
}

TEST(DamagedFiles, FailuresAreLoggedButTheEndOfATrackIsNot)
{
    const LogCapture log;
    EXPECT_EQ(openAndPlay(SmallFile().bytes()), kEndOfFile);
    // The empty log has to be checked before the second call, which writes to the same capture.
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(openAndPlay(fromHex(words({0}))), kQuickTimeAtomsNotSupported);
    EXPECT_TRUE(log.contains("mp4err] MP4 failure: err=-500")) << log.text();
}

} // namespace
