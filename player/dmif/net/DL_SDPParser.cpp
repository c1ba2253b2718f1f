#include "player/dmif/net/DL_SDPParser.h"

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <utility>

namespace {

/// The type letter and the "=".
constexpr size_t kLinePrefixLength = 2;

constexpr std::pair<std::string_view, DL_SDPAttribute> kAttributes[] = {
    {"control", DL_SDPAttribute::kControl},
    {"range", DL_SDPAttribute::kRange},
    {"rtpmap", DL_SDPAttribute::kRtpMap},
    {"fecscheme", DL_SDPAttribute::kFecScheme},
    {"fmtp", DL_SDPAttribute::kFormatParameters},
    {"mpeg4-esid", DL_SDPAttribute::kESID},
    {"mp4-esid", DL_SDPAttribute::kESID},
    {"x-mp4-esid", DL_SDPAttribute::kESID},
    {"mpeg4-iod", DL_SDPAttribute::kInitialObjectDescriptor},
    {"x-mpeg4-iod", DL_SDPAttribute::kInitialObjectDescriptor},
    {"isma-compliance", DL_SDPAttribute::kIsmaCompliance},
    {"x-quorvan-verid", DL_SDPAttribute::kVersionId},
};

std::string_view unquote(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"')
        return value;
    value.remove_prefix(1);
    if (value.back() == '"')
        value.remove_suffix(1);
    else
        OS_LOG_WARNING("", "Failed to find quote at end of SDP attribute value");
    return value;
}

} // namespace

bool DL_SDPConnection::isNullAddress(std::string_view address)
{
    UT_TextScanner scanner(address);
    for (int part = 0; part < 4; ++part) {
        if ((part > 0 && !scanner.accept('.')) || scanner.peek() != '0' || scanner.readUnsigned() != 0)
            return false;
    }
    return true;
}

int DL_SDPParser::NextLine()
{
    OS_ASSERT(HasMoreLines());
    m_scanner.skipBlanks();
    m_line = m_scanner.readLine();
    m_scanner.acceptLineEnd();
    return GetType();
}

int DL_SDPParser::GetType() const
{
    return m_line.size() >= kLinePrefixLength && m_line[1] == '=' ? m_line[0] : kNoType;
}

std::string_view DL_SDPParser::GetLineValue() const
{
    return m_line.substr(std::min(m_line.size(), kLinePrefixLength));
}

DL_SDPConnection DL_SDPParser::ParseConnection() const
{
    UT_TextScanner scanner(GetLineValue());
    DL_SDPConnection connection;
    connection.networkType = scanner.readToken();
    scanner.skipBlanks();
    connection.addressType = scanner.readToken();
    scanner.skipBlanks();
    connection.address = scanner.readUntil('/');
    if (scanner.accept('/')) {
        connection.ttl = scanner.readUnsigned();
        connection.addressCount = scanner.accept('/') ? scanner.readUnsigned() : 1;
    }
    return connection;
}

std::string_view DL_SDPParser::GetAttributeName() const
{
    OS_ASSERT(GetType() == 'a');
    return UT_TextScanner(GetLineValue()).readUntil(':');
}

DL_SDPAttribute DL_SDPParser::getAttributeCode() const
{
    const std::string_view name = GetAttributeName();
    for (const auto& [spelling, code] : kAttributes) {
        if (OS_equalsIgnoreCase(name, spelling))
            return code;
    }
    return DL_SDPAttribute::kOther;
}

std::string_view DL_SDPParser::getAttributeValue() const
{
    OS_ASSERT(GetType() == 'a');
    UT_TextScanner scanner(GetLineValue());
    scanner.readUntil(':');
    if (!scanner.accept(':'))
        return {};
    scanner.skipBlanks();
    return unquote(scanner.current());
}

uint32_t DL_SDPParser::GetAttributeUnsigned() const
{
    return UT_TextScanner(getAttributeValue()).readUnsigned();
}

UT_NptRange DL_SDPParser::GetAttributeRange() const
{
    return UT_parseNptRange(getAttributeValue()).value_or(UT_NptRange{0.0, -1.0});
}

std::optional<DL_FormatParameterReader::Parameter> DL_FormatParameterReader::next()
{
    m_scanner.skipBlanks();
    const UT_StringSlice name = m_scanner.readUntil('=');
    if (!m_scanner.accept('='))
        return std::nullopt;
    const UT_StringSlice value = m_scanner.readUntil(';');
    m_scanner.accept(';');
    return Parameter{name, value};
}
