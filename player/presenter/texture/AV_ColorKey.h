#pragma once

#include <cstdint>
#include <span>

/// The settings of a MaterialKey in integers: texels near a colour become transparent.
struct AV_ColorKey {
    static constexpr int32_t kChannelScale = 255;
    static constexpr int32_t kThresholdScale = 3 * 65536;

    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t transparency = 0; ///< Of the texels that are far from the colour.
    int32_t lowThreshold = 0;
    int32_t highThreshold = 0;

    /// Writes the alpha byte of each word 0xAARRGGBB.
    void apply(std::span<uint32_t> texels) const;
};
