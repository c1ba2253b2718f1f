/*
 * Reads and changes single tracks: their ID, media, durations, edits and references to other
 * tracks. Track times count in movie ticks and media times in media ticks, so converting between
 * them takes the scales of both the movie and the media. Edits live in an edit list that is
 * created when an edit or offset first needs one. References are kept as track IDs and are
 * resolved through the movie that the track belongs to.
 */
#include "general/mp4/MP4Movies.h"

#include "general/mp4/src/MP4MovieRecord.h"

namespace {

/// A track reference entry that stands for the track itself.
constexpr uint32_t kOwnTrack = 0;

} // namespace

MP4Status MP4GetTrackID(const MP4Track& track, uint32_t& trackID)
{
    if (!track.trackHeader)
        return MP4_FAIL(kInvalidMedia);
    trackID = track.trackHeader->trackID;
    return MP4Status::kOk;
}

MP4Status MP4GetTrackEnabled(const MP4Track& track, bool& enabled)
{
    return track.getEnabled(enabled);
}

MP4Status MP4SetTrackEnabled(MP4Track& track, bool enabled)
{
    return track.setEnabled(enabled);
}

MP4Movie& MP4GetTrackMovie(MP4Track& track)
{
    return *track.movie;
}

MP4Status MP4GetTrackMedia(MP4Track& track, MP4Media*& media)
{
    if (!track.media)
        return MP4_FAIL(kInvalidMedia);
    media = track.media;
    return MP4Status::kOk;
}

// Creates the track's user data atom if there is none yet.
MP4Status MP4GetTrackUserData(MP4Track& track, MP4UserData*& userData)
{
    return MP4_guarded([&] {
        userData = &track.ensure(track.userData);
        return MP4Status::kOk;
    });
}

// The order matters: the media's duration is brought up to date first, the track's is calculated
// after it, and only then is the header read. A track without media fails.
MP4Status MP4GetTrackDuration(MP4Track& track, uint64_t& duration)
{
    uint32_t movieTimeScale = 0;
    MP4Media* media = nullptr;
    MP4_TRY(MP4GetMovieTimeScale(*track.movie, movieTimeScale));
    MP4_TRY(MP4GetTrackMedia(track, media));
    MP4_TRY(media->updateDuration());
    MP4_TRY(track.calculateDuration(movieTimeScale));
    duration = track.trackHeader->duration;
    return MP4Status::kOk;
}

MP4Status MP4AddTrackToMovieIOD(MP4Track& track)
{
    return MP4AddTrackIDToMovieIOD(*track.movie, track);
}

MP4Status MP4NewTrackMedia(MP4Track& track, MP4Media*& media, uint32_t handlerType, uint32_t timeScale,
                           std::optional<MP4Bytes> dataURL)
{
    return MP4_guarded([&] {
        // Without a URL the data entry is a self-contained one, so the media's samples go into the
        // movie's own media data.
        MP4_TRY(track.newMedia(handlerType, timeScale, track.movie->createDataEntry(dataURL)));
        return MP4GetTrackMedia(track, media);
    });
}

MP4Status MP4InsertMediaIntoTrack(MP4Track& track, int32_t trackStartTime, int32_t mediaStartTime,
                                  uint64_t segmentDuration, int32_t mediaRate)
{
    // In an edit list, rate 1 plays the media and rate 0 holds one moment of it for the length of
    // the segment. Other rates are refused.
    if (mediaRate != 0 && mediaRate != 1)
        return MP4_FAIL(kBadParameter);
    // That is how a track plays without any edit.
    if (trackStartTime == 0 && mediaStartTime == 0 && mediaRate == 1)
        return segmentDuration != 0 ? MP4Status::kOk : MP4_FAIL(kBadParameter);
    return MP4_guarded([&] {
        return track.ensureEditList().insertSegment(trackStartTime, mediaStartTime, segmentDuration,
                                                    mediaRate);
    });
}

// A track without an edit list starts with the movie, hence 0.
uint32_t MP4GetTrackOffset(const MP4Track& track)
{
    return track.editList() ? track.editList()->getInitialEmptyDuration() : 0;
}

MP4Status MP4SetTrackOffset(MP4Track& track, uint32_t offset)
{
    uint64_t duration = 0;
    // This also refreshes the stored durations, so the edit list is set up with the track's
    // current length and not an outdated one.
    MP4_TRY(MP4GetTrackDuration(track, duration));
    return MP4_guarded([&] {
        track.ensureEditList().setTrackOffset(offset, duration);
        return MP4Status::kOk;
    });
}

MP4Status MP4TrackTimeToMediaTime(MP4Track& track, uint64_t trackTime, uint64_t& mediaTime)
{
    uint32_t movieTimeScale = 0;
    uint32_t mediaTimeScale = 0;
    MP4Media* media = nullptr;
    MP4_TRY(MP4GetMovieTimeScale(*track.movie, movieTimeScale));
    MP4_TRY(MP4GetTrackMedia(track, media));
    MP4_TRY(MP4GetMediaTimeScale(*media, mediaTimeScale));
    // The movie's scale is a divisor below, so a movie whose scale is 0 is refused before any
    // conversion.
    if (movieTimeScale == 0)
        return MP4_FAIL(kInvalidMedia);
    if (const EditListAtom* const editList = track.editList()) {
        // mapTrackTime() reports the rate as well, but callers of this function get only the media
        // time.
        uint32_t mediaRate = 0;
        return editList->mapTrackTime(trackTime, movieTimeScale, mediaTimeScale, mediaTime, mediaRate);
    }
    mediaTime = trackTime / movieTimeScale * mediaTimeScale;
    return MP4Status::kOk;
}

MP4Status MP4AddTrackReference(MP4Track& track, uint32_t referencedTrackID, uint32_t referenceType,
                               uint32_t* index)
{
    uint32_t ownID = 0;
    MP4_TRY(MP4GetTrackID(track, ownID));
    // A track that refers to itself is stored as 0: for track 5, a reference to 5 becomes 0 and
    // one to 7 stays 7. MP4GetTrackReferencedTrack() turns the 0 back into the track.
    const uint32_t entry = referencedTrackID == ownID ? kOwnTrack : referencedTrackID;
    // addReference() needs somewhere to write the index, even if the caller did not ask for it.
    uint32_t unwanted = 0;
    return MP4_guarded([&] {
        return track.ensure(track.references).addReference(referenceType, entry, index ? *index : unwanted);
    });
}

MP4Status MP4AddTrackReferenceToTrack(MP4Track& track, const MP4Track& referencedTrack,
                                      uint32_t referenceType, uint32_t* index)
{
    uint32_t referencedTrackID = 0;
    MP4_TRY(MP4GetTrackID(referencedTrack, referencedTrackID));
    // An ID of 0 would be stored as kOwnTrack and later be read as the referring track itself, so
    // it must not get through.
    if (referencedTrackID == 0)
        return MP4_FAIL(kInvalidMedia);
    return MP4AddTrackReference(track, referencedTrackID, referenceType, index);
}

// Having no reference of this type is not an error: the result is kOk with an empty optional, and
// callers decide what that means.
MP4Status MP4GetTrackReference(const MP4Track& track, uint32_t referenceType,
                               std::optional<MP4Words>& trackIDs)
{
    TrackReferenceTypeAtom* reference = nullptr;
    if (track.references)
        MP4_TRY(track.references->findReference(referenceType, reference));
    trackIDs = reference ? std::optional(reference->trackIDs()) : std::nullopt;
    return MP4Status::kOk;
}

MP4Status MP4GetTrackReferenceCount(const MP4Track& track, uint32_t referenceType, uint32_t& count)
{
    // Cleared first, so the count is 0 whenever the call fails.
    count = 0;
    if (referenceType == 0)
        return MP4_FAIL(kBadParameter);
    std::optional<MP4Words> trackIDs;
    MP4_TRY(MP4GetTrackReference(track, referenceType, trackIDs));
    count = static_cast<uint32_t>(trackIDs.value_or(MP4Words()).size());
    return MP4Status::kOk;
}

MP4Status MP4GetTrackReferencedTrack(MP4Track& track, uint32_t referenceType, uint32_t index,
                                     MP4Track*& referencedTrack)
{
    std::optional<MP4Words> trackIDs;
    MP4_TRY(MP4GetTrackReference(track, referenceType, trackIDs));
    // Indexes count from 1. With the stored IDs 3 and 0, index 1 gives track 3, index 2 gives the
    // track itself, and 0 or 3 is a bad parameter.
    if (!trackIDs || index == 0 || index > trackIDs->size())
        return MP4_FAIL(kBadParameter);
    // The reference is only a number, so it may name a track that the movie does not have;
    // MP4GetMovieTrack() then fails.
    if (const uint32_t entry = (*trackIDs)[index - 1]; entry != kOwnTrack)
        return MP4GetMovieTrack(*track.movie, entry, referencedTrack);
    referencedTrack = &track;
    return MP4Status::kOk;
}
