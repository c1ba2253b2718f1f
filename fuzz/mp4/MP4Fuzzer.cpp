// Opens a movie from memory, reads its initial object descriptor and every track, adds a track as the player
// does, and writes its atoms back.

#include "general/mp4/src/MP4MovieRecord.h"

#include <array>
#include <cstdlib>
#include <tuple>

namespace {

// Bounds the work for one input. A track costs up to seven calls of readSome, one at the start and
// one after each of six seeks, so up to 7 * 64 = 448 units.
constexpr uint32_t kMaxTracks = 8;

/// A few bytes can honestly declare billions of samples.
constexpr int kMaxUnits = 64;

// Reads on from where the reader stands, so a call after a seek covers the units at the new
// position. Any status but kOk ends it, the end of the track included.
void readSome(MP4TrackReader& reader)
{
    MP4Handle data;
    MP4AccessUnit unit;
    for (int i = 0; i < kMaxUnits && MP4TrackReader_getNextAccessUnit(reader, &data, unit) == MP4Status::kOk;
         ++i) {
        // Bad input may fail with a status, but a unit that is handed out must be as long as it
        // claims.
        if (unit.size != data.size())
            std::abort();
    }
}

/// Opening whatever file the input names is the library's job, but no business of a fuzzer.
bool staysInsideTheInput(const MP4Media& media)
{
    uint32_t count = 0;
    std::ignore = MP4GetMediaDataRefCount(media, count);
    for (uint32_t index = 1; index <= count; ++index) {
        MP4DataReference reference;
        // In an MP4 file, flags of 1 mark a reference whose media data lies in the same file as
        // the movie. One other or unreadable reference rules out the whole media.
        if (MP4GetMediaDataReference(media, index, reference) != MP4Status::kOk || reference.flags != 1)
            return false;
    }
    return true;
}

void readUserData(MP4Track& track)
{
    MP4UserData* userData = nullptr;
    if (MP4GetTrackUserData(track, userData) != MP4Status::kOk)
        return;
    MP4Handle item;
    uint32_t type = 0;
    // Indices start at 1, so the entry count used as an index asks for the last entry, or for
    // index 0 if there are none.
    std::ignore = MP4GetIndUserDataItem(*userData, item, {}, MP4GetUserDataEntryCount(*userData, {}));
    // The type comes from the first entry, so the lookup by type asks for one that is present.
    if (MP4GetIndUserDataType(*userData, 1, type) == MP4Status::kOk)
        std::ignore = MP4GetIndUserDataTypeItem(*userData, item, type, 1);
}

/// An object descriptor track whose one object holds the stream of track 1.
void addTrack(MP4Movie& movie)
{
    constexpr std::array<uint8_t, 10> kUpdate{0x01, 0x08, 0x11, 0x06, 0x00, 0xDF, 0x0F, 0x02, 0x00, 0x01};
    MP4Track* track = nullptr;
    MP4Media* media = nullptr;
    MP4Handle entry;
    // Each call needs what the one before it made. The chain stops at the first failure, so track
    // and media are set whenever the lines below run.
    if (MP4NewMovieTrackNextID(movie, MP4TrackKind::kOther, track) != MP4Status::kOk
        || MP4NewTrackMedia(*track, media, kMP4ObjectDescriptorHandler, 1000) != MP4Status::kOk
        || MP4NewSampleDescription(*track, entry, 1, {}) != MP4Status::kOk)
        return;
    // The size table has one entry, the length of the whole array, so all 10 bytes go in as a
    // single sample.
    std::ignore = MP4AddMediaSamples(
        *media, kUpdate, {1, std::array{0U, 0U, 0U}, std::array{uint32_t{kUpdate.size()}}, entry});
    std::ignore = MP4AddTrackReference(*track, 1, kMP4ObjectDescriptorReference);
    std::ignore = MP4SetTrackOffset(*track, 1);
    std::ignore = MP4AddTrackToMovieIOD(*track);
}

// Queries the media directly first, then through a track reader. User data comes before the check
// of the data references because it is read from the movie itself.
void exerciseTrack(MP4Track& track)
{
    readUserData(track);
    MP4Media* media = nullptr;
    if (MP4GetTrackMedia(track, media) != MP4Status::kOk || !staysInsideTheInput(*media))
        return;
    uint64_t duration = 0;
    uint64_t time = 0;
    MP4Handle bytes;
    MP4DecoderInformation decoder;
    MP4SampleTimes times;
    // On failure the duration stays 0, and the seeks below then aim at 0, 0 and 1.
    std::ignore = MP4GetMediaDuration(*media, duration);
    std::ignore = MP4GetMediaDecoderInformation(*media, 1, decoder, &bytes);
    std::ignore = MP4TrackTimeToMediaTime(track, duration / 2, time);
    std::ignore = MP4GetMediaSLPacket(*media, duration / 2, 0, bytes, times);

    MP4TrackReaderPtr reader;
    if (MP4TrackReader_create(track, reader) != MP4Status::kOk)
        return;
    std::ignore = MP4TrackReader_getNextPacket(*reader, bytes);
    std::ignore = MP4TrackReader_getDecoderConfig(*reader, bytes);
    readSome(*reader);
    for (const MP4Direction direction : {MP4Direction::kBackward, MP4Direction::kForward}) {
        // The middle, the start and a time past the end: a duration of 100 gives 50, 0 and 101.
        // Starting from a different place each time makes the reader jump both ways.
        for (const uint64_t target : {duration / 2, uint64_t{0}, duration + 1}) {
            int64_t reached = 0;
            std::ignore = MP4TrackReader_locate(*reader, target, direction, reached);
            std::ignore = MP4TrackReader_seek(*reader, target, direction, reached);
            readSome(*reader);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MP4MoviePtr movie;
    if (MP4NewMovieFromHandle(movie, {data, size}) != MP4Status::kOk)
        return 0;
    MP4Handle bytes;
    uint64_t duration = 0;
    std::ignore = MP4GetMovieIOD(*movie, bytes);
    // Done before the loop and the final write, so that both work on the movie as changed.
    addTrack(*movie);
    std::ignore = MP4GetMovieDuration(*movie, duration);
    MP4Track* track = nullptr;
    for (uint32_t index = 1;
         index <= kMaxTracks && MP4GetMovieIndTrack(*movie, index, track) == MP4Status::kOk; ++index)
        exerciseTrack(*track);
    std::ignore = movie->movieAtom().serializeInto(bytes);
    return 0;
}
