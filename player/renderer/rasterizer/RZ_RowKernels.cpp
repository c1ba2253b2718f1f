/*
 * Fills, blends and composites one row of 32-bit pixels at a time, keeping no state between calls.
 * The texel composers share one signature, so a caller can switch between them freely, and some
 * ignore the colour or the weight. The two filter stages work as a pair: the horizontal one leaves
 * sums that still carry a factor of 256, and the vertical one blends two such rows and removes
 * both factors in a single shift. Row lengths other than that of the first span are not checked.
 */
#include "player/renderer/rasterizer/RZ_RowKernels.h"

#include "general/os/OS_Compiler.h"
#include "general/util/UT_MoveBytes.h"
#include "player/renderer/rasterizer/RZ_Blend.h"

OS_TARGET_CLONES void RZ_fillRow(std::span<uint32_t> pixels, uint32_t color)
{
    for (uint32_t& pixel : pixels)
        pixel = color;
}

OS_TARGET_CLONES void RZ_blendRow(std::span<uint32_t> pixels, uint32_t color, uint32_t weight)
{
    for (uint32_t& pixel : pixels)
        pixel = RZ_blend8(pixel, color, weight);
}

void RZ_copyTexels(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t, uint32_t)
{
    UT_moveBytes(pixels.data(), texels, pixels.size_bytes());
}

OS_TARGET_CLONES void RZ_coverTexels(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t,
                                     uint32_t weight)
{
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend8(pixels[i], texels[i], weight);
}

OS_TARGET_CLONES void RZ_blendTexels(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t,
                                     uint32_t weight)
{
    // The product keeps all its sixteen bits instead of being cut back to eight: alpha 128 at
    // weight 64 gives 8192.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend16(pixels[i], texels[i], (texels[i] >> 24) * weight);
}

OS_TARGET_CLONES void RZ_modulateTexels(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color,
                                        uint32_t weight)
{
    // The alpha is that of the texel before modulation, so the colour's own alpha has no part in
    // this weight.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend16(pixels[i], RZ_modulate(texels[i], color), (texels[i] >> 24) * weight);
}

OS_TARGET_CLONES void RZ_shadeGreys(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color,
                                    uint32_t weight)
{
    // The blend starts from a constant, so the old pixel is not read. Grey 200 at weight 128 gives
    // the colour a weight of 200 * 128 >> 8 = 100.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend8(kAlphaMask, color, texels[i] * weight >> 8);
}

OS_TARGET_CLONES void RZ_coverGreys(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color,
                                    uint32_t weight)
{
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend8(pixels[i], RZ_blend8(0, color, texels[i]), weight);
}

OS_TARGET_CLONES void RZ_blendGreys(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color,
                                    uint32_t weight)
{
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend8(pixels[i], color, texels[i] * weight >> 8);
}

OS_TARGET_CLONES void RZ_filterHorizontally(std::span<const uint32_t> fractions, const uint64_t* pairs,
                                            RZ_FilteredRow result)
{
    for (size_t i = 0; i < fractions.size(); ++i) {
        const auto a = static_cast<uint32_t>(pairs[i]);
        const auto b = static_cast<uint32_t>(pairs[i] >> 32);
        const uint32_t weightB = fractions[i];
        const uint32_t weightA = kFullWeight - weightB;
        // One multiplication serves red and blue together: the weights add up to 256, so a channel
        // reaches at most 255 * 256 = 65280 and cannot spill into its neighbour. Values 100 and
        // 200 at fraction 64 give 100 * 192 + 200 * 64 = 32000.
        result.redBlue[i] = (a & kRedBlueMask) * weightA + (b & kRedBlueMask) * weightB;
        result.alphaGreen[i] = (a & kAlphaMask) | (RZ_channel(a, 8) * weightA + RZ_channel(b, 8) * weightB);
    }
}

OS_TARGET_CLONES void RZ_filterVertically(std::span<uint32_t> texels, RZ_FilteredRow upper,
                                          RZ_FilteredRow lower, uint32_t fraction)
{
    const auto interpolate = [fraction](uint32_t a, uint32_t b) {
        // b - a may wrap, but modulo 2^32 the sum still equals a * (256 - fraction) + b *
        // fraction, which is never negative and stays below 2^24. For a = 32000, b = 16000 and
        // fraction 128 it is 6144000, and the shift leaves 93.
        return ((a << 8) + (b - a) * fraction) >> 16;
    };
    for (size_t i = 0; i < texels.size(); ++i) {
        const uint32_t red = interpolate(upper.redBlue[i] >> 16, lower.redBlue[i] >> 16);
        const uint32_t green = interpolate(upper.alphaGreen[i] & 0xFFFF, lower.alphaGreen[i] & 0xFFFF);
        const uint32_t blue = interpolate(upper.redBlue[i] & 0xFFFF, lower.redBlue[i] & 0xFFFF);
        texels[i] = (upper.alphaGreen[i] & kAlphaMask) | red << 16 | green << 8 | blue;
    }
}
