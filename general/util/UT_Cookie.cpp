#include "general/util/UT_Cookie.h"

#include "general/util/UT_Text.h"
#include "general/util/UT_TextScanner.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>

namespace {

/// Skips separators, then takes the text up to the next one and that separator.
std::string_view nextToken(UT_TextScanner& scanner, std::string_view separators)
{
    scanner.readWhileAny(separators);
    const std::string_view token = scanner.readUntilAny(separators);
    scanner.readCount(1);
    return token;
}

/// Reads "Tue, 09-Jun-2037 10:18:14 GMT".
int32_t parseExpiry(std::string_view text)
{
    constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    constexpr uint32_t kLargestField = 99999;

    UT_TextScanner scanner(text);
    const auto readField = [&](char separator) {
        scanner.skipBlanks();
        const uint32_t field = std::min(scanner.readUnsigned(), kLargestField);
        scanner.accept(separator);
        return static_cast<int>(field);
    };

    std::tm date{};
    nextToken(scanner, ",");
    date.tm_mday = readField('-');
    const auto* month = std::ranges::find(kMonths, nextToken(scanner, "-"));
    if (month == kMonths.end())
        return UT_Cookie::kNoExpiry;
    date.tm_mon = static_cast<int>(month - kMonths.begin());
    date.tm_year = readField(' ') - 1900;
    date.tm_hour = readField(':');
    date.tm_min = readField(':');
    date.tm_sec = readField(' ');
    return static_cast<int32_t>(
        std::clamp<std::time_t>(timegm(&date), UT_Cookie::kNoExpiry, std::numeric_limits<int32_t>::max()));
}

/// Keeps a server from setting a cookie for a whole top-level or country domain.
bool isNarrowEnough(std::string_view domain)
{
    constexpr std::array<std::string_view, 6> kGenericDomains{"com", "edu", "org", "gov", "mil", "int"};
    const auto parts = std::ranges::count(domain.substr(1), '.') + 1;
    const auto isGeneric = [&](std::string_view ending) { return OS_endsWithIgnoreCase(domain, ending); };
    return parts == 3 || (parts == 2 && std::ranges::any_of(kGenericDomains, isGeneric));
}

/// The cookie file separates its fields by white space and has no escapes.
bool isStorable(std::string_view field)
{
    return !field.empty()
           && std::ranges::none_of(field, [](unsigned char c) { return c <= ' ' || c == 0x7F; });
}

} // namespace

std::optional<UT_Cookie> UT_Cookie::fromHeader(std::string_view header, std::string_view host,
                                               std::string_view path)
{
    UT_Cookie cookie{.domain = std::string(host), .path = std::string(path)};
    UT_TextScanner scanner(header);
    for (std::string_view token; !(token = nextToken(scanner, " =;")).empty();) {
        if (token == "path") {
            cookie.path = nextToken(scanner, "; ");
        } else if (token == "domain") {
            cookie.domain = nextToken(scanner, "; ");
        } else if (token == "expires") {
            cookie.expiry = parseExpiry(nextToken(scanner, ";"));
        } else if (token == "secure") {
            cookie.secure = true;
        } else {
            cookie.name = token;
            cookie.value = scanner.readUntilAny("; ");
        }
    }

    const std::array<std::string_view, 4> fields{cookie.name, cookie.value, cookie.domain, cookie.path};
    if (std::ranges::all_of(fields, isStorable) && isNarrowEnough(cookie.domain) && cookie.belongsTo(host))
        return cookie;
    return std::nullopt;
}

std::optional<UT_Cookie> UT_Cookie::fromLine(std::string_view line)
{
    UT_TextScanner scanner(line);
    const auto next = [&] { return nextToken(scanner, " \t\r"); };

    UT_Cookie cookie;
    cookie.domain = next();
    cookie.tailMatch = next() == "TRUE";
    cookie.path = next();
    cookie.secure = next() == "TRUE";
    cookie.expiry = OS_parseInteger(next());
    cookie.name = next();
    cookie.value = next();
    return cookie.value.empty() ? std::nullopt : std::optional(cookie);
}

std::string UT_Cookie::toLine() const
{
    return UT_format("%s\t%s\t%s\t%s\t%d\t%s\t%s\n", domain.c_str(), tailMatch ? "TRUE" : "FALSE",
                     path.c_str(), secure ? "TRUE" : "FALSE", expiry, name.c_str(), value.c_str());
}

bool UT_Cookie::isCurrent() const
{
    return expiry > std::time(nullptr);
}

bool UT_Cookie::belongsTo(std::string_view host) const
{
    if (!host.ends_with(domain))
        return false;
    host.remove_suffix(domain.size());
    return host.empty() || host.ends_with('.') || domain.starts_with('.');
}

bool UT_Cookie::replaces(const UT_Cookie& other) const
{
    return name == other.name && domain == other.domain && path == other.path;
}
