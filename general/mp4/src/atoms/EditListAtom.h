#pragma once

#include "general/mp4/src/atoms/MP4ContainerAtom.h"

#include <cstdint>
#include <span>
#include <vector>

/// Maps a track's timeline (in the movie time scale) onto its media (in the media time scale).
class EditListAtom final : public MP4FullAtomRecord {
public:
    struct Edit {
        uint64_t segmentDuration = 0;
        int64_t mediaTime = 0;
        uint32_t mediaRate = 1; ///< The integer part: 1 plays, 0 dwells.

        /// An empty edit plays nothing, and so delays what follows.
        [[nodiscard]] bool isEmpty() const { return mediaTime < 0; }

        bool operator==(const Edit&) const = default;
    };

    EditListAtom() : MP4FullAtomRecord(MP4FourCC("elst"), "edit list") {}

    /// Edits of no duration are dropped when the list is read.
    [[nodiscard]] std::span<const Edit> edits() const { return m_edits; }
    [[nodiscard]] uint32_t getEntryCount() const { return static_cast<uint32_t>(m_edits.size()); }

    /// The edit at a 1-based index, and where it starts on the timeline.
    MP4Status getIndEdit(uint32_t index, Edit& edit, uint64_t& trackStartTime) const;

    [[nodiscard]] uint32_t getTotalDuration() const;
    [[nodiscard]] uint32_t getInitialEmptyDuration() const;

    /// Makes the list start with an empty edit of `offset`. An empty list also gets an edit for the media.
    void setTrackOffset(uint32_t offset, uint64_t trackDuration);

    /// See MP4InsertMediaIntoTrack.
    MP4Status insertSegment(int32_t trackStartTime, int32_t mediaStartTime, uint64_t segmentDuration,
                            int32_t mediaRate);

    /// The offset into an edit counts in whole seconds, and the instant at which an edit ends belongs to it.
    /// kMP4NoTime inside an empty edit and after the last edit.
    MP4Status mapTrackTime(uint64_t trackTime, uint32_t movieTimeScale, uint32_t mediaTimeScale,
                           uint64_t& mediaTime, uint32_t& mediaRate) const;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
    Edit readEdit(MP4BodyReader& in) const;

    std::vector<Edit> m_edits;
};

class EditAtom final : public MP4ContainerAtom {
public:
    EditAtom() : MP4ContainerAtom(MP4FourCC("edts"), "edit") {}

    MP4Status getDuration(uint32_t& duration) const;

    EditListAtom* editList = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override;
};
