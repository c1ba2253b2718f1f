#pragma once

#include "general/util/UT_SLConfig.h"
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
using OD_SLConfigDescriptor = UT_SLConfig;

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
