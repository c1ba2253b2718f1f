/*
 * Reads status lines and collects HTTP answers under fixed limits on numbers and header length.
 */
#include "player/dmif/net/DL_TextProtocol.h"

#include <algorithm>

bool DL_hasControlCharacter(std::string_view text)
{
    // As unsigned char, bytes from 0x80 up do not turn negative and count as control characters.
    return std::ranges::any_of(text, [](unsigned char c) { return c < ' ' || c == '\x7F'; });
}

std::optional<uint32_t> DL_readUnsignedUpTo(UT_TextScanner& scanner, uint32_t limit)
{
    uint64_t value = 0;
    for (const char digit : scanner.readWhileAny("0123456789")) {
        value = value * 10 + static_cast<unsigned>(digit - '0');
        // Tested after each digit, so value cannot overflow however many digits come. They are all
        // consumed even then.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<DL_StatusLine> DL_StatusLine::read(UT_TextScanner& scanner)
{
    // Callers add the status to a base code; a larger one would pass for some other result.
    constexpr uint32_t kMaxStatus = 999;

    DL_StatusLine line;
    line.version = scanner.readToken();
    scanner.skipBlanks();
    // A number that is too large becomes 0, so "1000" fails the same test below as a missing
    // status.
    line.status = DL_readUnsignedUpTo(scanner, kMaxStatus).value_or(0);
    scanner.skipBlanks();
    line.reason = scanner.readLine();
    if (line.status == 0 || !scanner.acceptLineEnd())
        return std::nullopt;
    return line;
}

bool DL_HTTPAnswer::append(std::string_view piece)
{
    constexpr std::string_view kHeaderEnd = "\r\n\r\n";

    // Goes back three characters, since the mark may be split between pieces, such as "\r\n\r" and
    // "\n".
    const size_t scanned = m_text.size() - std::min(m_text.size(), kHeaderEnd.size() - 1);
    m_text += piece;
    if (!hasWholeHeader()) {
        if (const size_t end = m_text.find(kHeaderEnd, scanned); end != std::string::npos)
            m_bodyStart = end + kHeaderEnd.size();
    }
    return (hasWholeHeader() ? m_bodyStart : m_text.size()) <= DL_kMaxHeaderLength;
}
