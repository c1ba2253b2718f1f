#pragma once

#include "player/dmif/net/StringPairMap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DL_SDPParser;
class DL_SDPSessionDescription;

/// One "rtpmap" attribute, with the format parameters of its payload type.
struct DL_SDPRtpMap {
    uint32_t payloadType = 0;
    std::string_view encoding;
    uint32_t clockRate = 0; ///< 0 when not given.
    std::string_view fmtp;
};

/// One "m=" section of an SDP text. Its views point into that text.
class DL_SDPMediaDescription {
public:
    /// Takes over the session's connection and range, which the section may then override.
    void inherit(const DL_SDPSessionDescription& session);

    /// Reads from the parser's current line, an "m=" line. True when it stopped on another one.
    bool parse(DL_SDPParser& parser);

    [[nodiscard]] const std::string& getConnectionAddress() const { return m_connectionAddress; }
    [[nodiscard]] uint32_t getTTL() const { return m_ttl; }
    [[nodiscard]] std::string_view getControl() const { return m_control; }
    [[nodiscard]] std::string_view getProtocol() const { return m_protocol; }
    [[nodiscard]] std::string_view getMediaType() const { return m_mediaType; }
    [[nodiscard]] uint32_t getPort() const { return m_port; }
    [[nodiscard]] uint32_t getPortCount() const { return m_portCount; }
    /// The first format of the "m=" line.
    [[nodiscard]] uint32_t getPayloadType() const { return m_payloadType; }
    /// The first map of an encoding, whose name is compared without case, or null.
    [[nodiscard]] const DL_SDPRtpMap* findRtpMap(std::string_view encoding) const;
    [[nodiscard]] uint32_t getESID() const { return m_esId; }
    /// Seconds; negative when unknown.
    [[nodiscard]] double getRangeEnd() const { return m_rangeEnd; }
    /// The attributes that have no getter.
    [[nodiscard]] const StringPairMap& getAttributes() const { return m_attributes; }
    [[nodiscard]] uint32_t getFecScheme() const { return m_fecScheme; }
    [[nodiscard]] uint32_t getVersionId() const { return m_versionId; }

private:
    void parseMediaLine(const DL_SDPParser& parser);
    void parseConnection(const DL_SDPParser& parser);
    void parseAttribute(const DL_SDPParser& parser);
    void parseRtpMap(std::string_view value);
    void parseFormatParameters(std::string_view value);

    StringPairMap m_attributes;
    std::string m_connectionAddress;
    uint32_t m_ttl = 0;
    std::string_view m_control;
    std::string_view m_protocol;
    std::string_view m_mediaType;
    uint32_t m_port = 0;
    uint32_t m_portCount = 1;
    uint32_t m_payloadType = 0;
    std::vector<DL_SDPRtpMap> m_rtpMaps;
    uint32_t m_esId = 0;
    double m_rangeEnd = -1.0;
    uint32_t m_fecScheme = 0;
    uint32_t m_versionId = 0;
};
