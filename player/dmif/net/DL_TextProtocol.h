#pragma once

// What RTSP and HTTP have in common.

#include "general/os/OS_Version.h"
#include "general/util/UT_TextScanner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* DL_kUserAgent = "Lumisto/" OS_VERSION_TEXT " (Windows)";

/// The most that a peer may send as a start line and its headers.
inline constexpr size_t DL_kMaxHeaderLength = 64 * 1024;

/// Whether a text would break out of the request line or header that it is written into.
[[nodiscard]] bool DL_hasControlCharacter(std::string_view text);

/// Reads decimal digits, of which there may be none (0). Nothing when the number exceeds `limit`.
[[nodiscard]] std::optional<uint32_t> DL_readUnsignedUpTo(UT_TextScanner& scanner, uint32_t limit);

/// The first line of an answer, as views into its text.
struct DL_StatusLine {
    static constexpr uint32_t kSuccess = 200;

    std::string_view version;
    uint32_t status = 0;
    std::string_view reason;

    /// Consumes the line with its line end. Nothing when it is cut short or its status is not 1 to 999.
    [[nodiscard]] static std::optional<DL_StatusLine> read(UT_TextScanner& scanner);
};

/// Gathers the pieces of an HTTP answer and finds the end of its header.
class DL_HTTPAnswer {
public:
    /// False once the header has grown too long.
    [[nodiscard]] bool append(std::string_view piece);

    [[nodiscard]] std::string_view getText() const { return m_text; }
    [[nodiscard]] bool hasWholeHeader() const { return m_bodyStart != 0; }
    /// What has followed the header.
    [[nodiscard]] std::string_view getBody() const
    {
        return hasWholeHeader() ? getText().substr(m_bodyStart) : std::string_view();
    }

private:
    std::string m_text;
    size_t m_bodyStart = 0;
};
