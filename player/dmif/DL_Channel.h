#pragma once

#include "lumisto/status.h"
#include "player/dmif/DL_ChannelStatistics.h"
#include "player/dmif/DL_Packet.h"
#include "player/media/od/OD_ESDescriptor.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// A span of time stamps in a channel's time scale; -1 where there is none.
struct DL_TimeRange {
    int64_t first = -1;
    int64_t last = -1;
};

/// What the media layer tells a session about a stream that it attaches. A value: a copy owns its bytes.
struct DL_ChannelSetup {
    uint32_t maxBitrate = 0; ///< Bits per second.
    uint32_t avgBitrate = 0;
    uint32_t bufferSizeDB = 0; ///< Bytes.
    float bufferTime = 0.0f;   ///< Seconds of prebuffering.
    float maxJitter = 0.0f;    ///< Seconds.
    float margin = 0.0f;       ///< Seconds: 0.01 for a continuous stream, 0 for a discrete one.
    OD_SLConfigDescriptor slConfig;
    OD_StreamType streamType = OD_StreamType::kUnknown;
    std::vector<uint8_t> decoderSpecificInfo;
};

/// One elementary stream of a session, from which the media layer pulls time-stamped access units.
///
/// The session owns its channels from init to deinit, and attaches, starts and stops them. A channel is used
/// on the host's thread, except that the decoding thread may give a unit back.
class DL_Channel {
public:
    virtual ~DL_Channel() = default;

    /// Lends out the next access unit, which must be given back before another is asked for.
    /// kEndOfStream and kNoData (nothing available now) are ordinary outcomes.
    virtual OS_Status nextAccessUnit(DL_Packet*& unit) = 0;
    virtual void releaseAccessUnit(DL_Packet* unit) = 0;

    virtual OS_Status getBufferedTimeRange(DL_TimeRange& range) = 0;

    /// Lets a late decoder jump ahead to the last random access point at or before `time` (ticks).
    /// `newTime` is that point's time, or -1 when the channel did not move.
    virtual OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) = 0;

    /// The media time, in ticks, that a playing channel has reached at a time of OS_getMilliseconds.
    [[nodiscard]] virtual int64_t getMediaTimeAt(int64_t milliseconds) = 0;

    /// Ticks per second.
    [[nodiscard]] virtual uint32_t getTimeScale() const = 0;
    [[nodiscard]] virtual uint32_t getESID() const = 0;
    /// Seconds; -1.0 when unknown.
    [[nodiscard]] virtual double getDuration() const = 0;
    [[nodiscard]] virtual bool isAttached() const = 0;
    /// Empty when the channel knows none. The bytes live as long as the channel.
    [[nodiscard]] virtual std::span<const uint8_t> getDecoderSpecificInfo() const = 0;
    [[nodiscard]] virtual OD_StreamType getStreamType() const = 0;
    /// The 24 bits by which a producer can mark the version of its encoder; 0 when there are none.
    [[nodiscard]] virtual uint32_t getVersionId() const = 0;
    /// A name to show.
    [[nodiscard]] virtual std::string getName() const = 0;
    [[nodiscard]] virtual DL_ChannelStatistics getStatistics() = 0;
};
