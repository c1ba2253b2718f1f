/*
 * Reads the setup bytes of a stream to tell what it carries, and adds a visual object header to
 * visual setup bytes that do not start with one. The start code scanner moves a span past each
 * code it finds, and the object type is read from the bytes behind the first visual object code.
 * ML_isDiscreteStream combines this with the stream type and a flag from the scene setup bytes.
 */
#include "player/media/decoding/ML_DecoderSpecificInfo.h"

#include "general/os/OS_Status.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 3> kStartCodePrefix{0x00, 0x00, 0x01};

ML_VisualStartCode classify(uint8_t code)
{
    using enum ML_VisualStartCode;
    switch (code) {
    case 0xB0: return kSequenceStart;
    case 0xB1: return kSequenceEnd;
    case 0xB2: return kUserData;
    case 0xB3: return kGroupOfVOP;
    case 0xB5: return kVisualObject;
    case 0xB6: return kVOP;
    case 0xB7: return kReserved;
    case 0xBE: return kStillTextureObject;
    // The two ranges meet at 0x20: 0x1F is still a video object, 0x25 is a layer, and 0x30 is not
    // known.
    default: return code <= 0x1F ? kVideoObject : code <= 0x2F ? kVideoObjectLayer : kNone;
    }
}

bool isStillImage(const OD_DecoderConfigDescriptor& config)
{
    ML_VisualObjectType type{};
    switch (config.objectTypeIndication) {
    case OD_ObjectType::kJPEG:
    case OD_ObjectType::kJPEG2000:
    case OD_ObjectType::kJPEG2000Private: return true;
    case OD_ObjectType::kMPEG4Visual:
        return ML_parseVisualObjectType(config.decoderSpecificInfo, type) == kOk
               && type == ML_VisualObjectType::kStillTexture;
    default: return false;
    }
}

} // namespace

OS_Status ML_nextVisualStartCode(std::span<const uint8_t>& rest, ML_VisualStartCode& kind)
{
    const auto prefix =
        std::search(rest.begin(), rest.end(), kStartCodePrefix.begin(), kStartCodePrefix.end());
    // A prefix in the last three bytes has no code byte behind it, so it counts as the end, just
    // like no prefix at all.
    if (rest.end() - prefix <= std::ssize(kStartCodePrefix)) {
        rest = {};
        kind = ML_VisualStartCode::kNone;
        return kEndOfStream;
    }
    const auto code = prefix + std::ssize(kStartCodePrefix);
    kind = classify(*code);
    // Moves on even past an unknown code, so a caller can continue after kNotImplemented. From 00
    // 00 01 B5 09 this leaves 09.
    rest = {code + 1, rest.end()};
    return kind == ML_VisualStartCode::kNone ? kNotImplemented : kOk;
}

OS_Status ML_parseVisualObjectType(std::span<const uint8_t> info, ML_VisualObjectType& type)
{
    for (auto kind = ML_VisualStartCode::kNone; kind != ML_VisualStartCode::kVisualObject;)
        OS_TRY(ML_nextVisualStartCode(info, kind));

    // is_visual_object_identifier, seven more bits when that is set, then the four bits of the type.
    const bool hasIdentifier = !info.empty() && (info[0] & 0x80) != 0;
    if (info.size() < (hasIdentifier ? 2 : 1))
        return kEndOfStream;
    // Without an identifier the top bit is 0 and the type is in the next four bits, so 0x09 gives
    // 1. With one, the flag and its seven bits fill the first byte, and the type leads the second.
    type = static_cast<ML_VisualObjectType>(hasIdentifier ? info[1] >> 4 : info[0] >> 3);
    return kOk;
}

// The result has the visual object code at the index tested here, so a second call changes
// nothing.
void ML_repairVisualDecoderSpecificInfo(std::vector<uint8_t>& info)
{
    constexpr size_t kCodeIndex = kStartCodePrefix.size();
    constexpr std::array<uint8_t, 5> kVideoHeader{0x00, 0x00, 0x01, 0xB5, 0x09};
    constexpr std::array<uint8_t, 4> kVideoObjectStartCode{0x00, 0x00, 0x01, 0x00};

    const bool hasCode = info.size() > kCodeIndex;
    const ML_VisualStartCode first = hasCode ? classify(info[kCodeIndex]) : ML_VisualStartCode::kNone;
    if (first == ML_VisualStartCode::kVisualObject)
        return;

    // A video object start code has to follow the header. A leading layer header gets one put before it;
    // any other leading start code is turned into one.
    if (first == ML_VisualStartCode::kVideoObjectLayer) {
        // With the header added below, 00 00 01 20 becomes 00 00 01 B5 09 00 00 01 00 00 00 01 20.
        info.insert(info.begin(), kVideoObjectStartCode.begin(), kVideoObjectStartCode.end());
    } else {
        if (hasCode)
            info[kCodeIndex] = kVideoObjectStartCode[kCodeIndex];
        info.resize(info.size() + kVideoObjectStartCode.size());
    }
    info.insert(info.begin(), kVideoHeader.begin(), kVideoHeader.end());
}

OS_Status ML_isBifsAnimationStream(std::span<const uint8_t> info, OD_ObjectType objectType, bool& isAnimation)
{
    // isCommandStream follows the lengths of the identifiers; version 2 has two flags and one length more.
    const size_t flagPosition = objectType == OD_ObjectType::kSystemsAmendment1 ? 17 : 10;
    if (info.size() <= flagPosition / 8)
        return kBadDecoderSpecificInfo;
    // Position 17 is mask 0x40 in byte 2, and position 10 is mask 0x20 in byte 1. A set flag means
    // commands, a clear one animation.
    isAnimation = (info[flagPosition / 8] & (0x80 >> flagPosition % 8)) == 0;
    return kOk;
}

bool ML_isDiscreteStream(const OD_ESDescriptor& esd)
{
    const OD_DecoderConfigDescriptor& config = esd.decoderConfig;
    bool isAnimation = false;
    switch (config.streamType) {
    case OD_StreamType::kObjectDescriptor: return true;
    case OD_StreamType::kSceneDescription:
        // A scene stream whose setup bytes are too short for the flag counts as discrete.
        return ML_isBifsAnimationStream(config.decoderSpecificInfo, config.objectTypeIndication, isAnimation)
                   != kOk
               || !isAnimation;
    case OD_StreamType::kVisual: return isStillImage(config);
    default: return false;
    }
}
