#pragma once

#include "general/mp4/MP4Movies.h"
#include "general/util/UT_InputStream.h"

#include <cstdint>
#include <optional>

/// Adds one track to a movie in memory: createTrack, then addAccessUnit for each unit, then finish.
class DL_MP4TrackBuilder {
public:
    /// The track's place in the movie. A track ID of 0 means none.
    struct Placement {
        uint32_t trackID = 0;
        uint32_t dependsOnTrack = 0;
        uint32_t syncTrack = 0;
        uint32_t objectDescriptorTrack = 0; ///< The track whose 'mpod' reference is to list this one.
        bool includeInIOD = false;
        uint32_t duration = 0; ///< In the track's time scale; 0 when unknown.
    };

    DL_MP4TrackBuilder(MP4Movie& movie, const Placement& placement) : m_movie(movie), m_placement(placement)
    {}
    /// Finishes a track that is still open.
    ~DL_MP4TrackBuilder();
    DL_MP4TrackBuilder(const DL_MP4TrackBuilder&) = delete;
    DL_MP4TrackBuilder& operator=(const DL_MP4TrackBuilder&) = delete;

    /// kInternalError for a stream type that has no handler.
    OS_Status createTrack(const UT_StreamInfo& stream);
    /// The unit lasts until the next one, or else to the end of the track.
    OS_Status addAccessUnit(const UT_StreamUnit& unit);
    /// Places the media on the track, enables it and adds its references.
    OS_Status finish();

private:
    OS_Status insertMedia(MP4Track& track);
    OS_Status addReferences(MP4Track& track);

    MP4Movie& m_movie;
    const Placement m_placement;
    MP4Track* m_track = nullptr; ///< Set between createTrack and finish.
    MP4Media* m_media = nullptr;
    uint32_t m_timeScale = 0;
    MP4Handle m_sampleDescription;
    std::optional<uint64_t> m_firstDTS;
};
