#pragma once

#include "general/os/OS_Status.h"
#include "player/dmif/net/DL_SDPMediaDescription.h"

#include <optional>
#include <span>

/// The "isma-compliance" attribute. A version is major * 65536 + minor.
struct DL_SDPIsmaCompliance {
    uint32_t profile = 0;
    uint32_t lowestVersion = 0;
    uint32_t authoredVersion = 0;
};

/// A presentation as an SDP text (RFC 2327) describes it. The text is not copied and must outlive it.
/// Lines that are not understood are ignored, and malformed numbers read as 0.
class DL_SDPSessionDescription {
public:
    /// Far more "m=" sections than a presentation can have; each may copy the session's address.
    static constexpr size_t kMaxMediaCount = 1024;

    /// The address that holds unless the text names another.
    void setConnectionAddress(std::string_view address);

    /// kOutOfMemory; kNotImplemented for more than kMaxMediaCount sections.
    OS_Status parse(DL_SDPParser& parser);
    OS_Status parseText(std::string_view text);

    [[nodiscard]] std::span<const DL_SDPMediaDescription> getMedia() const { return m_media; }
    [[nodiscard]] size_t getMediaCount() const { return m_media.size(); }
    /// Null past the end.
    [[nodiscard]] const DL_SDPMediaDescription* getMedia(size_t index) const;
    /// The first medium with that control, compared without case, or null.
    [[nodiscard]] const DL_SDPMediaDescription* findMediaByControl(std::string_view control) const;

    [[nodiscard]] std::string_view getName() const { return m_name; }
    [[nodiscard]] std::string_view getControl() const { return m_control; }
    [[nodiscard]] const std::string& getConnectionAddress() const { return m_connectionAddress; }
    [[nodiscard]] uint32_t getTTL() const { return m_ttl; }
    /// The bytes of the initial object descriptor, when the text carries one.
    [[nodiscard]] const std::optional<std::vector<uint8_t>>& getIOD() const { return m_iod; }
    [[nodiscard]] double getRangeStart() const { return m_rangeStart; }
    /// Seconds; negative when unknown.
    [[nodiscard]] double getRangeEnd() const { return m_rangeEnd; }
    [[nodiscard]] const std::optional<DL_SDPIsmaCompliance>& getIsmaCompliance() const { return m_isma; }
    /// The attributes that have no getter.
    [[nodiscard]] const StringPairMap& getAttributes() const { return m_attributes; }

private:
    void parseConnection(const DL_SDPParser& parser);
    OS_Status parseAttribute(const DL_SDPParser& parser);
    OS_Status parseIOD(std::string_view url);
    OS_Status parseMediaList(DL_SDPParser& parser);

    StringPairMap m_attributes;
    std::string_view m_name;
    std::string m_connectionAddress;
    uint32_t m_ttl = 0;
    std::string_view m_control;
    std::optional<std::vector<uint8_t>> m_iod;
    double m_rangeStart = 0.0;
    double m_rangeEnd = -1.0;
    std::vector<DL_SDPMediaDescription> m_media;
    std::optional<DL_SDPIsmaCompliance> m_isma;
};
