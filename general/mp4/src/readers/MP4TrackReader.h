#pragma once

#include "general/mp4/src/readers/MP4ESDescriptorSource.h"

#include <cstdint>
#include <vector>

class EditListAtom;

/// Hands out the samples of a track in decoding order, following the edits that the track had when the reader
/// was opened. Edit rates are ignored. A time stamp is the sample's media time plus the start of its edit:
/// the edit's own media time is not taken off, as a seek may land on a sync sample before it.
class MP4TrackReader {
public:
    explicit MP4TrackReader(MP4Media& media) : m_media(media) {}
    MP4TrackReader(const MP4TrackReader&) = delete;
    MP4TrackReader& operator=(const MP4TrackReader&) = delete;
    virtual ~MP4TrackReader() = default;

    /// Checks that the data can be reached and moves to the start; nothing else may be called before.
    MP4Status open();

    /// After a failure the reader stays on the sample.
    MP4Status getNextAccessUnit(MP4Handle* data, MP4AccessUnit& unit);
    MP4Status getNextPacket(MP4Handle& packet);
    MP4Status seek(uint64_t time, MP4Direction direction, uint64_t& actualTime);
    MP4Status getDecoderConfig(MP4Handle& bytes) const;
    void setESDescriptorOptions(const MP4ESDescriptorOptions& options) { m_options.add(options); }

protected:
    MP4Media& m_media;
    MP4ESDescriptorOptionsList m_options;

private:
    /// An edit that is not empty, or the whole media if there are no edits. Times are in the media time
    /// scale.
    struct Segment {
        uint32_t firstSample = 1;
        uint64_t timeOffset = 0;
        uint64_t mediaEnd = kMP4NoTime;
    };

    /// Turns a sample as it is stored into the access unit to deliver.
    virtual MP4Status rewrite(MP4Handle&, uint64_t /*decodingTime*/) { return MP4Status::kOk; }

    MP4Status loadSegments(const EditListAtom& editList, uint32_t movieTimeScale, uint32_t mediaTimeScale);
    void enterSegment(size_t segment);
    void enterSegmentHolding(uint32_t sampleNumber, uint64_t time);

    std::vector<Segment> m_segments;
    size_t m_segment = 0; ///< One past the last when that has been played.
    uint32_t m_sampleCount = 0;
    uint32_t m_nextSample = 1;
    uint32_t m_sampleDescriptionIndex = 1;
    uint32_t m_packetSequenceNumber = 0;
    MP4Handle m_packetPayload;
};

using MP4OrdinaryTrackReader = MP4TrackReader;

/// The reader of an object descriptor track, whose access units must gain their ES descriptors.
class MP4ODTrackReader final : public MP4TrackReader {
public:
    using MP4TrackReader::MP4TrackReader;

private:
    MP4Status rewrite(MP4Handle& data, uint64_t decodingTime) override;
};
