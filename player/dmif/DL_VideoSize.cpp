#include "player/dmif/DL_VideoSize.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/DL_Channel.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kStartCodeSize = 4;
constexpr uint32_t kLayerStartCode = 0x00000120; ///< The low four bits number the layer.
constexpr uint32_t kRefusedObjectType = 10;
constexpr uint32_t kExtendedAspectRatio = 15;
constexpr uint32_t kRectangularShape = 0;
constexpr uint32_t kVBVParameterBits = 79;

/// The bytes after the first video_object_layer_start_code.
std::optional<std::span<const uint8_t>> findLayerHeader(std::span<const uint8_t> bytes)
{
    for (; bytes.size() >= kStartCodeSize; bytes = bytes.subspan(1)) {
        if ((UT_loadBigEndian<uint32_t>(bytes) & ~0xFU) == kLayerStartCode)
            return bytes.subspan(kStartCodeSize);
    }
    return std::nullopt;
}

uint32_t readAfterMarker(UT_BitReader& in, uint32_t bits)
{
    in.skipBits(1);
    return in.readBits(bits);
}

} // namespace

std::optional<DL_VideoSize> DL_DetectVideoSize(std::span<const uint8_t> bytes)
{
    const auto header = findLayerHeader(bytes);
    if (!header)
        return std::nullopt;

    UT_BitReader in(*header);
    in.skipBits(1); // random_accessible_vol
    if (in.readBits(8) == kRefusedObjectType)
        return std::nullopt;
    if (in.readBit())       // is_object_layer_identifier
        in.skipBits(4 + 3); // verid, priority
    if (in.readBits(4) == kExtendedAspectRatio)
        in.skipBits(8 + 8);
    if (in.readBit()) {     // vol_control_parameters
        in.skipBits(2 + 1); // chroma_format, low_delay
        if (in.readBit())
            in.skipBits(kVBVParameterBits);
    }
    if (in.readBits(2) != kRectangularShape)
        return std::nullopt;

    DL_VideoSize size;
    size.timeIncrementResolution = readAfterMarker(in, 16);
    if (readAfterMarker(in, 1)) { // fixed_vop_rate
        const auto largestIncrement = static_cast<uint16_t>(size.timeIncrementResolution - 1);
        in.skipBits(std::max<uint64_t>(std::bit_width(largestIncrement), 1));
    }
    size.width = readAfterMarker(in, 13);
    size.height = readAfterMarker(in, 13);
    if (in.isAtEnd())
        return std::nullopt;
    return size;
}

bool DL_DetectVideoSize(std::span<const uint8_t> decoderSpecificInfo, uint32_t& width, uint32_t& height)
{
    const auto size = DL_DetectVideoSize(decoderSpecificInfo);
    if (!size) {
        OS_LOG_WARNING(nullptr, "Cannot automatically detect the width and height from DSI, using %d by %d",
                       static_cast<int>(width), static_cast<int>(height));
        return false;
    }
    width = size->width;
    height = size->height;
    return true;
}

bool DL_DetectVideoSize(const DL_Channel& channel, uint32_t& width, uint32_t& height)
{
    const auto info = channel.getDecoderSpecificInfo();
    return channel.getStreamType() == OD_StreamType::kVisual && !info.empty()
           && DL_DetectVideoSize(info, width, height);
}
