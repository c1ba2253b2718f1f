#pragma once

#include "lumisto/status.h"
#include "player/media/od/OD_ESDescriptor.h"

#include <cstdint>
#include <span>
#include <vector>

// The little that the media layer has to know of a stream's configuration before there is a decoder.

/// The start codes of ISO/IEC 14496-2, table 6-3, that may stand in a configuration.
enum class ML_VisualStartCode {
    kNone,
    kVideoObject,
    kVideoObjectLayer,
    kSequenceStart,
    kSequenceEnd,
    kUserData,
    kGroupOfVOP,
    kVisualObject,
    kVOP,
    kReserved,
    kStillTextureObject,
};

/// visual_object_type; a stream may carry any other value up to 15 too.
enum class ML_VisualObjectType : uint8_t { kVideo = 1, kStillTexture = 2 };

/// Moves `rest` past its next start code. kEndOfStream when it holds none, kNotImplemented for one of no
/// known kind.
OS_Status ML_nextVisualStartCode(std::span<const uint8_t>& rest, ML_VisualStartCode& kind);

/// Reads the type from the visual object header; fails like ML_nextVisualStartCode.
OS_Status ML_parseVisualObjectType(std::span<const uint8_t> info, ML_VisualObjectType& type);

/// Gives a configuration that does not begin with a visual object header one that announces video.
void ML_repairVisualDecoderSpecificInfo(std::vector<uint8_t>& info);

/// Whether a BIFS configuration is that of a BIFS-Anim stream; kBadDecoderSpecificInfo when it is too short.
OS_Status ML_isBifsAnimationStream(std::span<const uint8_t> info, OD_ObjectType objectType,
                                   bool& isAnimation);

/// Whether a stream's units come now and then, like commands and images, rather than as a steady flow.
[[nodiscard]] bool ML_isDiscreteStream(const OD_ESDescriptor& esd);
