#pragma once

#include "general/mp4/src/readers/MP4ESDescriptorSource.h"

#include <cstdint>
#include <vector>

class EditListAtom;

/// Hands out the samples of a track in decoding order, following the edits that the track had when the reader
/// was opened, with the times of MP4AccessUnit. Edit rates are ignored. Each edit is decoded from the sync
/// sample that its first picture needs, and the sound at the start of the track from up to a second before,
/// as the decoders need the samples before; so samples before an edit's media time are decoded but not shown.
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

    /// `time` is on the track's timeline; `actualTime` is the decoding time that the sample reached will be
    /// delivered with.
    MP4Status seek(uint64_t time, MP4Direction direction, int64_t& actualTime);
    /// Where seek() would arrive, without moving.
    MP4Status locate(uint64_t time, MP4Direction direction, int64_t& actualTime) const;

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
        uint64_t mediaStart = 0;
        uint64_t mediaEnd = kMP4NoTime;
        uint64_t trackStart = 0;
        uint64_t trackEnd = kMP4NoTime;

        /// What takes a media time to the track's timeline, modulo 2^64.
        [[nodiscard]] uint64_t offset() const { return trackStart - mediaStart; }
    };

    /// A sample to go on from, and the edit that it is played in.
    struct Position {
        size_t segment = 0;
        uint32_t sampleNumber = 1;
        int64_t decodingTime = 0;
    };

    /// Turns a sample as it is stored into the access unit to deliver.
    virtual MP4Status rewrite(MP4Handle&, uint64_t /*decodingTime*/) { return MP4Status::kOk; }

    MP4Status loadSegments(const EditListAtom& editList, uint32_t movieTimeScale, uint32_t mediaTimeScale);
    MP4Status findStart(uint64_t compositionTime, uint32_t& sampleNumber, MP4SampleTimes& times) const;
    [[nodiscard]] size_t segmentAt(uint64_t time) const;
    MP4Status find(uint64_t time, MP4Direction direction, Position& position) const;
    void enterSegment(size_t segment);

    std::vector<Segment> m_segments;
    size_t m_segment = 0; ///< One past the last when that has been played.
    uint32_t m_sampleCount = 0;
    uint32_t m_nextSample = 1;
    uint32_t m_sampleDescriptionIndex = 1;
    uint32_t m_packetSequenceNumber = 0;
    uint64_t m_decodingShift = 0;
    uint64_t m_preroll = 0; ///< How long before its media time the edit that starts the track is decoded.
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
