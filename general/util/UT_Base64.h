#pragma once

// Base64 with the standard alphabet of RFC 4648.

#include "general/util/UT_OutputBuffer.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The room for the encoding of that many bytes and a closing NUL.
[[nodiscard]] constexpr size_t UT_base64EncodedLength(size_t byteCount)
{
    return (byteCount + 2) / 3 * 4 + 1;
}

/// The room for what UT_base64Decode makes of the text, in whole groups, and a closing NUL.
[[nodiscard]] size_t UT_base64DecodedLength(std::string_view text);

[[nodiscard]] std::string UT_base64Encode(std::span<const uint8_t> bytes);

/// Decodes up to the first character outside the alphabet.
[[nodiscard]] std::vector<uint8_t> UT_base64Decode(std::string_view text);

/// Decodes up to the first "=", skipping foreign characters. An unfinished group without "=" is dropped.
void UT_base64DecodeToBuffer(std::string_view text, UT_OutputBuffer& out);
