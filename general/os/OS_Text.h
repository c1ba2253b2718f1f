#pragma once

// Text operations that do not follow the host's locale.

#include "general/os/OS_Compiler.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

[[nodiscard]] constexpr char OS_toLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool OS_equalsIgnoreCase(std::string_view a, std::string_view b);
[[nodiscard]] bool OS_startsWithIgnoreCase(std::string_view text, std::string_view prefix);
[[nodiscard]] bool OS_endsWithIgnoreCase(std::string_view text, std::string_view suffix);

/// The text without the given characters at either end.
[[nodiscard]] std::string_view OS_trim(std::string_view text, std::string_view characters = " \t\r\n");

/// Takes the text up to the next separator off the front of `rest`, and the separator with it.
std::string_view OS_takeField(std::string_view& rest, char separator);

/// The number at the start of the text, as atof reads it in the C locale; 0 when there is none.
[[nodiscard]] double OS_parseDouble(std::string_view text);

/// The decimal integer at the start of the text, as atoi reads it but saturating; 0 when there is none.
[[nodiscard]] int32_t OS_parseInteger(std::string_view text);

/// vsnprintf in the C locale.
int OS_formatInto(char* buffer, size_t size, const char* format, va_list arguments) OS_PRINTF(3, 0);

/// vprintf into a string, in the C locale.
[[nodiscard]] std::string OS_formatList(const char* format, va_list arguments) OS_PRINTF(1, 0);
