#pragma once

#include "general/util/UT_TextScanner.h"
#include "general/util/UT_URL.h"

#include <cstdint>
#include <optional>
#include <string_view>

/// The attributes that the descriptions understand; some have several spellings.
enum class DL_SDPAttribute {
    kOther,
    kControl,
    kRange,
    kRtpMap,
    kFecScheme,
    kFormatParameters,
    kESID,
    kInitialObjectDescriptor,
    kIsmaCompliance,
    kVersionId,
};

/// The fields of a "c=" line.
struct DL_SDPConnection {
    std::string_view networkType;
    std::string_view addressType;
    std::string_view address;
    uint32_t ttl = 0;
    uint32_t addressCount = 0;

    /// Whether a text is 0.0.0.0 in some spelling, which names no host.
    [[nodiscard]] static bool isNullAddress(std::string_view address);
};

/// Steps through the lines of an SDP text (RFC 2327) and takes the current one apart. All results are views
/// into the text.
class DL_SDPParser {
public:
    static constexpr int kNoType = -1;

    explicit DL_SDPParser(std::string_view text) : m_scanner(text) {}

    [[nodiscard]] bool HasMoreLines() const { return !m_scanner.isAtEnd(); }
    /// Moves to the next line and returns its type.
    int NextLine();
    /// The letter before the line's "=", or kNoType.
    [[nodiscard]] int GetType() const;
    [[nodiscard]] std::string_view GetLineValue() const;

    [[nodiscard]] DL_SDPConnection ParseConnection() const;

    [[nodiscard]] std::string_view GetAttributeName() const;
    [[nodiscard]] DL_SDPAttribute getAttributeCode() const;
    /// What follows the colon, without enclosing double quotes.
    [[nodiscard]] std::string_view getAttributeValue() const;
    [[nodiscard]] uint32_t GetAttributeUnsigned() const;
    /// From 0 with an open end, unless the value is a range of normal play time.
    [[nodiscard]] UT_NptRange GetAttributeRange() const;

private:
    UT_TextScanner m_scanner;
    std::string_view m_line;
};

/// Steps through the "name=value;" items of an fmtp attribute. An item without "=" becomes part of the next
/// one's name.
class DL_FormatParameterReader {
public:
    struct Parameter {
        UT_StringSlice name;
        UT_StringSlice value;
    };

    explicit DL_FormatParameterReader(std::string_view text) : m_scanner(text) {}

    [[nodiscard]] std::optional<Parameter> next();

private:
    UT_TextScanner m_scanner;
};
