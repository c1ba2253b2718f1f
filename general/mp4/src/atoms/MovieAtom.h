#pragma once

#include "general/mp4/src/atoms/TrackAtom.h"
#include "general/mp4/src/descriptors/MP4ObjectDescriptor.h"

#include <map>
#include <memory>
#include <vector>

/// Holds the initial object descriptor.
class ObjectDescriptorAtom final : public MP4FullAtomRecord {
public:
    ObjectDescriptorAtom() : MP4FullAtomRecord(MP4FourCC("iods"), "object descriptor") {}

    [[nodiscard]] MP4InitialObjectDescriptor* descriptor() const { return m_descriptor.get(); }

    /// kBadParameter when there is one already.
    MP4Status setDescriptor(std::unique_ptr<MP4InitialObjectDescriptor> descriptor);

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override { out.write(m_descriptor.get()); }

    std::unique_ptr<MP4InitialObjectDescriptor> m_descriptor;
};

/// The root of everything that a file says about its presentation. Calls that need the movie header give
/// kInvalidMedia without one.
class MovieAtom final : public MP4ContainerAtom {
public:
    MovieAtom() : MP4ContainerAtom(MP4FourCC("moov"), "movie") {}

    /// Tells the tracks, present and future, which movie they belong to.
    void setMovie(MP4MovieRecord& movie);

    [[nodiscard]] uint32_t getTrackCount() const { return static_cast<uint32_t>(m_trackList.size()); }
    [[nodiscard]] const std::vector<TrackAtom*>& tracks() const { return m_trackList; }
    MP4Status getIndTrack(uint32_t index, TrackAtom*& track) const;

    /// The first with that ID, or null. kInvalidMedia when a track without a header comes before it.
    MP4Status findTrack(uint32_t trackID, TrackAtom*& track) const;

    MP4Status getNextTrackID(uint32_t& trackID) const;
    MP4Status newTrack(MP4TrackKind kind, TrackAtom*& track);
    MP4Status newTrackWithID(MP4TrackKind kind, uint32_t trackID, TrackAtom*& track);

    MP4Status getTimeScale(uint32_t& timeScale) const;
    MP4Status setTimeScale(uint32_t timeScale);

    /// Sets the header's duration to that of the longest track.
    MP4Status calculateDuration();

    /// Follows a move of the media data by `delta` bytes within the file.
    MP4Status mdatMoved(uint32_t delta);

    [[nodiscard]] MP4InitialObjectDescriptor* initialObjectDescriptor() const
    {
        return iods ? iods->descriptor() : nullptr;
    }

    MovieHeaderAtom* mvhd = nullptr;
    ObjectDescriptorAtom* iods = nullptr;
    UserDataAtom* udta = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override;

    MP4MovieRecord* m_movie = nullptr;
    std::vector<TrackAtom*> m_trackList;
    std::map<uint32_t, TrackAtom*> m_tracksByID; ///< Up to the first track without a header.
    bool m_hasTrackWithoutHeader = false;
};
