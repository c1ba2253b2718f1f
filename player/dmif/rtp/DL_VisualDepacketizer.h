#pragma once

#include "player/dmif/rtp/DL_PayloadDepacketizer.h"

/// The payload format "mp4v-es" (RFC 3016): one access unit for each video object plane (VOP).
///
/// A unit may span packets, and a packet may hold several VOPs, whose times then come from their headers. RTP
/// carries no decoding times, so each unit is held back until the next one is complete: when that one is
/// displayed earlier, the held unit's DTS moves before it. A unit that no successor has followed by the time
/// it is due, such as the last one of a stream, is handed on then.
class DL_VisualDepacketizer final : public DL_PayloadDepacketizer {
public:
    DL_VisualDepacketizer(uint32_t esId, uint32_t timeScale, DL_PacketHandler& sink)
        : DL_PayloadDepacketizer(esId, sink), m_timeScale(timeScale)
    {}

    /// Without the video object layer header, a packet that holds several VOPs is refused.
    void setDecoderSpecificInfo(std::span<const uint8_t> info) override;

    bool handlePacket(DL_PacketPtr packet) override;

    /// Also completes, as damaged, a unit that is still being assembled when it falls due: the packet with
    /// its marker has not come.
    void releaseDue(int64_t mediaTime) override;
    [[nodiscard]] bool isHolding() const override { return m_held || pending(); }

private:
    void resetState() override;

    [[nodiscard]] bool handleFirstPacket(DL_PacketPtr packet);
    void accept(DL_PacketPtr packet);
    void noteUnitStart(int64_t time);
    [[nodiscard]] bool cutIntoVOPs(DL_Packet& packet);
    void complete(DL_PacketPtr unit);

    uint32_t m_timeScale;
    uint32_t m_timeIncrementResolution = 0; ///< 0 while unknown.

    DL_PacketPtr m_held;
    int64_t m_previousStartTime = -1;
    int64_t m_currentStartTime = -1;
};
