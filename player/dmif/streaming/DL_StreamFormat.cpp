/*
 * Reads the stream type and the decoder configuration out of a list of format parameters, turning
 * the configuration's hex digits into bytes.
 */
#include "player/dmif/streaming/DL_StreamFormat.h"

#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_SDPParser.h"

namespace {

std::optional<std::vector<uint8_t>> decodeHex(std::string_view digits)
{
    std::vector<uint8_t> bytes;
    // Takes digits in pairs and leaves out an odd last one: "12A" gives the single byte 0x12.
    for (; digits.size() >= 2; digits.remove_prefix(2)) {
        const int high = UT_hexDigitValue(digits[0]);
        const int low = UT_hexDigitValue(digits[1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

} // namespace

bool DL_StreamFormat::read(std::string_view formatParameters)
{
    DL_FormatParameterReader reader(formatParameters);
    while (const auto parameter = reader.next()) {
        if (OS_equalsIgnoreCase(parameter->name, "StreamType")) {
            streamType = static_cast<OD_StreamType>(UT_TextScanner(parameter->value).readUnsigned());
        } else if (OS_equalsIgnoreCase(parameter->name, "config") && decoderSpecificInfo.empty()) {
            // An empty value decodes to no bytes, so a later "config" can still fill the field.
            auto bytes = decodeHex(parameter->value);
            if (!bytes)
                return false;
            decoderSpecificInfo = std::move(*bytes);
        }
    }
    return true;
}
