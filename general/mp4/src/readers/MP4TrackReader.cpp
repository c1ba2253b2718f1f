/*
 * Plays a track by walking a list of segments, each tying a stretch of media time to a stretch of
 * the track's timeline. open() builds that list from the edits and has to succeed first, as the
 * rest relies on at least one segment being there. The reading position is the pair m_segment and
 * m_nextSample: getNextAccessUnit() fetches the sample there, moves its times by the segment's
 * offset and steps on, while seek() sets the pair to what find() works out. The free functions at
 * the end create, drive and destroy a reader for callers.
 */
#include "general/mp4/src/readers/MP4TrackReader.h"

#include "general/mp4/src/MP4MovieRecord.h"
#include "general/mp4/src/readers/MP4SLPacket.h"
#include "general/mp4/src/tables/SampleTableAtom.h"
#include "general/mp4/src/tables/TimeToSampleAtom.h"

#include <algorithm>
#include <climits>

namespace {

// The search may return the very time it starts from, so findStart() has to step below a sync
// sample to get past it.
constexpr uint32_t kSyncSamples = kMP4SearchSyncSamples | kMP4SearchIncludesStart;

/// A sync sample is seldom shown more than a picture or two after the next one is decoded.
constexpr int kMostStepsBack = 4;

/// How far ahead of the start of a track its sound is decoded: AAC needs the frame before, and ffmpeg goes
/// back this far.
constexpr uint64_t kSoundPrerollSeconds = 1;

/// Whether a sample is shown at or before a media time; the sums could overflow.
bool isShownBy(const MP4SampleTimes& times, uint64_t time)
{
    // The decoding time is subtracted only once it is known not to exceed `time`, so the
    // difference cannot wrap. A sample decoded at 100 with offset 50 is not shown by 120, since 50
    // is more than the 20 left.
    const uint64_t decoding = times.decodingTime;
    if (times.compositionOffset >= 0)
        return decoding <= time && static_cast<uint64_t>(times.compositionOffset) <= time - decoding;
    // Widened before the sign change, because the negation of INT32_MIN does not fit in 32 bits. A
    // sample whose advance reaches its decoding time is shown at 0 or earlier, and so by any time.
    const auto advance = static_cast<uint64_t>(-int64_t{times.compositionOffset});
    return decoding <= advance || decoding - advance <= time;
}

} // namespace

MP4Status MP4TrackReader::open()
{
    const MP4Track& track = *m_media.track;
    uint32_t movieTimeScale = 0;
    uint32_t mediaTimeScale = 0;
    MP4_TRY(MP4CheckMediaDataReferences(m_media));
    MP4_TRY(MP4GetMovieTimeScale(*track.movie, movieTimeScale));
    MP4_TRY(MP4GetMediaTimeScale(m_media, mediaTimeScale));
    MP4_TRY(MP4GetMediaSampleCount(m_media, m_sampleCount));
    uint32_t handlerType = 0;
    MP4_TRY(MP4GetMediaHandlerDescription(m_media, handlerType));
    // This has to be settled before loadSegments(), which uses it to start the first edit early;
    // other handler types keep a preroll of 0.
    if (handlerType == kMP4AudioHandler)
        m_preroll = uint64_t{mediaTimeScale} * kSoundPrerollSeconds;
    const SampleTableAtom* tables = m_media.sampleTable();
    m_decodingShift = tables && tables->decodingOffset ? tables->decodingOffset->getDecodingShift() : 0;
    if (track.editList() && track.editList()->getEntryCount() != 0)
        MP4_TRY(loadSegments(*track.editList(), movieTimeScale, mediaTimeScale));
    else
        m_segments = {Segment()};
    enterSegment(0);
    return MP4Status::kOk;
}

MP4Status MP4TrackReader::loadSegments(const EditListAtom& editList, uint32_t movieTimeScale,
                                       uint32_t mediaTimeScale)
{
    if (movieTimeScale == 0)
        return MP4_FAIL(kInvalidMedia);
    // Applied to running totals and not to single durations, so that rounding does not add up.
    // With 600 movie units and 1000 media units a second, three edits of 1 unit end at 1, 3 and 5,
    // where converting each alone would give 1, 2 and 3.
    const auto toMediaScale = [&](uint64_t time) { return time * mediaTimeScale / movieTimeScale; };
    uint64_t trackTime = 0;
    uint64_t lastEnd = 0;
    for (const EditListAtom::Edit& edit : editList.edits()) {
        const uint64_t start = toMediaScale(trackTime);
        trackTime += edit.segmentDuration;
        const uint64_t end = toMediaScale(trackTime);
        // Times that wrap would leave the edits out of order.
        if (start < lastEnd || end < start)
            return MP4_FAIL(kInvalidMedia);
        lastEnd = end;
        // An empty edit gets no segment, but it has already advanced trackTime, so it survives as
        // a gap before the next segment's trackStart.
        if (edit.isEmpty())
            continue;
        const auto mediaStart = static_cast<uint64_t>(edit.mediaTime);
        const uint64_t mediaEnd = mediaStart + (end - start);
        if (mediaEnd < mediaStart)
            return MP4_FAIL(kInvalidMedia);
        // An edit whose media time lies beyond the media plays nothing.
        uint32_t firstSample = 0;
        // This first lookup only tells whether the edit starts within the media; if it does,
        // findStart() replaces the number with that of the sync sample to decode from.
        MP4_TRY(MP4MediaTimeToSampleNum(m_media, mediaStart, firstSample));
        // Sound decoded ahead of the track's start comes before time 0, where the decoder drops it; before a
        // later edit it would be heard.
        const uint64_t preroll = start == 0 ? std::min(mediaStart, m_preroll) : 0;
        MP4SampleTimes times;
        // The minimum above keeps this subtraction from wrapping: with mediaStart 1024 and a
        // preroll of 44100, decoding starts from media time 0.
        if (firstSample <= m_sampleCount)
            MP4_TRY(findStart(mediaStart - preroll, firstSample, times));
        m_segments.push_back({std::max(firstSample, 1U), mediaStart, mediaEnd, start, end});
    }
    // A list of nothing but empty edits is refused, since segmentAt() and find() need a segment to
    // land on.
    return m_segments.empty() ? MP4_FAIL(kInvalidMedia) : MP4Status::kOk;
}

/// The sync sample from which to decode for the picture due at a media time: the last one that is shown by
/// then, which can lie before the last one decoded by then. 0 when the media has no samples.
MP4Status MP4TrackReader::findStart(uint64_t compositionTime, uint32_t& sampleNumber,
                                    MP4SampleTimes& times) const
{
    sampleNumber = 0;
    uint64_t from = compositionTime;
    // Each step looks for an earlier sync sample while the one found is shown too late. For time
    // 120, a sync sample decoded at 100 but shown at 150 sends the search on from 99. When the
    // steps run out, the earliest one found stands.
    for (int step = 0; step <= kMostStepsBack; ++step) {
        uint64_t syncTime = 0;
        uint32_t number = 0;
        MP4SampleTimes found;
        MP4_TRY(
            MP4GetMediaNextInterestingTime(m_media, kSyncSamples, from, MP4Direction::kBackward, syncTime));
        // A sample found in an earlier step is kept here, even though it is shown after the time
        // asked for.
        if (syncTime == kMP4NoTime)
            return MP4Status::kOk;
        MP4_TRY(MP4MediaTimeToSampleNum(m_media, syncTime, number, &found));
        if (sampleNumber != 0 && number >= sampleNumber)
            break; // There is no earlier one.
        sampleNumber = number;
        times = found;
        if (syncTime == 0 || isShownBy(found, compositionTime))
            break;
        // Cannot wrap, as a sync time of 0 has ended the loop above.
        from = syncTime - 1;
    }
    return MP4Status::kOk;
}

// An index equal to the number of segments is allowed and marks the end of the track; m_nextSample
// then keeps its old value.
void MP4TrackReader::enterSegment(size_t segment)
{
    m_segment = segment;
    if (segment < m_segments.size())
        m_nextSample = m_segments[segment].firstSample;
}

MP4Status MP4TrackReader::getNextAccessUnit(MP4Handle* data, MP4AccessUnit& unit)
{
    // An edit may outlast its media, if only because its duration was rounded up.
    while (m_nextSample > m_sampleCount && m_segment + 1 < m_segments.size())
        enterSegment(m_segment + 1);
    if (m_nextSample > m_sampleCount || m_segment == m_segments.size())
        return MP4Status::kEndOfFile;

    MP4Sample sample;
    MP4_TRY(MP4GetIndMediaSample(m_media, m_nextSample, data, sample));
    // Without a handle nothing is rewritten, and the size stays that of the sample as fetched.
    if (data) {
        MP4_TRY(rewrite(*data, sample.decodingTime));
        sample.size = static_cast<uint32_t>(data->size());
    }
    // In an edit that plays media time 1000 at track time 0, the offset is -1000 modulo 2^64, so a
    // sample decoded from media time 0 is delivered with the negative time -1000.
    const Segment& segment = m_segments[m_segment];
    unit = MP4SLPacket_accessUnitOf(sample, segment.offset(), m_decodingShift);
    m_sampleDescriptionIndex = sample.descriptionIndex;
    ++m_nextSample;
    // The position moves only here, after everything that can fail. For an edit ending at media
    // time 3000 and samples of 1024, the one decoded at 2048 ends at 3072 and is the last; the
    // next call starts on the following segment.
    if (sample.decodingTime + sample.duration >= segment.mediaEnd)
        enterSegment(m_segment + 1);
    return MP4Status::kOk;
}

MP4Status MP4TrackReader::getNextPacket(MP4Handle& packet)
{
    if (m_options.hasSLConfig())
        return MP4_FAIL(kNotImplemented);
    MP4AccessUnit unit;
    MP4_TRY(getNextAccessUnit(&m_packetPayload, unit));
    // The sequence number is raised only once a sample has been fetched, so a failed call leaves
    // no gap in the numbering; the first packet has number 1.
    MP4SLPacket_write(packet, ++m_packetSequenceNumber, unit, m_packetPayload, MP4SLLengthField::kAbsent);
    return MP4Status::kOk;
}

/// The edit that plays a time of the track, else the next one, else the last.
size_t MP4TrackReader::segmentAt(uint64_t time) const
{
    // The bisection relies on loadSegments() having kept the ends in order. An end is exclusive:
    // with edits at 0 to 100 and 150 to 250, times 100 and 120 both give the second edit, and so
    // does 300.
    const auto playing = std::ranges::upper_bound(m_segments, time, {}, &Segment::trackEnd);
    return playing != m_segments.end() ? static_cast<size_t>(playing - m_segments.begin())
                                       : m_segments.size() - 1;
}

MP4Status MP4TrackReader::find(uint64_t time, MP4Direction direction, Position& position) const
{
    position.segment = segmentAt(time);
    const Segment& segment = m_segments[position.segment];
    // A time in the gap before the edit counts as its start. If the edit plays media time 500 at
    // track time 1000, then 1200 gives 700 and 800 gives 500.
    const uint64_t mediaTime = segment.mediaStart + (std::max(time, segment.trackStart) - segment.trackStart);

    uint32_t sampleNumber = 0;
    MP4SampleTimes times;
    // The start of an edit uses the sample chosen by loadSegments(), because a fresh search from
    // mediaStart would lose the sound preroll.
    if (direction == MP4Direction::kBackward && time <= segment.trackStart) {
        sampleNumber = segment.firstSample;
        if (sampleNumber <= m_sampleCount)
            MP4_TRY(MP4SampleNumToMediaTime(m_media, sampleNumber, times));
    } else if (direction == MP4Direction::kBackward) {
        MP4_TRY(findStart(mediaTime, sampleNumber, times));
    } else {
        uint64_t syncTime = 0;
        MP4_TRY(MP4GetMediaNextInterestingTime(m_media, kSyncSamples, mediaTime, direction, syncTime));
        if (syncTime != kMP4NoTime)
            MP4_TRY(MP4MediaTimeToSampleNum(m_media, syncTime, sampleNumber, &times));
    }
    position.sampleNumber = std::max(sampleNumber, 1U);
    // With no sample to land on, the reader stands at the end of the track.
    position.decodingTime =
        sampleNumber == 0 || sampleNumber > m_sampleCount
            ? static_cast<int64_t>(std::min<uint64_t>(time, INT64_MAX))
            : MP4SLPacket_trackTime(times.decodingTime, segment.offset() - m_decodingShift);
    return MP4Status::kOk;
}

MP4Status MP4TrackReader::locate(uint64_t time, MP4Direction direction, int64_t& actualTime) const
{
    Position position;
    MP4_TRY(find(time, direction, position));
    actualTime = position.decodingTime;
    return MP4Status::kOk;
}

MP4Status MP4TrackReader::seek(uint64_t time, MP4Direction direction, int64_t& actualTime)
{
    Position position;
    MP4_TRY(find(time, direction, position));
    // The order matters, as enterSegment() sets m_nextSample to the segment's first sample.
    // Nothing is changed before find() has succeeded, so a failed seek leaves the reader where it
    // was.
    enterSegment(position.segment);
    m_nextSample = position.sampleNumber;
    actualTime = position.decodingTime;
    return MP4Status::kOk;
}

MP4Status MP4TrackReader::getDecoderConfig(MP4Handle& bytes) const
{
    // The description is that of the last sample delivered, or the first one before any delivery;
    // a seek alone does not change it.
    return MP4GetMediaDecoderConfig(m_media, m_sampleDescriptionIndex, bytes);
}

MP4Status MP4ODTrackReader::rewrite(MP4Handle& data, uint64_t decodingTime)
{
    return MP4SLPacket_rewriteODAccessUnit(*m_media.track, data, decodingTime, m_options);
}

MP4Status MP4TrackReader_create(MP4Track& track, MP4TrackReaderPtr& reader)
{
    MP4Media* media = nullptr;
    uint32_t handlerType = 0;
    MP4_TRY(MP4GetTrackMedia(track, media));
    MP4_TRY(MP4GetMediaHandlerDescription(*media, handlerType));
    return MP4_guarded([&] {
        std::unique_ptr<MP4TrackReader> created = handlerType == kMP4ObjectDescriptorHandler
                                                      ? std::make_unique<MP4ODTrackReader>(*media)
                                                      : std::make_unique<MP4OrdinaryTrackReader>(*media);
        // The reader is handed over only after it has opened, so a failure destroys it and leaves
        // the caller's pointer alone. It keeps a reference to the media, which must outlive it.
        MP4_TRY(created->open());
        reader.reset(created.release());
        return MP4Status::kOk;
    });
}

void MP4TrackReader_destroy(MP4TrackReader* reader)
{
    std::default_delete<MP4TrackReader>()(reader);
}

MP4Status MP4TrackReader_getNextAccessUnit(MP4TrackReader& reader, MP4Handle* data, MP4AccessUnit& unit)
{
    // Cleared up front, so that a call that fails or meets the end of the track does not leave an
    // old size behind.
    unit.size = 0;
    return MP4_guarded([&] { return reader.getNextAccessUnit(data, unit); });
}

MP4Status MP4TrackReader_getNextAccessUnitNoDuration(MP4TrackReader& reader, MP4Handle* data,
                                                     MP4AccessUnit& unit)
{
    // The caller's own duration is put back afterwards, whatever the outcome; the other fields are
    // filled as usual.
    const uint32_t duration = unit.duration;
    const MP4Status status = MP4TrackReader_getNextAccessUnit(reader, data, unit);
    unit.duration = duration;
    return status;
}

MP4Status MP4TrackReader_getNextPacket(MP4TrackReader& reader, MP4Handle& packet)
{
    packet.clear();
    return MP4_guarded([&] { return reader.getNextPacket(packet); });
}

MP4Status MP4TrackReader_seek(MP4TrackReader& reader, uint64_t time, MP4Direction direction,
                              int64_t& actualTime)
{
    return reader.seek(time, direction, actualTime);
}

MP4Status MP4TrackReader_locate(const MP4TrackReader& reader, uint64_t time, MP4Direction direction,
                                int64_t& actualTime)
{
    return reader.locate(time, direction, actualTime);
}

MP4Status MP4TrackReader_setESDescriptorOptions(MP4TrackReader& reader, const MP4ESDescriptorOptions& options)
{
    return MP4_guarded([&] {
        reader.setESDescriptorOptions(options);
        return MP4Status::kOk;
    });
}

MP4Status MP4TrackReader_getDecoderConfig(MP4TrackReader& reader, MP4Handle& bytes)
{
    return reader.getDecoderConfig(bytes);
}
