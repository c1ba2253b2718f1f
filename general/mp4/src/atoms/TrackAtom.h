#pragma once

#include "general/mp4/src/atoms/EditListAtom.h"
#include "general/mp4/src/atoms/MediaAtom.h"
#include "general/mp4/src/atoms/TrackReferenceAtom.h"
#include "general/mp4/src/atoms/UserDataAtom.h"

class MP4MovieRecord;

/// One stream of a movie. A call that needs a child which the track lacks gives kInvalidMedia.
class TrackAtom final : public MP4ContainerAtom {
public:
    explicit TrackAtom(MP4TrackKind kind = MP4TrackKind::kOther)
        : MP4ContainerAtom(MP4FourCC("trak"), "track"), m_kind(kind)
    {}

    /// As given when the track was made; kOther for one that was read.
    [[nodiscard]] MP4TrackKind kind() const { return m_kind; }

    /// Gives the track a media without samples; kBadData when it has one.
    MP4Status newMedia(uint32_t handlerType, uint32_t timeScale, std::unique_ptr<DataEntryAtom> dataEntry);

    MP4Status getEnabled(bool& enabled) const;
    MP4Status setEnabled(bool enabled);

    /// Sets the header's duration from the edits, or else from the duration in the media header.
    MP4Status calculateDuration(uint32_t movieTimeScale);
    MP4Status getDuration(uint32_t& duration) const;

    MP4Status shiftChunkOffsets(uint32_t delta);

    [[nodiscard]] EditListAtom* editList() const { return edits ? edits->editList : nullptr; }
    EditListAtom& ensureEditList();

    MP4MovieRecord* movie = nullptr;
    TrackHeaderAtom* trackHeader = nullptr;
    MediaAtom* media = nullptr;
    EditAtom* edits = nullptr;
    TrackReferenceAtom* references = nullptr;
    UserDataAtom* userData = nullptr;

private:
    MP4Status fileChild(MP4AtomRecord& child) override;

    MP4TrackKind m_kind;
};
