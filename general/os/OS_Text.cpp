/*
 * Compares, splits, parses and formats text the same way whatever locale the host program has set.
 * Parsing and formatting go through one shared "C" locale, so a decimal point stays a point.
 */
#include "general/os/OS_Text.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

locale_t classicLocale()
{
    // Made once, at first use, and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

bool OS_equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, OS_toLower, OS_toLower);
}

bool OS_startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    // A text shorter than the prefix stays shorter after substr and compares unequal.
    return OS_equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool OS_endsWithIgnoreCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size()
           && OS_equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view OS_trim(std::string_view text, std::string_view characters)
{
    // If nothing but trimmed characters is found, npos + 1 wraps to 0 and the text becomes empty.
    text = text.substr(0, text.find_last_not_of(characters) + 1);
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

std::string_view OS_takeField(std::string_view& rest, char separator)
{
    const std::string_view field = rest.substr(0, rest.find(separator));
    // "a,b" gives "a" and leaves "b". Without a separator the field is everything and the rest
    // becomes empty.
    rest.remove_prefix(std::min(field.size() + 1, rest.size()));
    return field;
}

double OS_parseDouble(std::string_view text)
{
    return strtod_l(std::string(text).c_str(), nullptr, classicLocale());
}

int32_t OS_parseInteger(std::string_view text)
{
    using Limits = std::numeric_limits<int32_t>;
    // Text without leading digits gives 0, and "3000000000" is clamped to 2147483647.
    const long value = strtol_l(std::string(text).c_str(), nullptr, 10, classicLocale());
    return static_cast<int32_t>(std::clamp<long>(value, Limits::min(), Limits::max()));
}

int OS_formatInto(char* buffer, size_t size, const char* format, va_list arguments)
{
    // uselocale changes the calling thread only, so other threads keep their locale.
    const locale_t previous = uselocale(classicLocale());
    const int length = std::vsnprintf(buffer, size, format, arguments);
    uselocale(previous);
    return length;
}

std::string OS_formatList(const char* format, va_list arguments)
{
    std::array<char, 256> shortText;
    va_list firstTry;
    // Formatting uses up a va_list, so the first try gets a copy and the original serves the
    // second.
    va_copy(firstTry, arguments);
    const auto length =
        static_cast<size_t>(std::max(OS_formatInto(shortText.data(), shortText.size(), format, firstTry), 0));
    va_end(firstTry);
    // 255 characters still fit beside the terminator; 256 need the second pass.
    if (length < shortText.size())
        return {shortText.data(), length};

    std::string text(length, '\0');
    OS_formatInto(text.data(), length + 1, format, arguments);
    return text;
}
