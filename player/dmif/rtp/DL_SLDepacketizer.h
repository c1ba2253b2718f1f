#pragma once

#include "player/dmif/net/DL_SystemClock.h"
#include "player/dmif/rtp/DL_PayloadDepacketizer.h"
#include "player/dmif/rtp/DL_RTPTimeMapper.h"
#include "player/media/od/OD_ESDescriptor.h"

#include <optional>

class UT_BitReader;

/// The payload format "X-MP4-ES": each payload is an SL packet (ISO/IEC 14496-1) whose access-unit end flag,
/// sequence number and composition time stamp travel in the RTP header instead of its own.
class DL_SLDepacketizer final : public DL_PayloadDepacketizer {
public:
    /// Time stamps are unwrapped against the mapper's clock or, when it is null, against the previous unit.
    /// `clockRate` is that of the RTP time stamps, which time the units of a layout without time stamps or
    /// durations.
    DL_SLDepacketizer(uint32_t esId, uint32_t clockRate, const DL_SystemClock& clock,
                      const DL_RTPTimeMapper* timeMapper, DL_PacketHandler& sink)
        : DL_PayloadDepacketizer(esId, sink), m_clockRate(clockRate), m_clock(clock), m_timeMapper(timeMapper)
    {}

    /// Without a configuration every packet is refused.
    void setSLConfig(const OD_SLConfigDescriptor* config) override;
    void getStatistics(DL_ChannelStatistics& statistics) const override;

    bool handlePacket(DL_PacketPtr packet) override;

private:
    /// A stream time and the clock time at which the packet that showed it came.
    struct TimeReference {
        int64_t time = 0;
        uint32_t arrival = 0;
    };

    struct Flags {
        bool startsUnit = false;
        bool hasOCR = false;
        bool isIdle = false;
        bool isPaddingOnly = false;
    };

    /// Everything that is learnt from packets.
    struct State {
        bool lastEndFlag = true;
        std::optional<TimeReference> lastOCR;
        std::optional<TimeReference> lastCTS; ///< Unset until a unit has begun.
        int64_t lastDTS = 0;
        uint32_t auSequenceBase = 0; ///< The number in the header of unit 0.
        int32_t lastAUSequenceNumber = -1;
        uint64_t payloadBytes = 0;
        uint32_t packets = 0;
    };

    void resetState() override;

    [[nodiscard]] Flags readFlags(UT_BitReader& reader, DL_Packet& packet) const;
    [[nodiscard]] bool handlePadding(DL_PacketPtr packet, const Flags& flags);
    void readPacketFields(UT_BitReader& reader, DL_Packet& packet, bool hasOCR) const;
    [[nodiscard]] bool readUnitFields(UT_BitReader& reader, DL_Packet& packet);
    [[nodiscard]] int32_t readAUSequenceNumber(UT_BitReader& reader);
    void readTimeStamps(UT_BitReader& reader, DL_Packet& packet, bool hasDTS) const;
    [[nodiscard]] bool deriveTimeStamps(DL_Packet& packet) const;
    void checkTimeStampOrder(DL_Packet& packet) const;
    void checkUnitSequence(DL_Packet& packet);
    [[nodiscard]] bool continuesPendingUnit(const DL_Packet& packet);
    void remember(const DL_Packet& packet, const Flags& flags);
    void append(DL_PacketPtr packet);

    [[nodiscard]] TimeReference referenceFor(const DL_Packet& packet) const;
    [[nodiscard]] int64_t unwrap(uint64_t value, unsigned bits, TimeReference reference,
                                 uint32_t arrival) const;

    uint32_t m_clockRate;
    const DL_SystemClock& m_clock;
    const DL_RTPTimeMapper* m_timeMapper;
    std::optional<OD_SLConfigDescriptor> m_slConfig;
    State m_state;
};
