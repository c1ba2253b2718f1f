#pragma once

// The arithmetic of one pixel. Weights are scaled by shifts and never divided by 255, so a "full" weight
// of 255 leaves a trace of what was there: white over black is 254. Blends keep the top byte.

#include <cstdint>

inline constexpr uint32_t kAlphaMask = 0xFF000000;
inline constexpr uint32_t kRedBlueMask = 0x00FF00FF;
inline constexpr uint32_t kGreenMask = 0x0000FF00;

/// The weight that replaces a channel exactly.
inline constexpr uint32_t kFullWeight = 256;

[[nodiscard]] constexpr uint32_t RZ_channel(uint32_t pixel, int shift)
{
    return pixel >> shift & 0xFF;
}

/// Builds the three colour bytes from a function of each one's shift.
template <typename Channel>
[[nodiscard]] constexpr uint32_t RZ_eachChannel(Channel channel)
{
    return channel(16) << 16 | channel(8) << 8 | channel(0);
}

/// (a * weightA + b * weightB) >> 8 for each colour byte; the weights add up to 256 at most. Red and blue
/// share one multiplication.
[[nodiscard]] constexpr uint32_t RZ_mix(uint32_t a, uint32_t weightA, uint32_t b, uint32_t weightB)
{
    const uint32_t redBlue = (a & kRedBlueMask) * weightA + (b & kRedBlueMask) * weightB;
    const uint32_t green = (a & kGreenMask) * weightA + (b & kGreenMask) * weightB;
    return (redBlue >> 8 & kRedBlueMask) | (green >> 8 & kGreenMask);
}

/// pixel + ((source - pixel) * weight >> 8), for a weight up to 256.
[[nodiscard]] constexpr uint32_t RZ_blend8(uint32_t pixel, uint32_t source, uint32_t weight)
{
    return (pixel & kAlphaMask) | RZ_mix(pixel, kFullWeight - weight, source, weight);
}

/// pixel + ((source - pixel) * weight >> 16), for a weight that is the product of two alphas.
[[nodiscard]] constexpr uint32_t RZ_blend16(uint32_t pixel, uint32_t source, uint32_t weight)
{
    return (pixel & kAlphaMask) | RZ_eachChannel([=](int shift) {
               const uint32_t channel = RZ_channel(pixel, shift);
               return ((channel << 16) + (RZ_channel(source, shift) - channel) * weight) >> 16;
           });
}

[[nodiscard]] constexpr uint32_t RZ_modulate(uint32_t texel, uint32_t color)
{
    return RZ_eachChannel(
        [=](int shift) { return RZ_channel(texel, shift) * RZ_channel(color, shift) >> 8; });
}
