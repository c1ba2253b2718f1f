/*
 * Passes the interleaved frames of an RTSP connection to an RTP depacketizer.
 * setInterleavedChannels fixes the range of ids, and start registers this object with the
 * session's reader for that range before it activates the depacketizer. From then on the reader
 * asks getAllocator for memory and delivers through onFrame, until stop unregisters the range. The
 * range must not change between start and stop, because both walk it.
 */
#include "player/dmif/rtsp/DL_RTSPInterleavedChannel.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_SDPMediaDescription.h"
#include "player/dmif/rtp/DL_RTPDepacketizer.h"
#include "player/dmif/rtsp/DL_RTSPSession.h"

#include <algorithm>

namespace {

// Parity decides, not the place in the pair: of 4 and 5, 5 carries RTCP, while a single channel 4
// leaves RTCP without one.
bool carriesRTCP(uint32_t channel)
{
    return channel % 2 != 0;
}

} // namespace

DL_RTSPInterleavedChannel::DL_RTSPInterleavedChannel(DL_RTPDepacketizer& depacketizer,
                                                     const DL_RTSPSession& session,
                                                     const DL_SDPMediaDescription& description)
    : m_depacketizer(depacketizer), m_session(session), m_control(description.getControl())
{}

void DL_RTSPInterleavedChannel::setInterleavedChannels(DL_PortPair channels)
{
    m_idA = channels.rtp;
    // A channel id is one byte in a "$" frame. The limit also bounds the loops over the range: 300
    // becomes 255.
    m_idB = std::min<uint32_t>(channels.rtcp, UINT8_MAX);
}

OS_Status DL_RTSPInterleavedChannel::setServer(std::string_view /*address*/, DL_PortPair /*ports*/)
{
    // TCP loses nothing, and delays sender reports too unevenly to set a clock by them.
    m_depacketizer.setAckMode(false);
    m_depacketizer.setNoRTCPSync(true);
    return kOk;
}

OS_Status DL_RTSPInterleavedChannel::start(const DL_PlayInfo& play)
{
    if (const OS_Status status = registerChannels(); status != kOk) {
        // Registration may have failed halfway, so the ids that were already taken are given back.
        unregisterChannels();
        return status;
    }
    m_depacketizer.activate(play);
    m_started = true;
    m_packets = 0;
    m_bytes = 0;
    return kOk;
}

void DL_RTSPInterleavedChannel::tick()
{
    m_depacketizer.onRTCPTimer();
}

void DL_RTSPInterleavedChannel::stop()
{
    // Comes first, so that no frame reaches the depacketizer once it is deactivated.
    unregisterChannels();
    m_depacketizer.deactivate();
    m_started = false;
}

std::string DL_RTSPInterleavedChannel::getDescription() const
{
    return UT_format("interleave=%d-%d", m_idA, m_idB);
}

void DL_RTSPInterleavedChannel::getStatistics(DL_ChannelStatistics& statistics) const
{
    // Counts RTP alone, since the last start; stop leaves the numbers readable.
    statistics.transportBytes = static_cast<int64_t>(m_bytes);
    statistics.transportPackets = static_cast<int32_t>(m_packets);
}

DL_Allocator& DL_RTSPInterleavedChannel::getAllocator(uint32_t id)
{
    OS_ASSERT(id >= m_idA && id <= m_idB);
    // Must choose by the same rule as onFrame, so that memory from the RTP allocator ends up in
    // handleRTP.
    return carriesRTCP(id) ? m_depacketizer.getRTCPAllocator() : m_depacketizer.getRTPAllocator();
}

void DL_RTSPInterleavedChannel::onFrame(uint32_t id, DL_Datagram frame)
{
    constexpr size_t kLengthFieldSize = 2;

    OS_ASSERT(id >= m_idA && id <= m_idB);
    if (carriesRTCP(id)) {
        m_depacketizer.handleRTCP(frame.bytes());
        return;
    }
    ++m_packets;
    // Counted before the frame is moved away. A frame of 1000 bytes adds 1002; the "$" and the
    // channel byte are left out.
    m_bytes += frame.bytes().size() + kLengthFieldSize;
    m_depacketizer.handleRTP(std::move(frame));
}

OS_Status DL_RTSPInterleavedChannel::registerChannels()
{
    DL_RTSPReader* reader = m_session.getReader();
    if (!reader)
        return kRTSPBrokenConnection;
    for (uint32_t id = m_idA; id <= m_idB; ++id)
        OS_TRY(reader->registerInterleavedChannel(id, *this));
    return kOk;
}

void DL_RTSPInterleavedChannel::unregisterChannels()
{
    if (DL_RTSPReader* reader = m_session.getReader()) {
        // Covers the whole range, even ids that a failed registerChannels did not reach.
        for (uint32_t id = m_idA; id <= m_idB; ++id)
            reader->unregisterInterleavedChannel(id, *this);
    }
}
