#include "player/presenter/texture/AV_ColorKey.h"

#include <algorithm>

namespace {

constexpr uint32_t kColorMask = 0x00FFFFFF;
constexpr int kAlphaShift = 24;

uint32_t channelDistance(int32_t key, uint32_t texel, int shift)
{
    const auto channel = static_cast<int32_t>(texel >> shift & 0xFF);
    return static_cast<uint32_t>(std::max(key, channel)) - static_cast<uint32_t>(std::min(key, channel));
}

} // namespace

/// Alpha is 0 up to the low threshold, rises to the high one, and is the key's own opacity beyond.
void AV_ColorKey::apply(std::span<uint32_t> texels) const
{
    const AV_ColorKey key = *this; // The texels could alias the members, which would be read again for each.
    const uint32_t opacity = kChannelScale - static_cast<uint32_t>(transparency);
    const auto low = static_cast<uint32_t>(lowThreshold);
    const auto high = static_cast<uint32_t>(highThreshold);
    const uint32_t step = opacity != 0 ? std::max((high - low) / opacity, 1u) : 1;

    for (uint32_t& texel : texels) {
        const uint32_t distance =
            opacity
            * (channelDistance(key.red, texel, 16) + channelDistance(key.green, texel, 8)
               + channelDistance(key.blue, texel, 0));
        uint32_t alpha = 0;
        if (distance > low)
            alpha = distance > high ? opacity : std::min((distance - low) / step, opacity);
        texel = alpha << kAlphaShift | (texel & kColorMask);
    }
}
