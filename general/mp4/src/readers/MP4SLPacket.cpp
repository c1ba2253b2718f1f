/*
 * Wraps media samples in SL packets, and makes object descriptor samples usable outside the file.
 * Such a sample holds commands that refer to tracks by index; MP4SLPacket_rewriteODAccessUnit
 * parses each command, lets ReferenceResolver add the matching ES descriptors, and serialises it
 * again. getMediaSLPacket fetches the sample, rewrites it if its handler calls for that, and
 * passes it to MP4SLPacket_write, which puts the header in front.
 */
#include "general/mp4/src/readers/MP4SLPacket.h"

#include "general/mp4/src/MP4MovieRecord.h"
#include "general/mp4/src/descriptors/MP4Commands.h"

namespace {

// The first header byte holds the sequence number in its upper five bits and the three flags below
// it.
constexpr uint32_t kSequenceNumberShift = 3;
constexpr uint32_t kRandomAccessPointFlag = 0x04;
constexpr uint32_t kDecodingTimeStampFlag = 0x02;
constexpr uint32_t kCompositionTimeStampFlag = 0x01;

/// Adds ES descriptors to the commands of one access unit.
class ReferenceResolver {
public:
    ReferenceResolver(MP4Track& track, MP4Words trackIDs, uint64_t decodingTime,
                      const MP4ESDescriptorOptionsList& options)
        : m_track(track), m_trackIDs(trackIDs), m_decodingTime(decodingTime), m_source(*track.movie, options)
    {}

    // Two kinds of command can carry references; others pass through unchanged. An ES descriptor
    // update holds them directly, an object descriptor update one level down, in its object
    // descriptors.
    MP4Status resolveIn(MP4DescriptorRecord& command)
    {
        if (auto* const update = dynamic_cast<MP4ESDescriptorUpdate*>(&command))
            return resolveAll(update->otherDescriptors, update->esDescriptors);
        if (auto* const update = dynamic_cast<MP4ObjectDescriptorUpdate*>(&command)) {
            for (const MP4DescriptorPtr& descriptor : update->objectDescriptors) {
                if (auto* const object = dynamic_cast<MP4ObjectDescriptor*>(descriptor.get()))
                    MP4_TRY(resolveAll(object->trackReferences, object->esDescriptors));
            }
        }
        return MP4Status::kOk;
    }

private:
    template <class List>
    MP4Status resolveAll(const List& descriptors, MP4DescriptorList& streams)
    {
        for (const auto& descriptor : descriptors) {
            if (const auto* const reference = dynamic_cast<const MP4ES_ID_RefDescriptor*>(descriptor.get()))
                MP4_TRY(resolve(reference->refIndex, streams));
        }
        return MP4Status::kOk;
    }

    MP4Status resolve(uint32_t refIndex, MP4DescriptorList& streams)
    {
        // Indices count from 1: with three track IDs, 1 to 3 are valid and 1 picks m_trackIDs[0].
        if (refIndex == 0 || refIndex > m_trackIDs.size())
            return MP4_FAIL(kInvalidMedia);
        const uint32_t trackID = m_trackIDs[refIndex - 1];
        uint64_t time = 0;
        MP4DescriptorPtr stream;
        // The decoding time is in the units of the object descriptor track, but the sample
        // description is looked up in the target's media time.
        MP4_TRY(MP4SLPacket_mapTimeToTrack(m_track, trackID, m_decodingTime, time));
        MP4_TRY(m_source.make(trackID, time, stream));
        streams.append(std::move(stream));
        return MP4Status::kOk;
    }

    MP4Track& m_track;
    MP4Words m_trackIDs;
    uint64_t m_decodingTime;
    // One source serves the whole access unit, so its size limit covers all the commands together.
    MP4ESDescriptorSource m_source;
};

MP4Status getTimeScaleOf(MP4Track& track, uint32_t& timeScale)
{
    MP4Media* media = nullptr;
    MP4_TRY(MP4GetTrackMedia(track, media));
    return MP4GetMediaTimeScale(*media, timeScale);
}

MP4Status getMediaSLPacket(MP4Media& media, uint64_t mediaTime, uint32_t sequenceNumber, MP4Handle& packet,
                           MP4SampleTimes& times)
{
    MP4Handle data;
    MP4Sample sample;
    uint32_t handlerType = 0;
    MP4_TRY(MP4GetMediaSample(media, mediaTime, data, sample));
    MP4_TRY(MP4GetMediaHandlerDescription(media, handlerType));
    if (handlerType == kMP4ClockReferenceHandler)
        return MP4_FAIL(kNotImplemented);
    // This has to happen before the packet is written, since the rewriting changes the length of
    // the data.
    if (handlerType == kMP4ObjectDescriptorHandler)
        MP4_TRY(MP4SLPacket_rewriteODAccessUnit(*media.track, data, sample.decodingTime, {}));
    times = sample;
    MP4SLPacket_write(packet, sequenceNumber, MP4SLPacket_accessUnitOf(sample, 0, 0), data,
                      MP4SLLengthField::kPresent);
    return MP4Status::kOk;
}

} // namespace

MP4Status MP4SLPacket_mapTimeToTrack(MP4Track& odTrack, uint32_t trackID, uint64_t time, uint64_t& mapped)
{
    MP4Track* target = nullptr;
    uint32_t fromScale = 0;
    uint32_t toScale = 0;
    MP4_TRY(MP4GetMovieTrack(*odTrack.movie, trackID, target));
    MP4_TRY(getTimeScaleOf(odTrack, fromScale));
    MP4_TRY(getTimeScaleOf(*target, toScale));
    // The scale is the divisor below.
    if (fromScale == 0)
        return MP4_FAIL(kInvalidMedia);
    // Time 1500 at scale 600 becomes 1500 * 90000 / 600 = 225000 at scale 90000. The division
    // rounds down.
    mapped = time * toScale / fromScale;
    return MP4Status::kOk;
}

MP4Status MP4SLPacket_rewriteODAccessUnit(MP4Track& track, MP4Handle& accessUnit, uint64_t decodingTime,
                                          const MP4ESDescriptorOptionsList& options)
{
    std::optional<MP4Words> trackIDs;
    MP4_TRY(MP4GetTrackReference(track, kMP4ObjectDescriptorReference, trackIDs));
    // Without the reference no index can be resolved, so the access unit stays as it is.
    if (!trackIDs)
        return MP4Status::kOk;

    ReferenceResolver resolver(track, *trackIDs, decodingTime, options);
    MP4Handle rewritten;
    for (MP4MemoryInputStream stream(accessUnit); stream.available() > 0;) {
        MP4DescriptorPtr command;
        MP4_TRY(MP4Commands_parseCommand(stream, command));
        MP4_TRY(resolver.resolveIn(*command));
        // The size must be worked out again, because the added descriptors have made the command
        // longer than it was when read.
        MP4_TRY(command->calculateSize());
        rewritten.resize(rewritten.size() + command->size());
        // The resize has just added room for this command at the end, so it goes into the last
        // size() bytes.
        MP4_TRY(command->serialize(std::span(rewritten).last(command->size())));
    }
    // The stream reads from accessUnit, so it is replaced only after the loop. A command that
    // fails leaves it untouched.
    accessUnit.assign(rewritten.begin(), rewritten.end());
    return MP4Status::kOk;
}

void MP4SLPacket_write(MP4Handle& packet, uint32_t sequenceNumber, const MP4AccessUnit& unit, MP4Bytes data,
                       MP4SLLengthField length)
{
    const bool hasDTS = (unit.flags & kMP4SampleHasCompositionOffset) != 0;
    // Taking the stream by value lets the same code run twice, first to measure and then to write.
    const auto writeTo = [&](MP4OutputStream out) {
        // write8 keeps the lowest byte, so the sequence number wraps at 32. For number 33 at a
        // random access point without a DTS, 0x108 | 0x04 | 0x01 = 0x10D is written as 0x0D, which
        // carries number 1.
        out.write8(sequenceNumber << kSequenceNumberShift
                   | (unit.isRandomAccessPoint() ? kRandomAccessPointFlag : 0)
                   | (hasDTS ? kDecodingTimeStampFlag : 0) | kCompositionTimeStampFlag);
        if (hasDTS)
            out.write32(static_cast<uint32_t>(unit.DTS));
        // Time stamps keep their lowest 32 bits.
        out.write32(static_cast<uint32_t>(unit.CTS));
        if (length == MP4SLLengthField::kPresent)
            out.write32(static_cast<uint32_t>(data.size()));
        out.writeBytes(data);
        return out.bytesWritten();
    };
    // `data` must not point into `packet`, whose storage may move here. With a DTS and a length
    // field the header takes 1 + 4 + 4 + 4 = 13 bytes, and the data follows.
    packet.resize(writeTo(MP4OutputStream()));
    writeTo(MP4OutputStream(packet));
}

MP4Status MP4GetMediaSLPacket(MP4Media& media, uint64_t mediaTime, uint32_t sequenceNumber, MP4Handle& packet,
                              MP4SampleTimes& times)
{
    return MP4_guarded([&] { return getMediaSLPacket(media, mediaTime, sequenceNumber, packet, times); });
}
