#pragma once

#include "player/dmif/rtp/DL_PayloadDepacketizer.h"

#include <optional>
#include <string_view>

class UT_BitReader;

/// The payload format "mpeg4-generic" (RFC 3640): a section of AU-headers, then the access units they
/// describe. A packet's last unit, or fragment of one, stays in the packet; those before it are copied out.
class DL_SimpleDepacketizer final : public DL_PayloadDepacketizer {
public:
    /// `formatParameters` is the text of the stream's fmtp attribute, which need not outlive the call.
    DL_SimpleDepacketizer(uint32_t esId, uint32_t timeScale, std::string_view formatParameters,
                          DL_PacketHandler& sink);

    bool handlePacket(DL_PacketPtr packet) override;

private:
    /// The fields of an AU-header; lengths are in bits.
    struct HeaderFormat {
        std::optional<uint32_t> constantSize;
        uint32_t sizeLength = 0;
        uint32_t indexLength = 0;
        uint32_t indexDeltaLength = 0;
        uint32_t ctsDeltaLength = 0;
        uint32_t dtsDeltaLength = 0;

        [[nodiscard]] static HeaderFormat parse(std::string_view formatParameters);
        [[nodiscard]] bool hasHeaders() const;
        [[nodiscard]] bool isReadable() const;
    };

    /// Emits all units of the packet but the last, and narrows its payload to that one.
    [[nodiscard]] bool unpack(DL_Packet& packet);
    /// Sets the packet's time stamps and returns the unit's size.
    [[nodiscard]] uint32_t readHeader(UT_BitReader& reader, DL_Packet& packet, bool isFirst) const;

    uint32_t m_timeScale;
    HeaderFormat m_format;
};
