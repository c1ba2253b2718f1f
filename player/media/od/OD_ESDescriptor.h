#pragma once

#include "player/media/od/OD_Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The records of ISO/IEC 14496-1 that describe one elementary stream. They are values: a copy is deep. Fields
// keep the names that the standard gives them.

/// Which decoder a stream needs, and with what configuration.
struct OD_DecoderConfigDescriptor {
    OD_ObjectType objectTypeIndication = OD_ObjectType::kForbidden;
    OD_StreamType streamType = OD_StreamType::kUnknown;
    bool upStream = false;
    uint32_t bufferSizeDB = 0;
    uint32_t maxBitrate = 0;
    uint32_t avgBitrate = 0;
    std::vector<uint8_t> decoderSpecificInfo; ///< Empty when the stream has none.

    bool operator==(const OD_DecoderConfigDescriptor&) const = default;
    [[nodiscard]] bool equals(const OD_DecoderConfigDescriptor& other) const { return *this == other; }
};

/// The layout of a stream's SL packet headers. A predefined layout has its values filled in.
///
/// The lengths are bit counts as the sender wrote them; whoever reads a header must bound them.
struct OD_SLConfigDescriptor {
    uint8_t predefined = 0;

    bool useAccessUnitStartFlag = false;
    bool useAccessUnitEndFlag = false;
    bool useRandomAccessPointFlag = false;
    bool hasRandomAccessUnitsOnlyFlag = false;
    bool usePaddingFlag = false;
    bool useTimeStampsFlag = false;
    bool useIdleFlag = false;
    bool durationFlag = false;

    uint32_t timeStampResolution = 0;
    uint32_t OCRResolution = 0;
    uint8_t timeStampLength = 0;
    uint8_t OCRLength = 0;
    uint8_t AU_Length = 0;
    uint8_t instantBitrateLength = 0;
    uint8_t degradationPriorityLength = 0;
    uint8_t AU_seqNumLength = 0;
    uint8_t packetSeqNumLength = 0;

    // Present with durationFlag.
    uint32_t timeScale = 0;
    uint16_t accessUnitDuration = 0;
    uint16_t compositionUnitDuration = 0;

    // Present without useTimeStampsFlag.
    uint64_t startDecodingTimeStamp = 0;
    uint64_t startCompositionTimeStamp = 0;

    /// Where streams written before the standard's first corrigendum name their clock.
    std::optional<uint16_t> OCR_ES_Id;

    /// Compares the fields that a bitstream would carry for this descriptor, except the clock.
    [[nodiscard]] bool equals(const OD_SLConfigDescriptor& other) const;
};

/// The IPMP_DescriptorID values by which an object descriptor or an ES descriptor points at the IPMP
/// descriptors of its OD_ODSet.
class OD_IPMPPointerList {
public:
    [[nodiscard]] std::span<const uint8_t> getIPMPPointers() const { return m_ids; }
    [[nodiscard]] size_t getIPMPPointerCount() const { return m_ids.size(); }
    /// 0 past the end.
    [[nodiscard]] uint8_t getIPMPPointer(size_t index) const
    {
        return index < m_ids.size() ? m_ids[index] : 0;
    }
    void addIPMPPointer(uint8_t id) { m_ids.push_back(id); }
    /// Removes the first pointer to `id`; false when there is none.
    bool removeIPMPPointer(uint8_t id);

protected:
    std::vector<uint8_t> m_ids;
};

/// One elementary stream: its identity, what it depends on, and how to unpack and decode it.
struct OD_ESDescriptor : OD_IPMPPointerList {
    uint16_t ES_ID = 0;
    uint8_t streamPriority = 0;
    std::optional<uint16_t> dependsOn_ES_ID; ///< The base layer; present with streamDependenceFlag.
    std::optional<uint16_t> OCR_ES_Id; ///< The stream whose clock it follows; present with OCRstreamFlag.
    std::optional<std::string> URL;
    OD_DecoderConfigDescriptor decoderConfig;
    OD_SLConfigDescriptor slConfig;

    [[nodiscard]] bool equals(const OD_ESDescriptor& other) const;
};
