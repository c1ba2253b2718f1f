/*
 * Opens, creates and disposes of movies, and answers questions about a movie as a whole, such as
 * its tracks, durations and object descriptor. The three ways to open one differ in the source
 * they set up and meet in MP4ReadMovie(), which hands the movie over only after a complete read.
 * Most other functions forward to the movie atom or combine the track and media functions. Track
 * indexes run from 1 to MP4GetMovieTrackCount(). Durations are in movie ticks, except that
 * MP4GetMovieMediaEnd() gives seconds.
 */
#include "general/mp4/MP4Movies.h"

#include "general/mp4/src/MP4MovieRecord.h"
#include "general/mp4/w32/W32FileMappingObject.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

MP4Status MP4ReadMovie(MP4MoviePtr& movie, std::unique_ptr<FileMappingObject> mapping,
                       std::unique_ptr<MP4InputStream> stream, MP4OpenMode mode)
{
    // Has to be set before read(), which does the parsing.
    stream->debug = mode == MP4OpenMode::kDump;
    auto record = std::make_unique<MP4MovieRecord>();
    MP4_TRY(record->read(std::move(mapping), std::move(stream)));
    // Reached only after a good read. On failure the caller's movie stays as it was, and the
    // half-read record is destroyed with its mapping and stream.
    movie.reset(record.release());
    return MP4Status::kOk;
}

// A movie may lack this descriptor, in which case the functions that go through here fail with
// kInvalidMedia. The pointer stays owned by the movie.
MP4Status getIOD(const MP4Movie& movie, MP4InitialObjectDescriptor*& iod)
{
    iod = movie.movieAtom().initialObjectDescriptor();
    return iod ? MP4Status::kOk : MP4_FAIL(kInvalidMedia);
}

} // namespace

MP4Status MP4OpenMovieFile(MP4MoviePtr& movie, std::string_view name, MP4OpenMode mode)
{
    return MP4_guarded([&] {
        std::unique_ptr<FileMappingObject> mapping;
        MP4_TRY(W32FileMappingObject_createFromURL(name, mapping));
        // The stream is given the mapping object, not the pointer that owns it, so moving that
        // pointer into the record leaves the stream intact. The record then keeps both for later
        // sample reads.
        auto stream = std::make_unique<MP4FileMappingInputStream>(*mapping);
        return MP4ReadMovie(movie, std::move(mapping), std::move(stream), mode);
    });
}

MP4Status MP4OpenMovieWithCallbacks(MP4MoviePtr& movie, MP4ReadCallback read, uint32_t size, MP4OpenMode mode)
{
    if (!read)
        return MP4_FAIL(kBadParameter);
    return MP4_guarded([&] {
        auto mapping = std::make_unique<CallbackFileMappingObject>(size);
        auto stream = std::make_unique<MP4CallbackInputStream>(*mapping, std::move(read));
        return MP4ReadMovie(movie, std::move(mapping), std::move(stream), mode);
    });
}

// No mapping goes with the bytes, so MP4MovieFileIsCutShort() is false for such a movie. Sizes
// must fit in 32 bits: 4294967295 bytes are accepted, one more gives kIoError.
MP4Status MP4NewMovieFromHandle(MP4MoviePtr& movie, MP4Bytes bytes, MP4OpenMode mode)
{
    if (bytes.size() > UINT32_MAX)
        return MP4_FAIL(kIoError);
    return MP4_guarded(
        [&] { return MP4ReadMovie(movie, nullptr, std::make_unique<MP4MemoryInputStream>(bytes), mode); });
}

MP4Status MP4NewMovie(MP4MoviePtr& movie, uint32_t initialObjectDescriptorID, const MP4ProfileLevels& levels)
{
    return MP4_guarded([&] {
        auto record = std::make_unique<MP4MovieRecord>();
        MP4_TRY(record->buildNew(initialObjectDescriptorID, levels));
        movie.reset(record.release());
        return MP4Status::kOk;
    });
}

void MP4DisposeMovie(MP4Movie* movie)
{
    std::default_delete<MP4Movie>()(movie);
}

uint32_t MP4GetMovieTrackCount(const MP4Movie& movie)
{
    return movie.movieAtom().getTrackCount();
}

MP4Status MP4GetMovieIndTrack(MP4Movie& movie, uint32_t index, MP4Track*& track)
{
    return movie.movieAtom().getIndTrack(index, track);
}

MP4Status MP4GetMovieTrack(MP4Movie& movie, uint32_t trackID, MP4Track*& track)
{
    // findTrack() can succeed without a match, so the null check below is what turns an unknown ID
    // into an error. The caller's `track` is set only when there is one.
    MP4Track* found = nullptr;
    MP4_TRY(movie.movieAtom().findTrack(trackID, found));
    if (!found)
        return MP4_FAIL(kBadParameter);
    track = found;
    return MP4Status::kOk;
}

MP4Status MP4GetMovieTimeScale(const MP4Movie& movie, uint32_t& timeScale)
{
    return movie.movieAtom().getTimeScale(timeScale);
}

// Takes the latest end among the tracks, in seconds and without regard to edits. Media of 240000
// ticks at 48000 and of 90000 ticks at 30000 last 5 and 3 seconds, so the result is 5. A track
// that cannot be measured is passed over, and 0 is returned if none can.
double MP4GetMovieMediaEnd(MP4Movie& movie)
{
    double end = 0.0;
    for (uint32_t index = 1; index <= MP4GetMovieTrackCount(movie); ++index) {
        MP4Track* track = nullptr;
        MP4Media* media = nullptr;
        uint32_t scale = 0;
        uint64_t duration = 0;
        if (MP4GetMovieIndTrack(movie, index, track) == MP4Status::kOk
            && MP4GetTrackMedia(*track, media) == MP4Status::kOk
            && MP4GetMediaTimeScale(*media, scale) == MP4Status::kOk && scale != 0
            && MP4GetMediaDurationInFile(*media, duration) == MP4Status::kOk)
            end = std::max(end, static_cast<double>(duration) / scale);
    }
    return end;
}

// True only for a header that is present and has a time scale of 0; a movie without a header gives
// false.
bool MP4MovieCountsNoTicks(const MP4Movie& movie)
{
    const MovieHeaderAtom* header = movie.movieAtom().mvhd;
    return header && header->timeScale == 0;
}

bool MP4MovieFileIsCutShort(const MP4Movie& movie)
{
    return movie.isCutShort();
}

MP4Status MP4SetMovieTimeScale(MP4Movie& movie, uint32_t timeScale)
{
    return timeScale == 0 ? MP4Status::kBadParameter : movie.movieAtom().setTimeScale(timeScale);
}

MP4Status MP4GetMovieDuration(MP4Movie& movie, uint64_t& duration)
{
    // The duration is calculated anew before it is read from the header, so asking for it can
    // change the movie.
    MP4_TRY(movie.movieAtom().calculateDuration());
    duration = movie.movieAtom().mvhd->duration;
    return MP4Status::kOk;
}

// Lowers the movie's duration to the latest point that the cut-short tracks still reach. At 600
// ticks a second, a movie of 6000 ticks with two such tracks, reaching 4 and 6 seconds, gets 3600.
// Whole tracks and tracks that cannot be measured have no say in this.
MP4Status MP4GetMovieDurationInFile(MP4Movie& movie, uint64_t& duration)
{
    MP4_TRY(MP4GetMovieDuration(movie, duration));
    uint32_t movieScale = 0;
    MP4_TRY(MP4GetMovieTimeScale(movie, movieScale));
    std::optional<double> dataEnd; // in seconds, of the tracks that are cut short
    for (uint32_t index = 1; index <= MP4GetMovieTrackCount(movie); ++index) {
        MP4Track* track = nullptr;
        MP4Media* media = nullptr;
        uint32_t mediaScale = 0;
        uint64_t whole = 0;
        uint64_t there = 0;
        MP4_TRY(MP4GetMovieIndTrack(movie, index, track));
        if (MP4GetTrackMedia(*track, media) != MP4Status::kOk
            || MP4GetMediaTimeScale(*media, mediaScale) != MP4Status::kOk || mediaScale == 0
            || MP4GetMediaDuration(*media, whole) != MP4Status::kOk
            || MP4GetMediaDurationInFile(*media, there) != MP4Status::kOk || there >= whole)
            continue;
        dataEnd = std::max(dataEnd.value_or(0.0), static_cast<double>(there) / mediaScale);
    }
    // The optional tells "no track is cut short" from "cut short at 0 seconds", which does bring
    // the duration down to 0. The minimum keeps a track that runs past the movie's duration from
    // raising it.
    if (dataEnd)
        duration = std::min(duration, static_cast<uint64_t>(*dataEnd * movieScale));
    if (MP4MovieCountsNoTicks(movie)) // Its duration is in ticks of an unknown length: its tracks tell.
        duration = static_cast<uint64_t>(std::ceil(MP4GetMovieMediaEnd(movie) * movieScale));
    return MP4Status::kOk;
}

MP4Status MP4UpdateMovieDuration(MP4Movie& movie)
{
    MP4InitialObjectDescriptor* iod = nullptr;
    MP4_TRY(getIOD(movie, iod));
    return movie.movieAtom().calculateDuration();
}

// Creates the user data atom if the movie has none, so merely asking for it can add one.
MP4Status MP4GetMovieUserData(MP4Movie& movie, MP4UserData*& userData)
{
    return MP4_guarded([&] {
        userData = &movie.movieAtom().ensure(movie.movieAtom().udta);
        return MP4Status::kOk;
    });
}

MP4Status MP4NewMovieTrack(MP4Movie& movie, MP4TrackKind kind, uint32_t trackID, MP4Track*& track)
{
    return MP4_guarded([&] { return movie.movieAtom().newTrackWithID(kind, trackID, track); });
}

// Leaves the choice of ID to the movie atom, where MP4NewMovieTrack() takes it from the caller.
MP4Status MP4NewMovieTrackNextID(MP4Movie& movie, MP4TrackKind kind, MP4Track*& track)
{
    return MP4_guarded([&] { return movie.movieAtom().newTrack(kind, track); });
}

MP4Status MP4GetMovieProfileAndLevels(const MP4Movie& movie, MP4ProfileLevels& levels)
{
    MP4InitialObjectDescriptor* iod = nullptr;
    MP4_TRY(getIOD(movie, iod));
    levels = iod->profileLevels;
    return MP4Status::kOk;
}

MP4Status MP4GetMovieInlineProfileFlag(const MP4Movie& movie, bool& flag)
{
    MP4InitialObjectDescriptor* iod = nullptr;
    MP4_TRY(getIOD(movie, iod));
    flag = iod->inlineProfileFlag;
    return MP4Status::kOk;
}

MP4Status MP4SetMovieInlineProfileFlag(MP4Movie& movie, bool flag)
{
    MP4InitialObjectDescriptor* iod = nullptr;
    MP4_TRY(getIOD(movie, iod));
    iod->inlineProfileFlag = flag;
    return MP4Status::kOk;
}

// Empties the descriptor but keeps it in the movie, so MP4AddTrackIDToMovieIOD() still works
// afterwards.
MP4Status MP4ClearMovieIOD(MP4Movie& movie)
{
    MP4InitialObjectDescriptor* iod = nullptr;
    MP4_TRY(getIOD(movie, iod));
    iod->removeAllDescriptors();
    return MP4Status::kOk;
}

// The descriptor refers to the track by ID alone, so the track must have its header by now.
MP4Status MP4AddTrackIDToMovieIOD(MP4Movie& movie, const MP4Track& track)
{
    MP4InitialObjectDescriptor* iod = nullptr;
    uint32_t trackID = 0;
    MP4_TRY(getIOD(movie, iod));
    MP4_TRY(MP4GetTrackID(track, trackID));
    return MP4_guarded([&] {
        iod->addDescriptor(std::make_unique<MP4ES_ID_IncDescriptor>(trackID));
        return MP4Status::kOk;
    });
}
