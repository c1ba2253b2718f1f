#pragma once

#include "player/dmif/DL_BufferAllocator.h"
#include "player/dmif/net/DL_SDPMediaDescription.h"
#include "player/dmif/rtp/DL_AccessUnitBuffer.h"
#include "player/dmif/rtp/DL_PayloadDepacketizer.h"
#include "player/dmif/rtp/DL_RTPDepacketizer.h"
#include "player/dmif/rtp/DL_RTPPacketQueue.h"
#include "tests/support/Files.h"

#include <atomic>

/// A session clock that stands still until it is moved.
class ManualSessionClock final : public DL_SystemClock {
public:
    [[nodiscard]] uint32_t now() const override { return m_now; }
    void advance(uint32_t milliseconds) { m_now += milliseconds; }

private:
    std::atomic<uint32_t> m_now = 0;
};

/// An access unit, joined into one piece.
struct ReceivedUnit {
    Bytes bytes;
    DL_Packet head; ///< Its pointers are stale.
};

/// The stages of one stream from the RTP receiver to the access-unit buffer, without a channel around them.
struct ReceiveChain {
    /// The map's encoding chooses the payload format.
    ReceiveChain(const DL_SystemClock& clock, const DL_SDPRtpMap& map, size_t memory = 8 * 1024 * 1024);

    /// As if it had come from the network.
    DL_RTPDepacketizer::Verdict receive(std::string_view datagram);

    /// Gives up on missing packets and takes all complete units, and those kept back for a successor that
    /// are due by the media time.
    std::vector<ReceivedUnit> takeUnits(int64_t dueTime = INT64_MIN);

    DL_BufferAllocator allocator;
    DL_RTPTimeMapper timeMapper;
    DL_AccessUnitBuffer buffer;
    std::unique_ptr<DL_PayloadDepacketizer> payload;
    DL_RTPPacketQueue queue;
    DL_RTPDepacketizer rtp;
};
