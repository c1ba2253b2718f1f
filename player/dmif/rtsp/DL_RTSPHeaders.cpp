/*
 * Splits RTSP header values into options and picks out the known ones as views and numbers.
 * NextOptionsList moves one comma-separated list from m_lists to m_options, from which
 * GetNextOption then takes one option after another. The Transport and Session parsers read just
 * the first list, while DL_RTPInfo::read takes one list for each call, so its caller loops over
 * the streams. Option names are compared without case, and unknown ones are passed over.
 */
#include "player/dmif/rtsp/DL_RTSPHeaders.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_TextProtocol.h"

namespace {

uint32_t parseDecimal(std::string_view text)
{
    return UT_TextScanner(text).readUnsigned();
}

// Stops at the first character that is not a hexadecimal digit: "1F" gives 1 * 16 + 15 = 31. Of
// more than eight digits, the last eight count.
uint32_t parseHexadecimal(std::string_view text)
{
    uint32_t value = 0;
    for (const char digit : UT_TextScanner(text).readWhileAny("0123456789abcdefABCDEF"))
        value = value << 4 | static_cast<uint32_t>(UT_hexDigitValue(digit));
    return value;
}

// "5000-5001" gives both ports, "5000" gives 5000 and 0.
DL_PortPair parsePorts(std::string_view text)
{
    UT_TextScanner scanner(text);
    const uint32_t first = scanner.readUnsigned();
    return {first, scanner.accept('-') ? scanner.readUnsigned() : 0};
}

// A single channel stands for both ends, unlike in parsePorts: "2" gives 2 and 2. "3-2" is
// refused, since users of the pair count upwards from the first to the last.
std::optional<DL_PortPair> parseChannels(std::string_view text)
{
    UT_TextScanner scanner(text);
    const std::optional<uint32_t> first = DL_readUnsignedUpTo(scanner, UINT8_MAX);
    const std::optional<uint32_t> last =
        scanner.accept('-') ? DL_readUnsignedUpTo(scanner, UINT8_MAX) : first;
    if (!first || !last || *last < *first)
        return std::nullopt;
    return DL_PortPair{*first, *last};
}

} // namespace

void DL_RTSPHeaderOptionsParser::NextOptionsList()
{
    OS_ASSERT(HasMoreOptionsLists());
    // Trimmed, so that the blank after a comma does not become part of the next list's first name.
    m_options.reset(OS_trim(m_lists.readUntil(',')));
    m_lists.accept(',');
}

DL_RTSPHeaderOptionsParser::Option DL_RTSPHeaderOptionsParser::GetNextOption()
{
    OS_ASSERT(HasMoreOptions());
    Option option{.name = m_options.readUntilAny("=;")};
    // The value ends at ";" alone, so a further "=" stays in it: "url=x?a=b" gives the value
    // "x?a=b".
    if (m_options.accept('='))
        option.value = m_options.readUntil(';');
    m_options.accept(';');
    return option;
}

std::optional<DL_RTSPTransportHeader> DL_RTSPTransportHeader::parse(std::string_view value)
{
    // NextOptionsList asserts that there is a list left, so an empty value has to leave here.
    if (value.empty())
        return std::nullopt;

    DL_RTSPTransportHeader header;
    DL_RTSPHeaderOptionsParser parser(value);
    parser.NextOptionsList();
    // The protocol comes first; like "unicast", it has no value.
    while (parser.HasMoreOptions()) {
        const auto [name, text] = parser.GetNextOption();
        if (text.empty())
            continue;
        if (name.equalsIgnoreCase("server_port")) {
            header.serverPorts = parsePorts(text);
        } else if (name.equalsIgnoreCase("source")) {
            header.source = text;
        } else if (name.equalsIgnoreCase("interleaved")) {
            const std::optional<DL_PortPair> channels = parseChannels(text);
            if (!channels)
                return std::nullopt;
            header.interleaved = *channels;
        }
    }
    return header;
}

std::optional<DL_RTSPSessionHeader> DL_RTSPSessionHeader::parse(std::string_view value)
{
    DL_RTSPHeaderOptionsParser parser(value);
    parser.NextOptionsList();
    if (!parser.HasMoreOptions())
        return std::nullopt;

    DL_RTSPSessionHeader header{.id = parser.GetNextOption().name};
    // The id is written into later requests, where a line end would break the header. A value
    // continued over several lines still contains one.
    if (header.id.empty() || DL_hasControlCharacter(header.id))
        return std::nullopt;
    while (!header.timeout && parser.HasMoreOptions()) {
        const auto [name, text] = parser.GetNextOption();
        if (name.equalsIgnoreCase("timeout"))
            header.timeout = UT_TextScanner(text).readNumber();
    }
    return header;
}

DL_RTPInfo DL_RTPInfo::read(DL_RTSPHeaderOptionsParser& parser)
{
    DL_RTPInfo info;
    parser.NextOptionsList();
    while (parser.HasMoreOptions()) {
        const auto [name, text] = parser.GetNextOption();
        if (name.equalsIgnoreCase("url"))
            info.url = text;
        else if (name.equalsIgnoreCase("seq"))
            info.sequenceNumber = parseDecimal(text);
        else if (name.equalsIgnoreCase("rtptime"))
            info.rtpTime = parseDecimal(text);
        else if (name.equalsIgnoreCase("ssrc"))
            info.ssrc = SSRC{parseHexadecimal(text), parseDecimal(text)};
    }
    return info;
}
