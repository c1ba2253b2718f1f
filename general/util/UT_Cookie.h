#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A cookie in the original Netscape form, which is what RTSP servers send.
struct UT_Cookie {
    static constexpr int32_t kNoExpiry = -1;

    /// Reads the value of a "Set-Cookie" header from a host; none when that host may not set it, or when
    /// it could not be stored.
    static std::optional<UT_Cookie> fromHeader(std::string_view header, std::string_view host,
                                               std::string_view path);

    /// Reads and writes a line of the cookie file.
    static std::optional<UT_Cookie> fromLine(std::string_view line);
    [[nodiscard]] std::string toLine() const;

    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] bool belongsTo(std::string_view host) const;
    [[nodiscard]] bool replaces(const UT_Cookie& other) const;

    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    int32_t expiry = kNoExpiry; ///< seconds since 1970
    bool secure = false;
    bool tailMatch = false;
};
