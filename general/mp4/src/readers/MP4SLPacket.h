#pragma once

#include "general/mp4/src/readers/MP4ESDescriptorSource.h"

#include <algorithm>
#include <climits>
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

/// A time on a track's timeline, in its media time scale: modulo 2^32, or negative, down to -2^31.
[[nodiscard]] inline int64_t MP4SLPacket_trackTime(uint64_t mediaTime, uint64_t offset)
{
    constexpr int64_t kEarliest = INT32_MIN;
    const auto time = static_cast<int64_t>(mediaTime + offset); // modulo 2^64
    return time >= 0 ? time & UINT32_MAX : std::max(time, kEarliest);
}

/// A sample as it is delivered when its media times move by `offset` (modulo 2^64, so that it may be
/// negative), and its decoding time by `decodingShift` more.
[[nodiscard]] inline MP4AccessUnit MP4SLPacket_accessUnitOf(const MP4Sample& sample, uint64_t offset,
                                                            uint64_t decodingShift)
{
    return {
        .size = sample.size,
        .flags = sample.flags,
        .CTS = MP4SLPacket_trackTime(sample.compositionTime(), offset),
        .DTS = MP4SLPacket_trackTime(sample.decodingTime, offset - decodingShift),
        .duration = sample.duration,
    };
}
