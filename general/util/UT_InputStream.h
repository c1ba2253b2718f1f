#pragma once

#include "general/os/OS_Status.h"

#include <cstdint>
#include <span>

/// What a stream says of itself: the fields of a DecoderConfigDescriptor (ISO/IEC 14496-1) and its timing.
struct UT_StreamInfo {
    uint32_t timeScale = 0;
    int64_t duration = -1; ///< in ticks; -1 when unknown
    uint32_t objectTypeIndication = 0;
    uint32_t streamType = 0;
    bool upStream = false;
    uint32_t bufferSize = 0;
    uint32_t maxBitrate = 0;
    uint32_t avgBitrate = 0;
    std::span<const uint8_t> decoderSpecificInfo; ///< valid while the stream lives
};

struct UT_StreamUnit {
    uint64_t compositionTime = 0;
    uint64_t decodingTime = 0;
    bool randomAccess = false;
    std::span<const uint8_t> data; ///< valid until the next call of the stream
};

/// The access units of one local file. One channel owns it and uses it on one thread.
class UT_InputStream {
public:
    static constexpr int64_t kUnknownTime = -1;

    virtual ~UT_InputStream() = default;

    virtual OS_Status open(UT_StreamInfo& info) = 0;

    /// kEndOfStream after the last unit; kIoError for damaged data.
    virtual OS_Status nextAccessUnit(UT_StreamUnit& unit) = 0;

    /// Moves to the last random access point not after the time.
    virtual OS_Status seek(uint64_t time, uint64_t& actualTime) = 0;

    /// The time at which seek would arrive, without moving. The default serves a stream of one unit.
    virtual OS_Status findRandomAccessPoint(uint64_t /*time*/, uint64_t& foundTime) const
    {
        foundTime = 0;
        return kOk;
    }

    virtual void close() = 0;

    /// The decoding time of the next unit, or kUnknownTime (also at the end).
    virtual OS_Status nextTimeStamp(int64_t& time) = 0;
};
