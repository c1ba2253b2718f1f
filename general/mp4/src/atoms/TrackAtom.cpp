/*
 * Keeps a track's header, media and edits in step with one another and answers questions about the
 * track from them. Filing a child sets the matching pointer, and the other methods work through
 * those pointers, so they report kInvalidMedia until the child they need has been filed. Durations
 * are stored in the track header: calculateDuration has to run after a change to the media or
 * edits before getDuration shows it.
 */
#include "general/mp4/src/atoms/TrackAtom.h"

MP4Status TrackAtom::fileChild(MP4AtomRecord& child)
{
    MP4_TRY(fileOnce(child, trackHeader, media, edits, references, userData));
    // Runs after any child is filed, so the back pointer is set whether the media was read or made
    // by newMedia.
    if (media)
        media->track = this;
    return MP4Status::kOk;
}

MP4Status TrackAtom::newMedia(uint32_t handlerType, uint32_t timeScale,
                              std::unique_ptr<DataEntryAtom> dataEntry)
{
    if (media)
        return MP4_FAIL(kBadData);
    auto created = std::make_unique<MediaAtom>();
    // The media is built before it is added, so a failure here leaves the track without one and
    // newMedia can be called again.
    MP4_TRY(created->buildNew(handlerType, timeScale, std::move(dataEntry)));
    return addAtom(std::move(created));
}

MP4Status TrackAtom::getEnabled(bool& enabled) const
{
    if (!trackHeader)
        return MP4_FAIL(kInvalidMedia);
    enabled = (trackHeader->flags & TrackHeaderAtom::kEnabledFlag) != 0;
    return MP4Status::kOk;
}

MP4Status TrackAtom::setEnabled(bool enabled)
{
    if (!trackHeader)
        return MP4_FAIL(kInvalidMedia);
    // Clearing the bit first and then setting it on demand leaves the other header flags as they
    // were.
    trackHeader->flags &= ~TrackHeaderAtom::kEnabledFlag;
    trackHeader->flags |= enabled ? TrackHeaderAtom::kEnabledFlag : 0;
    return MP4Status::kOk;
}

MP4Status TrackAtom::calculateDuration(uint32_t movieTimeScale)
{
    if (!trackHeader || !media || !media->mediaHeader)
        return MP4_FAIL(kInvalidMedia);
    uint32_t duration = 0;
    // The edits' duration is stored unscaled. The media header must still be present, though its
    // duration then plays no part.
    if (edits) {
        MP4_TRY(edits->getDuration(duration));
    } else {
        const MediaHeaderAtom& header = *media->mediaHeader;
        if (header.timeScale == 0)
            return MP4_FAIL(kBadParameter);
        // Converts from media to movie time units, rounding down: 441000 units at 44100 per second
        // with a movie scale of 600 give 6000. Only the low 32 bits of the media duration count.
        duration = static_cast<uint32_t>((header.duration & UINT32_MAX) * movieTimeScale / header.timeScale);
    }
    trackHeader->duration = duration;
    return MP4Status::kOk;
}

MP4Status TrackAtom::getDuration(uint32_t& duration) const
{
    if (!trackHeader)
        return MP4_FAIL(kInvalidMedia);
    duration = static_cast<uint32_t>(trackHeader->duration);
    return MP4Status::kOk;
}

MP4Status TrackAtom::shiftChunkOffsets(uint32_t delta)
{
    if (!media || !media->information)
        return MP4_FAIL(kInvalidMedia);
    return media->information->shiftChunkOffsets(delta);
}

EditListAtom& TrackAtom::ensureEditList()
{
    EditAtom& container = ensure(edits);
    return container.ensure(container.editList);
}
