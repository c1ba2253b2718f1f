#pragma once

#include "player/media/od/OD_Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

/// What the format parameters of an RTP payload type say about its elementary stream.
struct DL_StreamFormat {
    OD_StreamType streamType = OD_StreamType::kUnknown;
    std::vector<uint8_t> decoderSpecificInfo;

    /// Takes "StreamType" and the first "config". Stops, with false, at a "config" that is not hexadecimal.
    [[nodiscard]] bool read(std::string_view formatParameters);
};
