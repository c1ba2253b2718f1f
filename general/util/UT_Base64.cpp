#include "general/util/UT_Base64.h"

#include "general/util/UT_BitReader.h"
#include "general/util/UT_BitWriter.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kBitsPerCharacter = 6;
constexpr size_t kGroupLength = 4;

std::string_view leadingAlphabet(std::string_view text)
{
    return text.substr(0, text.find_first_not_of(kAlphabet));
}

} // namespace

size_t UT_base64DecodedLength(std::string_view text)
{
    return (leadingAlphabet(text).size() + 3) / kGroupLength * 3 + 1;
}

std::string UT_base64Encode(std::span<const uint8_t> bytes)
{
    std::string text;
    text.reserve(UT_base64EncodedLength(bytes.size()));
    for (UT_BitReader bits(bytes); bits.getBitsLeft() > 0;)
        text += kAlphabet[bits.readBits(kBitsPerCharacter)];
    text.resize(UT_roundUp(text.size(), kGroupLength), '=');
    return text;
}

std::vector<uint8_t> UT_base64Decode(std::string_view text)
{
    UT_BitWriter bits;
    for (const char c : leadingAlphabet(text))
        bits.writeBits(kAlphabet.find(c), kBitsPerCharacter);
    std::vector<uint8_t> bytes = bits.getBytes();
    bytes.resize(bits.getPosition() / 8);
    return bytes;
}

void UT_base64DecodeToBuffer(std::string_view text, UT_OutputBuffer& out)
{
    const size_t padding = text.find('=');
    std::string digits;
    std::ranges::copy_if(text.substr(0, padding), std::back_inserter(digits),
                         [](char c) { return kAlphabet.find(c) != std::string_view::npos; });

    const size_t unfinished = digits.size() % kGroupLength;
    if (padding == std::string_view::npos)
        digits.resize(digits.size() - unfinished);
    else if (unfinished == 1) // six bits before the padding still count as a byte
        digits += kAlphabet.front();
    out.appendBytes(UT_base64Decode(digits));
}
