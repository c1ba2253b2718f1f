#pragma once

#include "general/util/UT_OutputBuffer.h"
#include "general/util/UT_StringSlice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The parts of a URL, as views into its text. The text and the base must outlive it.
/// Paths are taken as they stand: dots and percent escapes stay.
class UT_URL {
public:
    UT_URL() = default;
    explicit UT_URL(UT_StringSlice text, const UT_URL* base = nullptr) { parse(text, base); }

    /// Every text parses; one without a scheme or a base is a "file" URL.
    void parse(UT_StringSlice text, const UT_URL* base);

    [[nodiscard]] UT_StringSlice getScheme() const { return m_scheme; }
    [[nodiscard]] UT_StringSlice getHost() const { return m_host; }

    /// 0 when there is none.
    [[nodiscard]] uint32_t getPort() const { return m_port; }
    [[nodiscard]] UT_StringSlice getPath() const { return m_path; }
    [[nodiscard]] UT_StringSlice getFragment() const { return m_fragment; }

    /// The resolved URL, without its fragment.
    void write(UT_OutputBuffer& out) const;
    [[nodiscard]] std::string toString() const;

private:
    void parseAuthority(std::string_view authority);
    void writeBaseDirectory(UT_OutputBuffer& out) const;

    const UT_URL* m_base = nullptr; ///< set only while a relative path would resolve against it
    UT_StringSlice m_scheme;
    UT_StringSlice m_host;
    uint32_t m_port = 0;
    UT_StringSlice m_path;
    UT_StringSlice m_fragment;
};

[[nodiscard]] std::string UT_resolveURL(UT_StringSlice url, UT_StringSlice base);

/// The URL without the user's name and password of its authority ("user:secret@"), so that they are neither
/// sent nor shown.
[[nodiscard]] std::string UT_removeUserInfo(std::string_view url);

/// The local path of a URL, resolved against the base unless that is null; none for other schemes.
[[nodiscard]] std::optional<std::string> UT_resolveURLToLocalPath(UT_StringSlice url,
                                                                  UT_StringSlice base = {});

/// Appends the text with "+" as a blank and percent escapes as their bytes.
void UT_urlUnescape(std::string_view text, UT_OutputBuffer& out);

/// Appends the payload of a "data:" URL (RFC 2397); false when it is none.
[[nodiscard]] bool UT_parseDataURL(UT_StringSlice url, UT_StringSlice* mediaType, UT_OutputBuffer& out);

struct UT_NptRange {
    double start;
    double end; ///< -1.0 for an open end
};

/// Reads "npt=start-end" in decimal seconds (RFC 2326); "now" and other forms count as 0.
[[nodiscard]] std::optional<UT_NptRange> UT_parseNptRange(UT_StringSlice text);
