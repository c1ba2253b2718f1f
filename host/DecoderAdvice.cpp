#include "host/DecoderAdvice.h"

#include <algorithm>
#include <array>
#include <regex>
#include <string_view>

namespace {

constexpr uint32_t kVisualStream = 4;
constexpr uint32_t kAudioStream = 5;
constexpr uint32_t kMPEG4Visual = 0x20;
constexpr uint32_t kPNG = 0x6D;

/// The object types of ISO/IEC 14496-1 and its registration authority that a user meets, by their
/// common names.
struct ObjectType {
    uint32_t first;
    uint32_t last;
    std::string_view name;
};

constexpr std::array<ObjectType, 13> kObjectTypes = {{
    {0x21, 0x21, "H.264 / AVC"},
    {0x23, 0x23, "H.265 / HEVC"},
    {0x60, 0x65, "MPEG-2"},
    {0x66, 0x68, "MPEG-2 AAC"},
    {0x69, 0x69, "MP3 or MP2"},
    {0x6A, 0x6A, "MPEG-1"},
    {0x6B, 0x6B, "MP3 or MP2"},
    {0xA5, 0xA5, "AC-3"},
    {0xA6, 0xA6, "E-AC-3"},
    {0xA9, 0xA9, "DTS"},
    {0xC0, 0xC0, "H.263"},
    {0xC2, 0xC2, "H.263"},
    {0xE1, 0xE1, "QCELP"},
}};

constexpr std::string_view kConversion = "ffmpeg -i INPUT -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 OUTPUT.mp4";

std::string hexadecimal(uint32_t value)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return std::string("0x") + kDigits[value >> 4 & 0xF] + kDigits[value & 0xF];
}

/// "H.264 / AVC video", or "video of object type 0x99".
std::string nameOf(const UndecodableStream& stream, std::string_view medium)
{
    const auto known = std::ranges::find_if(kObjectTypes, [&](const ObjectType& type) {
        return stream.objectType >= type.first && stream.objectType <= type.last;
    });
    if (known == kObjectTypes.end())
        return std::string(medium) + " of object type " + hexadecimal(stream.objectType);
    return std::string(known->name) + " " + std::string(medium);
}

} // namespace

std::optional<UndecodableStream> findUndecodableStream(const std::string& line)
{
    // ML_StreamChooser.cpp(88) : [error:Decoder] ES 3 cannot be decoded: no decoder for object type (ML)
    // (stream type 4, object type 0x21) (Tue Dec 29 ...)
    static const std::regex kLine(
        R"(^ML_StreamChooser\.cpp\(\d+\) : \[error:[^\]]*\] ES (\d+) cannot be decoded: .* \(stream type (\d+), object type 0x([0-9A-F]{2})\)(?: \([^()]*\))?$)");
    constexpr std::string_view kSource = "ML_StreamChooser.cpp(";
    std::smatch parts;
    if (!line.starts_with(kSource) || !std::regex_match(line, parts, kLine))
        return std::nullopt;
    constexpr int kHexadecimal = 16;
    return UndecodableStream{.esId = static_cast<uint32_t>(std::stoul(parts[1])),
                             .streamType = static_cast<uint32_t>(std::stoul(parts[2])),
                             .objectType =
                                 static_cast<uint32_t>(std::stoul(parts[3], nullptr, kHexadecimal))};
}

std::string explainUndecodable(const UndecodableStream& stream)
{
    std::string line;
    constexpr std::string_view kCannot = ", which the player cannot decode; ";
    switch (stream.streamType) {
    case kVisualStream:
        if (stream.objectType == kPNG)
            return line.append("a PNG picture")
                .append(kCannot)
                .append("it reads JPEG: make one with: ffmpeg -i INPUT OUTPUT.jpg");
        line += stream.objectType == kMPEG4Visual ? "MPEG-4 visual of another kind than video"
                                                  : nameOf(stream, "video");
        return line.append(kCannot).append("it decodes MPEG-4 video, as written by: ").append(kConversion);
    case kAudioStream:
        return line.append(nameOf(stream, "sound"))
            .append(kCannot)
            .append("it decodes AAC, as written by: ")
            .append(kConversion);
    default:
        return line.append("of stream type ")
            .append(std::to_string(stream.streamType))
            .append(" and object type ")
            .append(hexadecimal(stream.objectType))
            .append(", which the player cannot decode");
    }
}
