/*
 * Keeps the tracks of a movie in file order and by ID, next to the movie-wide values in its
 * header. Every track enters through fileChild, whether it was read or made by newTrackWithID, and
 * is filed under the ID that its header has at that moment. Durations are not kept up to date by
 * themselves: calculateDuration has the tracks work out theirs and takes the longest. Changes of
 * the time scale or of the data's place reach the tracks only through calls made here.
 */
#include "general/mp4/src/atoms/MovieAtom.h"

#include "general/mp4/src/descriptors/MP4Descriptors.h"

#include <algorithm>

namespace {

constexpr uint32_t kNewTrackWidth = 320;
constexpr uint32_t kNewTrackHeight = 240;

void initializeHeader(TrackHeaderAtom& header, MP4TrackKind kind, uint32_t trackID)
{
    header.trackID = trackID;
    header.stampAsNew();
    if (kind == MP4TrackKind::kVisual) {
        // Width and height are 16.16 fixed point, so 320 becomes 0x01400000. Kinds other than
        // visual and audio keep zero for size and volume.
        header.qt_trackWidth = kNewTrackWidth * kMP4One16_16;
        header.qt_trackHeight = kNewTrackHeight * kMP4One16_16;
    } else if (kind == MP4TrackKind::kAudio) {
        header.qt_volume = kMP4One8_8;
    }
}

} // namespace

MP4Status ObjectDescriptorAtom::setDescriptor(std::unique_ptr<MP4InitialObjectDescriptor> descriptor)
{
    if (m_descriptor)
        return MP4_FAIL(kBadParameter);
    m_descriptor = std::move(descriptor);
    // The descriptor must not be null, as its size is worked out at once. It stays in place even
    // if that fails.
    return m_descriptor->calculateSize();
}

void ObjectDescriptorAtom::readBody(MP4BodyReader& in)
{
    MP4DescriptorPtr child = MP4Descriptors_readChild(in);
    m_descriptor = MP4_takeAs<MP4InitialObjectDescriptor>(child);
    // A child that is still here was not taken above, so it is some other kind of descriptor.
    if (child)
        in.check(MP4_FAIL(kInvalidMedia));
}

MP4Status MovieAtom::fileChild(MP4AtomRecord& child)
{
    if (auto* const track = dynamic_cast<TrackAtom*>(&child)) {
        m_trackList.push_back(track);
        track->movie = m_movie;
        // Once set, this stays set, and later tracks are listed but not mapped. With track 1, one
        // without a header and then track 2, only 1 can be found by ID. Among tracks with the same
        // ID, try_emplace keeps the first.
        m_hasTrackWithoutHeader |= !track->trackHeader;
        if (!m_hasTrackWithoutHeader)
            m_tracksByID.try_emplace(track->trackHeader->trackID, track);
    }
    return fileOnce(child, mvhd, iods, udta);
}

void MovieAtom::setMovie(MP4MovieRecord& movie)
{
    m_movie = &movie;
    for (TrackAtom* const track : m_trackList)
        track->movie = &movie;
}

MP4Status MovieAtom::getIndTrack(uint32_t index, TrackAtom*& track) const
{
    // Indexes count from 1, so the last valid one equals the track count.
    if (index == 0 || index > getTrackCount())
        return MP4_FAIL(kBadParameter);
    track = m_trackList[index - 1];
    return MP4Status::kOk;
}

MP4Status MovieAtom::findTrack(uint32_t trackID, TrackAtom*& track) const
{
    const auto found = m_tracksByID.find(trackID);
    track = found != m_tracksByID.end() ? found->second : nullptr;
    // An unknown ID is no error by itself: the call succeeds with a null track, so callers have to
    // look at both.
    return !track && m_hasTrackWithoutHeader ? MP4_FAIL(kInvalidMedia) : MP4Status::kOk;
}

MP4Status MovieAtom::getNextTrackID(uint32_t& trackID) const
{
    if (!mvhd)
        return MP4_FAIL(kInvalidMedia);
    trackID = mvhd->nextTrackID;
    return MP4Status::kOk;
}

MP4Status MovieAtom::newTrack(MP4TrackKind kind, TrackAtom*& track)
{
    uint32_t trackID = 0;
    MP4_TRY(getNextTrackID(trackID));
    // The header's number is used as it stands. If it is 0 or already taken, the call fails rather
    // than trying another.
    return newTrackWithID(kind, trackID, track);
}

MP4Status MovieAtom::newTrackWithID(MP4TrackKind kind, uint32_t trackID, TrackAtom*& track)
{
    if (!mvhd)
        return MP4_FAIL(kInvalidMedia);
    // A file's nextTrackID proves nothing, so every ID is looked for.
    TrackAtom* holder = nullptr;
    MP4_TRY(findTrack(trackID, holder));
    if (trackID == 0 || holder)
        return MP4_FAIL(kBadParameter);
    // The number never goes down: with 5 as the next ID, a track 3 leaves it at 5 and a track 9
    // raises it to 10. For the largest ID the sum wraps to 0, and the old number stays.
    mvhd->nextTrackID = std::max(mvhd->nextTrackID, trackID + 1);

    auto created = std::make_unique<TrackAtom>(kind);
    // The header must have its ID before addAtom, because fileChild reads it there to map the
    // track.
    initializeHeader(created->ensure(created->trackHeader), kind, trackID);
    MP4_TRY(addAtom(std::move(created)));
    // fileChild has just appended the new track, so it is the last one. The movie owns it; the
    // caller gets a plain pointer.
    track = m_trackList.back();
    return MP4Status::kOk;
}

MP4Status MovieAtom::getTimeScale(uint32_t& timeScale) const
{
    if (!mvhd)
        return MP4_FAIL(kInvalidMedia);
    // A header that counts no ticks a second would make every time of the movie infinite; as other players
    // do, such a movie counts in seconds.
    timeScale = std::max(mvhd->timeScale, uint32_t{1});
    return MP4Status::kOk;
}

MP4Status MovieAtom::setTimeScale(uint32_t timeScale)
{
    if (!mvhd)
        return MP4_FAIL(kInvalidMedia);
    // Zero is stored as given, though getTimeScale will report it as 1.
    mvhd->timeScale = timeScale;
    return MP4Status::kOk;
}

MP4Status MovieAtom::calculateDuration()
{
    if (!mvhd)
        return MP4_FAIL(kInvalidMedia);
    uint32_t timeScale = 0;
    MP4_TRY(getTimeScale(timeScale));
    uint32_t longest = 0;
    for (TrackAtom* const track : m_trackList) {
        uint32_t duration = 0;
        // Each track first converts its duration to the movie's time scale, which makes the values
        // comparable. A failure leaves the movie's duration as it was, but the tracks before it
        // are already updated. Without tracks the result is 0.
        MP4_TRY(track->calculateDuration(timeScale));
        MP4_TRY(track->getDuration(duration));
        longest = std::max(longest, duration);
    }
    mvhd->duration = longest;
    return MP4Status::kOk;
}

MP4Status MovieAtom::mdatMoved(uint32_t delta)
{
    // The first failure ends the loop, and tracks before it keep their shifted offsets.
    for (TrackAtom* const track : m_trackList)
        MP4_TRY(track->shiftChunkOffsets(delta));
    return MP4Status::kOk;
}
