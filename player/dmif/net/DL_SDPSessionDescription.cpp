/*
 * Fills the session from an SDP text and builds one media description for each "m=" section. Lines
 * before the first "m=" belong to the session; from there parseMediaList lends the same parser to
 * one medium after another, each reading its own section. A medium inherits from the session
 * before it reads, so whatever it shall take over, such as an address given to
 * setConnectionAddress, has to be set by then. An error ends the parse at once and leaves what was
 * already read in place.
 */
#include "player/dmif/net/DL_SDPSessionDescription.h"

#include "general/os/OS_Debug.h"
#include "player/dmif/net/DL_SDPParser.h"

#include <algorithm>

namespace {

bool isIODMediaType(UT_StringSlice type)
{
    // The comparison ignores case. For any other type parseIOD passes over the attribute without
    // an error.
    return type.equalsIgnoreCase("application/mpeg4-iod") || type.equalsIgnoreCase("application/x-mpeg4-iod")
           || type.equalsIgnoreCase("application/x-mp4-iod");
}

/// Reads a comma and "major[.minor]".
uint32_t readVersion(UT_TextScanner& scanner)
{
    // The comma may be missing, since the result of accept is not looked at. ",2.1" gives 2 *
    // 65536 + 1 = 131073, and ",1" gives 65536 because no dot means minor 0.
    scanner.skipBlanks();
    scanner.accept(',');
    scanner.skipBlanks();
    const uint32_t major = scanner.readUnsigned();
    const uint32_t minor = scanner.accept('.') ? scanner.readUnsigned() : 0;
    return (major << 16) + minor;
}

DL_SDPIsmaCompliance parseIsmaCompliance(std::string_view value)
{
    UT_TextScanner scanner(value);
    scanner.skipBlanks();
    // Braced initializers run from left to right, so the shared scanner meets the numbers in text
    // order: "1,1.0,2.1" gives 1, 65536 and 131073. As arguments of a function call the two
    // readVersion calls would have no fixed order.
    return {.profile = scanner.readUnsigned(),
            .lowestVersion = readVersion(scanner),
            .authoredVersion = readVersion(scanner)};
}

} // namespace

void DL_SDPSessionDescription::setConnectionAddress(std::string_view address)
{
    // Every medium copies it. This is already too long for a host name, and so still fails as one.
    constexpr size_t kMaxLength = 1024;
    // Unlike the name and the control, this is a copy, so the argument need not outlive the call.
    m_connectionAddress = address.substr(0, kMaxLength);
}

OS_Status DL_SDPSessionDescription::parse(DL_SDPParser& parser)
{
    while (parser.HasMoreLines()) {
        switch (parser.NextLine()) {
        case 'a': OS_TRY(parseAttribute(parser)); break;
        case 'c': parseConnection(parser); break;
        case 'm': OS_TRY(parseMediaList(parser)); break;
        case 's': m_name = parser.GetLineValue(); break;
        default: break;
        }
    }
    return kOk;
}

OS_Status DL_SDPSessionDescription::parseText(std::string_view text)
{
    DL_SDPParser parser(text);
    // The strings and lists that parse fills can throw when they grow, and parse catches nothing
    // itself.
    return OS_guarded([&] { return parse(parser); });
}

const DL_SDPMediaDescription* DL_SDPSessionDescription::getMedia(size_t index) const
{
    // The pointer leads into m_media, so a later parse that adds media can make it dangle.
    return index < m_media.size() ? &m_media[index] : nullptr;
}

const DL_SDPMediaDescription* DL_SDPSessionDescription::findMediaByControl(std::string_view control) const
{
    const auto found = std::ranges::find_if(m_media, [control](const DL_SDPMediaDescription& media) {
        return OS_equalsIgnoreCase(media.getControl(), control);
    });
    return found == m_media.end() ? nullptr : &*found;
}

void DL_SDPSessionDescription::parseConnection(const DL_SDPParser& parser)
{
    const DL_SDPConnection connection = parser.ParseConnection();
    // The TTL is stored even when the address of the same line is passed over below.
    m_ttl = connection.ttl;
    // An empty or null address keeps the earlier one, for example what the caller set before
    // parsing.
    if (!connection.address.empty() && !DL_SDPConnection::isNullAddress(connection.address))
        setConnectionAddress(connection.address);
}

OS_Status DL_SDPSessionDescription::parseAttribute(const DL_SDPParser& parser)
{
    switch (parser.getAttributeCode()) {
    case DL_SDPAttribute::kControl: m_control = parser.getAttributeValue(); break;
    case DL_SDPAttribute::kRange: {
        // Both bounds are replaced together, so a later range attribute leaves nothing of an
        // earlier one.
        const UT_NptRange range = parser.GetAttributeRange();
        m_rangeStart = range.start;
        m_rangeEnd = range.end;
        break;
    }
    case DL_SDPAttribute::kInitialObjectDescriptor: return parseIOD(parser.getAttributeValue());
    case DL_SDPAttribute::kIsmaCompliance: m_isma = parseIsmaCompliance(parser.getAttributeValue()); break;
    // Known codes without a case here, such as kRtpMap, also land in the map when they stand at
    // session level.
    default: m_attributes.add(parser.GetAttributeName(), parser.getAttributeValue()); break;
    }
    return kOk;
}

OS_Status DL_SDPSessionDescription::parseIOD(std::string_view url)
{
    UT_StringSlice mediaType;
    UT_GrowableOutputBuffer data;
    // A URL that cannot be used is no reason to refuse the whole description; m_iod just stays as
    // it was.
    if (!UT_parseDataURL(url, &mediaType, data) || !isIODMediaType(mediaType))
        return kOk;
    // Checked before the copy, so that an incomplete buffer does not become the descriptor.
    OS_TRY(data.getError());
    m_iod.emplace(data.bytes().begin(), data.bytes().end());
    return kOk;
}

OS_Status DL_SDPSessionDescription::parseMediaList(DL_SDPParser& parser)
{
    // An "m=" line that ends the text names no format, so it describes nothing that could be received.
    for (bool atMediaLine = true; atMediaLine && parser.HasMoreLines();) {
        // Memory is not what runs out: the player takes no more streams than this.
        if (m_media.size() == kMaxMediaCount) {
            OS_LOG_WARNING(nullptr, "The description has more than %zu media", kMaxMediaCount);
            return kNotImplemented;
        }
        // The medium is built in its place in the list and inherits first, so that lines of its
        // own section can override the session's values. The result of its parse tells whether
        // another section follows.
        DL_SDPMediaDescription& media = m_media.emplace_back();
        media.inherit(*this);
        atMediaLine = media.parse(parser);
    }
    return kOk;
}
