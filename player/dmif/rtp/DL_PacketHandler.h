#pragma once

#include "player/dmif/DL_Packet.h"

#include <cstdint>

/// The first and last of some time stamps; both -1 when there are none.
struct DL_TimeStampRange {
    int64_t first = -1;
    int64_t last = -1;
};

/// How far the packets of a stream have come, in ticks of its media time.
struct DL_StreamReach {
    int64_t latest = -1; ///< The latest media time that a packet brought; -1 before the first.
    int64_t step = 0;    ///< By how much it last grew: about a frame.
};

/// A stage of a stream's receive chain:
///
///     transport -> DL_RTPDepacketizer -> DL_RTPPacketQueue -> DL_PayloadDepacketizer -> DL_AccessUnitBuffer
///
/// Each stage borrows the next and passes the control calls on to it. None has a lock: in a network session
/// every caller holds the dispatcher's.
class DL_PacketHandler {
public:
    virtual ~DL_PacketHandler() = default;

    /// Delivery begins, for a range in seconds whose end is negative when open. `newPosition` is the play
    /// flag: false when playing resumes after a pause for rebuffering.
    virtual void start(double start, double end, bool newPosition) = 0;

    /// No more data will come.
    virtual void endOfStream() = 0;

    /// False when the stage refused the packet, which is then released.
    virtual bool handlePacket(DL_PacketPtr packet) = 0;

    /// A periodic tick while the stream plays.
    virtual void onTimer() = 0;

    /// Drops everything held.
    virtual void reset() = 0;
};
