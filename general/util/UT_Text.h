#pragma once

// OS_Text.h has the comparisons and the number readers.

#include "general/os/OS_Text.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// printf into a string, in the C locale.
[[nodiscard]] std::string UT_format(const char* format, ...) OS_PRINTF(1, 2);

[[nodiscard]] inline std::span<const uint8_t> UT_asBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::string_view UT_asText(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// The value of a hexadecimal digit of either case, or -1.
[[nodiscard]] constexpr int UT_hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char letter = OS_toLower(c);
    return letter >= 'a' && letter <= 'f' ? letter - 'a' + 10 : -1;
}
