/*
 * Keeps a track's edits in playing order, codes them in 32 or 64 bits by atom version, and answers
 * questions about the timeline. No start times are stored: an edit starts where the durations
 * before it add up to, so inserting or resizing one shifts all later ones. A negative media time
 * marks an empty edit. EditAtom holds the list and passes the total duration on.
 */
#include "general/mp4/src/atoms/EditListAtom.h"

#include "general/mp4/src/atoms/MP4HeaderAtoms.h"
#include "general/os/OS_Debug.h"

#include <functional>
#include <numeric>

namespace {

constexpr int64_t kEmptyEditTime = -1;
constexpr int32_t kAppendToTrack = -1;

uint64_t sumOfDurations(std::span<const EditListAtom::Edit> edits)
{
    return std::transform_reduce(edits.begin(), edits.end(), uint64_t{0}, std::plus(),
                                 std::mem_fn(&EditListAtom::Edit::segmentDuration));
}

} // namespace

EditListAtom::Edit EditListAtom::readEdit(MP4BodyReader& in) const
{
    const bool wide = hasWideTimes();
    Edit edit;
    uint64_t mediaTime = 0;
    in.field32or64(wide, edit.segmentDuration, wide ? "segmentDuration" : "segment-duration");
    in.field32or64(wide, mediaTime, wide ? "mediaTime" : "media-time");
    // The narrow time must pass through int32_t to keep its sign: 0xFFFFFFFF becomes -1, an empty
    // edit, where widening it directly would give 4294967295.
    edit.mediaTime = wide ? static_cast<int64_t>(mediaTime) : static_cast<int32_t>(mediaTime);
    // Some writers store a plain 1 where 16.16 fixed point is due.
    const uint32_t rate = in.read32("mediaRate");
    // The division drops the fraction: 0x00010000 gives 1, 0x00008000 gives 0.
    edit.mediaRate = rate == 1 ? 1 : rate / kMP4One16_16;
    return edit;
}

void EditListAtom::readBody(MP4BodyReader& in)
{
    // A count beyond the atom's size would read the atoms after it as edits; as ffmpeg does, the edits that
    // the atom holds are taken.
    uint32_t left = in.read32("entryCount");
    // Dropped edits still use up the count, since they take up room in the atom.
    for (; left > 0 && in.hasMore(); --left) {
        if (const Edit edit = readEdit(in); edit.segmentDuration != 0)
            m_edits.push_back(edit);
    }
    if (left > 0 && in.ok())
        OS_LOG_WARNING("mp4", "an edit list holds %u fewer edits than it says; those that it holds are used",
                       left);
}

void EditListAtom::writeBody(MP4OutputStream& out)
{
    const uint32_t width = hasWideTimes() ? sizeof(uint64_t) : sizeof(uint32_t);
    // This counts the edits kept, which can be fewer than the file's own count said.
    out.write32(getEntryCount());
    for (const Edit& edit : m_edits) {
        out.writeNumber(width, edit.segmentDuration);
        out.writeNumber(width, static_cast<uint64_t>(edit.mediaTime));
        out.write32(edit.mediaRate * kMP4One16_16);
    }
}

MP4Status EditListAtom::getIndEdit(uint32_t index, Edit& edit, uint64_t& trackStartTime) const
{
    if (index == 0 || index > getEntryCount())
        return MP4_FAIL(kBadParameter);
    edit = m_edits[index - 1];
    // With durations 100, 50 and 30, edit 3 starts at 150; edit 1 starts at 0.
    trackStartTime = sumOfDurations(edits().first(index - 1));
    return MP4Status::kOk;
}

uint32_t EditListAtom::getTotalDuration() const
{
    return static_cast<uint32_t>(sumOfDurations(m_edits));
}

uint32_t EditListAtom::getInitialEmptyDuration() const
{
    return !m_edits.empty() && m_edits.front().isEmpty()
               ? static_cast<uint32_t>(m_edits.front().segmentDuration)
               : 0;
}

void EditListAtom::setTrackOffset(uint32_t offset, uint64_t trackDuration)
{
    // The media edit goes in first, so that front() below has something to look at and the empty
    // edit lands before it. Offset 500 and duration 3000 on an empty list give 500 empty, then
    // 3000 from media time 0. An empty edit already in front gets the new offset in place of its
    // old one, not added to it.
    if (m_edits.empty())
        m_edits.push_back({.segmentDuration = trackDuration});
    if (!m_edits.front().isEmpty())
        m_edits.insert(m_edits.begin(), {.mediaTime = kEmptyEditTime});
    m_edits.front().segmentDuration = offset;
}

MP4Status EditListAtom::insertSegment(int32_t trackStartTime, int32_t mediaStartTime,
                                      uint64_t segmentDuration, int32_t mediaRate)
{
    if (m_edits.empty()) {
        // At a start of 0 or -1 the list stays empty and the call still succeeds.
        if (trackStartTime > 0)
            setTrackOffset(static_cast<uint32_t>(trackStartTime), segmentDuration);
        return MP4Status::kOk;
    }
    if (trackStartTime != kAppendToTrack)
        return MP4_FAIL(kNotImplemented);
    m_edits.push_back(
        {segmentDuration, static_cast<uint32_t>(mediaStartTime), static_cast<uint32_t>(mediaRate)});
    return MP4Status::kOk;
}

MP4Status EditListAtom::mapTrackTime(uint64_t trackTime, uint32_t movieTimeScale, uint32_t mediaTimeScale,
                                     uint64_t& mediaTime, uint32_t& mediaRate) const
{
    if (movieTimeScale == 0 || mediaTimeScale == 0)
        return MP4_FAIL(kBadParameter);
    mediaTime = kMP4NoTime;
    mediaRate = kMP4One16_16;
    // What is left of the time after each edit passed. With an empty edit of 100 and then one of
    // 200 from media time 0, time 150 is 50 into the second; at scales 10 and 1000 that maps to 50
    // / 10 * 1000 = 5000.
    uint64_t intoEdit = trackTime;
    for (const Edit& edit : m_edits) {
        if (intoEdit <= edit.segmentDuration) {
            if (!edit.isEmpty())
                mediaTime =
                    static_cast<uint64_t>(edit.mediaTime) + intoEdit / movieTimeScale * mediaTimeScale;
            mediaRate = edit.mediaRate;
            break;
        }
        intoEdit -= edit.segmentDuration;
    }
    return MP4Status::kOk;
}

MP4Status EditAtom::fileChild(MP4AtomRecord& child)
{
    // Tested before fileOnce, which would report a second edit list as kBadData instead.
    if (editList && child.type() == editList->type())
        return MP4_FAIL(kInvalidMedia);
    return fileOnce(child, editList);
}

MP4Status EditAtom::getDuration(uint32_t& duration) const
{
    if (!editList)
        return MP4_FAIL(kInvalidMedia);
    duration = editList->getTotalDuration();
    return MP4Status::kOk;
}
