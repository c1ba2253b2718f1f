#include "general/mp4/src/readers/MP4TrackReader.h"

#include "general/mp4/src/MP4MovieRecord.h"
#include "general/mp4/src/readers/MP4SLPacket.h"

#include <algorithm>

MP4Status MP4TrackReader::open()
{
    const MP4Track& track = *m_media.track;
    uint32_t movieTimeScale = 0;
    uint32_t mediaTimeScale = 0;
    MP4_TRY(MP4CheckMediaDataReferences(m_media));
    MP4_TRY(MP4GetMovieTimeScale(*track.movie, movieTimeScale));
    MP4_TRY(MP4GetMediaTimeScale(m_media, mediaTimeScale));
    MP4_TRY(MP4GetMediaSampleCount(m_media, m_sampleCount));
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
    const auto toMediaScale = [&](uint64_t time) { return time * mediaTimeScale / movieTimeScale; };
    uint64_t trackTime = 0;
    for (const EditListAtom::Edit& edit : editList.edits()) {
        const uint64_t start = toMediaScale(trackTime);
        trackTime += edit.segmentDuration;
        if (edit.isEmpty())
            continue;
        const auto mediaStart = static_cast<uint64_t>(edit.mediaTime);
        const uint64_t mediaEnd = mediaStart + (toMediaScale(trackTime) - start);
        if (mediaEnd < mediaStart)
            return MP4_FAIL(kInvalidMedia);
        uint32_t firstSample = 0;
        MP4_TRY(MP4MediaTimeToSampleNum(m_media, mediaStart, firstSample));
        m_segments.push_back({std::max(firstSample, 1U), start, mediaEnd});
    }
    return m_segments.empty() ? MP4_FAIL(kInvalidMedia) : MP4Status::kOk;
}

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
    if (data) {
        MP4_TRY(rewrite(*data, sample.decodingTime));
        sample.size = static_cast<uint32_t>(data->size());
    }
    const Segment& segment = m_segments[m_segment];
    unit = MP4SLPacket_accessUnitOf(sample, segment.timeOffset);
    m_sampleDescriptionIndex = sample.descriptionIndex;
    ++m_nextSample;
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
    MP4SLPacket_write(packet, ++m_packetSequenceNumber, unit, m_packetPayload, MP4SLLengthField::kAbsent);
    return MP4Status::kOk;
}

MP4Status MP4TrackReader::seek(uint64_t time, MP4Direction direction, uint64_t& actualTime)
{
    uint64_t syncTime = 0;
    uint32_t sampleNumber = 0;
    MP4_TRY(MP4GetMediaNextInterestingTime(m_media, kMP4SearchSyncSamples | kMP4SearchIncludesStart, time,
                                           direction, syncTime));
    MP4_TRY(MP4MediaTimeToSampleNum(m_media, syncTime, sampleNumber));
    sampleNumber = std::max(sampleNumber, 1U);
    enterSegmentHolding(sampleNumber, syncTime);
    m_nextSample = sampleNumber;
    // With no sample to land on, the reader stands at the end of the track.
    actualTime = syncTime == kMP4NoTime ? time : syncTime;
    return MP4Status::kOk;
}

void MP4TrackReader::enterSegmentHolding(uint32_t sampleNumber, uint64_t time)
{
    while (m_segment + 1 < m_segments.size() && sampleNumber > m_nextSample)
        enterSegment(m_segment + 1);
    while (m_segment > 0 && sampleNumber < m_nextSample)
        enterSegment(m_segment - 1);
    // Going back from the middle of a segment overshoots when the sample lies in that very segment.
    if (m_segment + 1 < m_segments.size() && time >= m_segments[m_segment].mediaEnd
        && sampleNumber >= m_segments[m_segment + 1].firstSample)
        enterSegment(m_segment + 1);
}

MP4Status MP4TrackReader::getDecoderConfig(MP4Handle& bytes) const
{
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
    unit.size = 0;
    return MP4_guarded([&] { return reader.getNextAccessUnit(data, unit); });
}

MP4Status MP4TrackReader_getNextAccessUnitNoDuration(MP4TrackReader& reader, MP4Handle* data,
                                                     MP4AccessUnit& unit)
{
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
                              uint64_t& actualTime)
{
    return reader.seek(time, direction, actualTime);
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
