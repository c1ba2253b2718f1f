#pragma once

#include "general/mp4/src/readers/MP4ESDescriptorSource.h"

#include <cstdint>

/// Turns an access unit of an object descriptor track into its transmitted form: every ES_ID_Ref descriptor
/// gains the ES descriptor of the track that it names through the 'mpod' reference, as in use at
/// `decodingTime`. A track without that reference, and a failure, leave the access unit as it is.
MP4Status MP4SLPacket_rewriteODAccessUnit(MP4Track& track, MP4Handle& accessUnit, uint64_t decodingTime,
                                          const MP4ESDescriptorOptionsList& options);

/// Converts a media time of `odTrack` to the media time scale of another track of its movie.
MP4Status MP4SLPacket_mapTimeToTrack(MP4Track& odTrack, uint32_t trackID, uint64_t time, uint64_t& mapped);

enum class MP4SLLengthField { kAbsent, kPresent };

/// Puts an access unit behind an SL packet header (ISO/IEC 14496-1) with a sequence number of five bits, the
/// random access point flag and time stamps of 32 bits.
void MP4SLPacket_write(MP4Handle& packet, uint32_t sequenceNumber, const MP4AccessUnit& unit, MP4Bytes data,
                       MP4SLLengthField length);

/// A sample with its times cut to 32 bits, after adding `timeOffset`.
[[nodiscard]] inline MP4AccessUnit MP4SLPacket_accessUnitOf(const MP4Sample& sample, uint64_t timeOffset)
{
    return {
        .size = sample.size,
        .flags = sample.flags,
        .CTS = static_cast<uint32_t>(sample.compositionTime() + timeOffset),
        .DTS = static_cast<uint32_t>(sample.decodingTime + timeOffset),
        .duration = sample.duration,
    };
}
