#pragma once

#include "player/media/od/OD_ESDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The profile-and-level indications of an initial object descriptor.
struct OD_ProfileLevels {
    uint8_t OD = 0;
    uint8_t scene = 0;
    uint8_t audio = 0;
    uint8_t visual = 0;
    uint8_t graphics = 0;

    bool operator==(const OD_ProfileLevels&) const = default;
};

/// An object descriptor or initial object descriptor: the streams of one media object, or the URL at which
/// they are described. A value; pointers to its ES descriptors last until one is added or removed.
class OD_ObjectDescriptor : public OD_IPMPPointerList {
public:
    uint16_t objectDescriptorID = 0;
    bool isInitial = false;
    bool includeInlineProfileLevelFlag = false; ///< Initial descriptors only.
    OD_ProfileLevels profileLevels;             ///< Initial descriptors only.

    [[nodiscard]] const std::optional<std::string>& getURL() const { return m_url; }
    void setURL(std::optional<std::string> url) { m_url = std::move(url); }

    [[nodiscard]] std::span<const OD_ESDescriptor> getESDs() const { return m_esds; }
    [[nodiscard]] std::span<OD_ESDescriptor> getESDs() { return m_esds; }
    [[nodiscard]] size_t getESDCount() const { return m_esds.size(); }
    /// Null past the end.
    [[nodiscard]] const OD_ESDescriptor* getESD(size_t index) const;
    /// The first with that ES_ID, or null.
    [[nodiscard]] const OD_ESDescriptor* findESD(uint32_t esId) const;
    void addESD(OD_ESDescriptor esd) { m_esds.push_back(std::move(esd)); }
    /// Removes and destroys one of this descriptor's own; false for any other pointer.
    bool removeESD(const OD_ESDescriptor* esd);

    /// Whether an update to `other` would change nothing; includeInlineProfileLevelFlag does not count.
    [[nodiscard]] bool equals(const OD_ObjectDescriptor& other) const;

    /// A copy in which a URL, when there is one, stands in place of the streams and the IPMP pointers.
    void copyTo(OD_ObjectDescriptor& destination) const;

private:
    std::optional<std::string> m_url;
    std::vector<OD_ESDescriptor> m_esds;
};

/// Opaque data for a rights management system, or the URL at which it is found.
struct OD_IPMPDescriptor {
    uint8_t IPMP_DescriptorID = 0;
    uint16_t IPMPS_Type = 0;
    std::vector<uint8_t> data; ///< The characters of a URL when IPMPS_Type is 0.

    [[nodiscard]] bool isURL() const { return IPMPS_Type == 0; }

    bool operator==(const OD_IPMPDescriptor&) const = default;
    [[nodiscard]] bool equals(const OD_IPMPDescriptor& other) const { return *this == other; }
};
