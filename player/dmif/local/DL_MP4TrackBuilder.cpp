/*
 * Writes the access units of one elementary stream into a movie in memory as a track. createTrack
 * makes the track, its media and its sample description, addAccessUnit appends one sample per
 * unit, and finish ends the media edits, places the media on the movie's time line and links the
 * track to others. An open track is marked by m_track alone: units are refused without it, and
 * finish clears it. Times arrive in the stream's time scale and are converted to the movie's only
 * when the media is inserted.
 */
#include "player/dmif/local/DL_MP4TrackBuilder.h"

#include "player/dmif/local/DL_DescriptorWriter.h"
#include "player/dmif/local/DL_MP4Status.h"

#include <array>
#include <tuple>
#include <utility>

namespace {

/// By stream type, from 1.
constexpr std::array kHandlers = {MP4FourCC("odsm"), MP4FourCC("crsm"), MP4FourCC("sdsm"),
                                  MP4FourCC("vide"), MP4FourCC("soun"), MP4FourCC("m7sm"),
                                  MP4FourCC("ipsm"), MP4FourCC("ocsm"), MP4FourCC("mjsm")};

// Only visual and audio streams get a kind of their own; a scene or object-descriptor stream, say,
// becomes kOther and is told apart by its handler.
MP4TrackKind kindOf(OD_StreamType type)
{
    switch (type) {
    case OD_StreamType::kVisual: return MP4TrackKind::kVisual;
    case OD_StreamType::kAudio: return MP4TrackKind::kAudio;
    default: return MP4TrackKind::kOther;
    }
}

} // namespace

// Covers a caller that leaves early on an error. After an explicit finish this does nothing,
// because m_track is already null.
DL_MP4TrackBuilder::~DL_MP4TrackBuilder()
{
    // The library logs a failure itself, and there is nobody left to tell.
    std::ignore = finish();
}

OS_Status DL_MP4TrackBuilder::createTrack(const UT_StreamInfo& stream)
{
    // Keeps the index streamType - 1 inside the table: type 4 picks entry 3, 'vide', while 0 and
    // 10 are refused before anything is added to the movie.
    if (stream.streamType == 0 || stream.streamType > kHandlers.size())
        return kInternalError;

    MP4Track* track = nullptr;
    const MP4TrackKind kind = kindOf(static_cast<OD_StreamType>(stream.streamType));
    DL_TRY_MP4(MP4NewMovieTrack(m_movie, kind, m_placement.trackID, track));
    DL_TRY_MP4(MP4NewTrackMedia(*track, m_media, kHandlers[stream.streamType - 1], stream.timeScale));
    DL_TRY_MP4(MP4BeginMediaEdits(*m_media));

    DL_DescriptorWriter info;
    // A stream without decoder-specific info leaves the writer empty, rather than holding an
    // element of size 0.
    if (!stream.decoderSpecificInfo.empty())
        info.writeElement(OD_DescriptorTag::kDecoderSpecificInfo, 4, stream.decoderSpecificInfo);
    const MP4DecoderInformation decoder = {.objectTypeIndication = stream.objectTypeIndication,
                                           .streamType = stream.streamType,
                                           .bufferSizeDB = stream.bufferSize,
                                           .maxBitrate = stream.maxBitrate,
                                           .avgBitrate = stream.avgBitrate};
    DL_TRY_MP4(MP4NewSampleDescription(*track, m_sampleDescription, 1, decoder, info.getBytes()));

    m_timeScale = stream.timeScale;
    // Set last, so that after a failure above the builder counts as not open: addAccessUnit
    // refuses units and finish has nothing to do.
    m_track = track;
    return kOk;
}

OS_Status DL_MP4TrackBuilder::addAccessUnit(const UT_StreamUnit& unit)
{
    if (!m_track)
        return kInternalError;

    const auto dts = static_cast<uint32_t>(unit.decodingTime);
    // The length of the next gap is not known yet, so the sample is given the rest of the track:
    // with a track duration of 4000 and a unit at 3000 it is 1000. When the duration is unknown it
    // gets m_timeScale ticks, which is one second.
    const uint32_t duration = m_placement.duration != 0 ? m_placement.duration - dts : m_timeScale;
    const std::array timeStampForm = {0U, dts, duration};
    const std::array size = {static_cast<uint32_t>(unit.data.size())};
    const std::array compositionOffset = {static_cast<uint32_t>(unit.compositionTime - unit.decodingTime)};
    const std::array thisSample = {1U};

    MP4SampleBatch batch = {.sampleCount = 1, .durations = timeStampForm, .sizes = size};
    // m_firstDTS is still empty only until a unit has been added, so the sample description goes
    // with the first successful batch.
    if (!m_firstDTS)
        batch.sampleEntry = m_sampleDescription;
    // The offset is passed only for a unit that is composed at another time than it is decoded, as
    // with reordered video frames.
    if (unit.compositionTime != unit.decodingTime)
        batch.decodingOffsets = compositionOffset;
    // Sync samples are numbered within the batch, from 1. A unit that is no random access point
    // passes an empty list.
    batch.syncSamples = unit.randomAccess ? MP4Words(thisSample) : MP4Words();
    DL_TRY_MP4(MP4AddMediaSamples(*m_media, unit.data, batch));

    // Keeps the first unit's time; insertMedia later uses it as the start of the track.
    m_firstDTS = m_firstDTS.value_or(unit.decodingTime);
    return kOk;
}

OS_Status DL_MP4TrackBuilder::finish()
{
    // Cleared before the work starts, so a second call, such as the destructor's, returns kOk even
    // if this one fails halfway.
    MP4Track* track = std::exchange(m_track, nullptr);
    if (!track)
        return kOk;

    // The edits begun in createTrack must end before insertMedia asks for the media's duration.
    DL_TRY_MP4(MP4EndMediaEdits(*m_media));
    OS_TRY(insertMedia(*track));
    DL_TRY_MP4(MP4SetTrackEnabled(*track, true));
    return addReferences(*track);
}

OS_Status DL_MP4TrackBuilder::insertMedia(MP4Track& track)
{
    uint64_t mediaDuration = 0;
    uint32_t movieTimeScale = 0;
    DL_TRY_MP4(MP4GetMediaDuration(*m_media, mediaDuration));
    DL_TRY_MP4(MP4GetMovieTimeScale(m_movie, movieTimeScale));
    // Guards the two divisions below.
    if (m_timeScale == 0)
        return kInternalError;

    // Multiplies before dividing to keep the precision: 45000 ticks at 90000 per second in a movie
    // of 600 per second give 300. A media duration that comes out as 0 is replaced below by one
    // second of movie time.
    const uint64_t duration = mediaDuration * movieTimeScale / m_timeScale;
    const auto start = static_cast<int32_t>(m_firstDTS.value_or(0) * movieTimeScale / m_timeScale);
    return MP4ErrorToResult(
        MP4InsertMediaIntoTrack(track, start, 0, duration != 0 ? duration : movieTimeScale, 1));
}

OS_Status DL_MP4TrackBuilder::addReferences(MP4Track& track)
{
    if (m_placement.dependsOnTrack != 0)
        DL_TRY_MP4(MP4AddTrackReference(track, m_placement.dependsOnTrack, kMP4DependenceReference));
    if (m_placement.syncTrack != 0)
        DL_TRY_MP4(MP4AddTrackReference(track, m_placement.syncTrack, kMP4SyncReference));
    // This reference runs the other way: it is stored on the object-descriptor track and names
    // this one, so that track is looked up in the movie by its ID.
    if (m_placement.objectDescriptorTrack != 0) {
        MP4Track* odTrack = nullptr;
        DL_TRY_MP4(MP4GetMovieTrack(m_movie, m_placement.objectDescriptorTrack, odTrack));
        DL_TRY_MP4(MP4AddTrackReference(*odTrack, m_placement.trackID, kMP4ObjectDescriptorReference));
    }
    if (m_placement.includeInIOD)
        DL_TRY_MP4(MP4AddTrackToMovieIOD(track));
    return kOk;
}
