#pragma once

#include "general/os/OS_Text.h"

#include <string>
#include <string_view>

/// A string view that may be made from a null text, and that tells "no text" from an empty one.
class UT_StringSlice : public std::string_view {
public:
    constexpr UT_StringSlice() = default;
    constexpr UT_StringSlice(const char* text) : std::string_view(text ? text : std::string_view()) {}
    constexpr UT_StringSlice(const char* text, size_t length) : std::string_view(text, length) {}
    constexpr UT_StringSlice(std::string_view text) : std::string_view(text) {}
    UT_StringSlice(const std::string& text) : std::string_view(text) {}

    [[nodiscard]] constexpr bool isNull() const { return data() == nullptr; }

    [[nodiscard]] bool equals(UT_StringSlice other) const
    {
        return isNull() == other.isNull() && compare(other) == 0;
    }
    [[nodiscard]] bool equalsIgnoreCase(UT_StringSlice other) const
    {
        return isNull() == other.isNull() && OS_equalsIgnoreCase(*this, other);
    }

    /// Drops blanks, tabs and line ends at both ends.
    void trim() { *this = OS_trim(*this); }
};
