#include "player/dmif/net/DL_SDPMediaDescription.h"

#include "general/os/OS_Debug.h"
#include "player/dmif/net/DL_SDPParser.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"

#include <algorithm>

namespace {

/// The last four bytes of a hexadecimal text.
uint32_t parseVersionId(std::string_view text)
{
    UT_TextScanner scanner(text);
    uint32_t id = 0;
    for (int byte = scanner.readHexByte(); byte >= 0; byte = scanner.readHexByte())
        id = id << 8 | static_cast<uint32_t>(byte);
    return id;
}

} // namespace

void DL_SDPMediaDescription::inherit(const DL_SDPSessionDescription& session)
{
    m_connectionAddress = session.getConnectionAddress();
    m_ttl = session.getTTL();
    m_rangeEnd = session.getRangeEnd();
}

bool DL_SDPMediaDescription::parse(DL_SDPParser& parser)
{
    parseMediaLine(parser);
    while (parser.HasMoreLines()) {
        switch (parser.NextLine()) {
        case 'a': parseAttribute(parser); break;
        case 'c': parseConnection(parser); break;
        case 'm': return true;
        default: break;
        }
    }
    return false;
}

const DL_SDPRtpMap* DL_SDPMediaDescription::findRtpMap(std::string_view encoding) const
{
    const auto found = std::ranges::find_if(m_rtpMaps, [encoding](const DL_SDPRtpMap& map) {
        return OS_equalsIgnoreCase(map.encoding, encoding);
    });
    return found == m_rtpMaps.end() ? nullptr : &*found;
}

void DL_SDPMediaDescription::parseMediaLine(const DL_SDPParser& parser)
{
    OS_ASSERT(parser.GetType() == 'm');
    UT_TextScanner scanner(parser.GetLineValue());
    m_mediaType = scanner.readToken();
    scanner.skipBlanks();
    m_port = scanner.readUnsigned();
    m_portCount = scanner.accept('/') ? scanner.readUnsigned() : 1;
    scanner.skipBlanks();
    m_protocol = scanner.readToken();
    scanner.skipBlanks();
    m_payloadType = scanner.readUnsigned();
}

void DL_SDPMediaDescription::parseConnection(const DL_SDPParser& parser)
{
    const DL_SDPConnection connection = parser.ParseConnection();
    m_ttl = connection.ttl;
    if (!connection.address.empty())
        m_connectionAddress = connection.address;
}

void DL_SDPMediaDescription::parseAttribute(const DL_SDPParser& parser)
{
    switch (parser.getAttributeCode()) {
    case DL_SDPAttribute::kControl: m_control = parser.getAttributeValue(); break;
    case DL_SDPAttribute::kRange: m_rangeEnd = parser.GetAttributeRange().end; break;
    case DL_SDPAttribute::kRtpMap: parseRtpMap(parser.getAttributeValue()); break;
    case DL_SDPAttribute::kFecScheme: m_fecScheme = parser.GetAttributeUnsigned(); break;
    case DL_SDPAttribute::kFormatParameters: parseFormatParameters(parser.getAttributeValue()); break;
    case DL_SDPAttribute::kESID: m_esId = parser.GetAttributeUnsigned(); break;
    case DL_SDPAttribute::kVersionId: m_versionId = parseVersionId(parser.getAttributeValue()); break;
    default: m_attributes.add(parser.GetAttributeName(), parser.getAttributeValue()); break;
    }
}

void DL_SDPMediaDescription::parseRtpMap(std::string_view value)
{
    // RTP has no more payload types, and every fmtp line visits all maps.
    constexpr size_t kMaxRtpMaps = 128;
    if (m_rtpMaps.size() == kMaxRtpMaps)
        return;

    UT_TextScanner scanner(value);
    DL_SDPRtpMap& map = m_rtpMaps.emplace_back();
    map.payloadType = scanner.readUnsigned();
    scanner.skipBlanks();
    map.encoding = scanner.readUntil('/');
    if (scanner.accept('/'))
        map.clockRate = scanner.readUnsigned();
}

void DL_SDPMediaDescription::parseFormatParameters(std::string_view value)
{
    UT_TextScanner scanner(value);
    const uint32_t format = scanner.readUnsigned();
    scanner.skipBlanks();
    for (DL_SDPRtpMap& map : m_rtpMaps) {
        if (map.payloadType == format)
            map.fmtp = scanner.current();
    }
}
