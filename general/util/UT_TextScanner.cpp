/*
 * Moves one cursor, m_position, forward over the text as bytes are accepted or read. The number
 * readers loop over the slice that readDigits has already consumed, so an empty slice simply
 * leaves their value at 0.
 */
#include "general/util/UT_TextScanner.h"

#include "general/util/UT_Text.h"

bool UT_TextScanner::accept(char byte)
{
    if (isAtEnd() || peek() != byte)
        return false;
    ++m_position;
    return true;
}

bool UT_TextScanner::acceptLineEnd()
{
    // CR is tried first, so CR LF is one line end but LF CR is two.
    const bool carriageReturn = accept('\r');
    return accept('\n') || carriageReturn;
}

UT_StringSlice UT_TextScanner::readCount(size_t count)
{
    // substr clips the count, so the huge count that readTo passes after a failed search means the
    // rest of the text.
    const std::string_view slice = m_text.substr(m_position, count);
    m_position += slice.size();
    return slice;
}

uint32_t UT_TextScanner::readUnsigned()
{
    uint32_t value = 0;
    for (const char digit : readDigits())
        value = value * 10 + static_cast<uint32_t>(digit - '0');
    return value;
}

int32_t UT_TextScanner::readSigned()
{
    const bool negative = accept('-');
    const uint32_t magnitude = readUnsigned();
    // Negated as unsigned, "-2147483648" becomes the lowest int32_t without signed overflow.
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

double UT_TextScanner::readNumber()
{
    double value = 0.0;
    for (const char digit : readDigits())
        value = value * 10.0 + (digit - '0');
    if (accept('.')) {
        double weight = 0.1;
        for (const char digit : readDigits()) {
            value += (digit - '0') * weight;
            weight /= 10.0;
        }
    }
    return value;
}

int UT_TextScanner::readHexByte()
{
    if (remaining() < 2)
        return -1;
    const int high = UT_hexDigitValue(m_text[m_position]);
    const int low = UT_hexDigitValue(m_text[m_position + 1]);
    if (high < 0 || low < 0)
        return -1;
    m_position += 2;
    return high << 4 | low;
}
