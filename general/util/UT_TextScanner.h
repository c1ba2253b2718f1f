#pragma once

#include "general/util/UT_StringSlice.h"

#include <cstdint>

/// A cursor over a text that it does not own. No read fails or passes the end, and no read consumes the
/// byte that stops it: a loop over lines must call acceptLineEnd.
class UT_TextScanner {
public:
    explicit UT_TextScanner(UT_StringSlice text = {}) { reset(text); }

    void reset(UT_StringSlice text)
    {
        m_text = text.isNull() ? UT_StringSlice("") : text;
        m_position = 0;
    }

    /// The next byte, or 0 at the end.
    [[nodiscard]] char peek() const { return isAtEnd() ? '\0' : m_text[m_position]; }

    /// Consumes the byte when it is next.
    bool accept(char byte);

    /// Consumes one CR LF, CR or LF.
    bool acceptLineEnd();

    void skipBlanks() { readWhileAny(" \t"); }

    UT_StringSlice readToken() { return readUntilAny(" \t"); }
    UT_StringSlice readLine() { return readUntilAny("\r\n"); }
    UT_StringSlice readUntil(char byte) { return readTo(m_text.find(byte, m_position)); }
    UT_StringSlice readUntilAny(std::string_view set)
    {
        return readTo(m_text.find_first_of(set, m_position));
    }
    UT_StringSlice readWhileAny(std::string_view set)
    {
        return readTo(m_text.find_first_not_of(set, m_position));
    }

    /// The next bytes, fewer at the end.
    UT_StringSlice readCount(size_t count);

    /// Decimal digits, modulo 2^32; none gives 0.
    uint32_t readUnsigned();
    int32_t readSigned();

    /// Digits with an optional fraction; neither sign nor exponent.
    double readNumber();
    float readFloat() { return static_cast<float>(readNumber()); }

    /// Two hexadecimal digits, or -1 with nothing consumed.
    int readHexByte();

    [[nodiscard]] bool isAtEnd() const { return m_position == m_text.size(); }
    [[nodiscard]] size_t remaining() const { return m_text.size() - m_position; }
    [[nodiscard]] size_t consumed() const { return m_position; }

    /// The text from the cursor on.
    [[nodiscard]] UT_StringSlice current() const { return m_text.substr(m_position); }

private:
    UT_StringSlice readTo(size_t end) { return readCount(end - m_position); }
    UT_StringSlice readDigits() { return readWhileAny("0123456789"); }

    std::string_view m_text;
    size_t m_position = 0;
};
