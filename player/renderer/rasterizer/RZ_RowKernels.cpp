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
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend16(pixels[i], texels[i], (texels[i] >> 24) * weight);
}

OS_TARGET_CLONES void RZ_modulateTexels(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color,
                                        uint32_t weight)
{
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RZ_blend16(pixels[i], RZ_modulate(texels[i], color), (texels[i] >> 24) * weight);
}

OS_TARGET_CLONES void RZ_shadeGreys(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color,
                                    uint32_t weight)
{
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
        result.redBlue[i] = (a & kRedBlueMask) * weightA + (b & kRedBlueMask) * weightB;
        result.alphaGreen[i] = (a & kAlphaMask) | (RZ_channel(a, 8) * weightA + RZ_channel(b, 8) * weightB);
    }
}

OS_TARGET_CLONES void RZ_filterVertically(std::span<uint32_t> texels, RZ_FilteredRow upper,
                                          RZ_FilteredRow lower, uint32_t fraction)
{
    const auto interpolate = [fraction](uint32_t a, uint32_t b) {
        return ((a << 8) + (b - a) * fraction) >> 16;
    };
    for (size_t i = 0; i < texels.size(); ++i) {
        const uint32_t red = interpolate(upper.redBlue[i] >> 16, lower.redBlue[i] >> 16);
        const uint32_t green = interpolate(upper.alphaGreen[i] & 0xFFFF, lower.alphaGreen[i] & 0xFFFF);
        const uint32_t blue = interpolate(upper.redBlue[i] & 0xFFFF, lower.redBlue[i] & 0xFFFF);
        texels[i] = (upper.alphaGreen[i] & kAlphaMask) | red << 16 | green << 8 | blue;
    }
}

namespace {

constexpr size_t kChannels = 4;
constexpr int kSumShift = 8;
constexpr int kTotalShift = 24;

} // namespace

namespace {

/// Two channels of a texel, 16 bits apart, in the low halves of a pair of 32-bit lanes, so that one
/// multiplication weighs both: a weight of up to 65536 times a byte fills no more than a lane.
struct ChannelPairs {
    uint64_t blueRed = 0;
    uint64_t greenAlpha = 0;

    static uint64_t spread(uint32_t pair) { return (pair & 0xFFFF) | uint64_t{pair >> 16} << 32; }

    static ChannelPairs of(uint32_t texel)
    {
        return {spread(texel & kRedBlueMask), spread(texel >> 8 & kRedBlueMask)};
    }

    void add(const ChannelPairs& other, uint32_t weight)
    {
        blueRed += other.blueRed * weight;
        greenAlpha += other.greenAlpha * weight;
    }

    void add(const ChannelPairs& other)
    {
        blueRed += other.blueRed;
        greenAlpha += other.greenAlpha;
    }
};

} // namespace

OS_TARGET_CLONES void RZ_sumFootprints(std::span<const RZ_Footprint> footprints, const uint32_t* texels,
                                       uint32_t* sums)
{
    constexpr uint32_t kHalf = 1u << (kSumShift - 1);
    const auto lane = [](uint64_t pair, int at) {
        return (static_cast<uint32_t>(pair >> at) + kHalf) >> kSumShift;
    };
    for (size_t i = 0; i < footprints.size(); ++i) {
        const RZ_Footprint& footprint = footprints[i];
        const uint32_t* covered = texels + footprint.first;
        const int last = footprint.count - 1;
        ChannelPairs sum;
        sum.add(ChannelPairs::of(covered[0]), footprint.firstWeight);
        if (last > 0) {
            // The texels between the first and the last have one weight, so their plain sum is weighed once.
            ChannelPairs inner;
            for (int k = 1; k < last; ++k)
                inner.add(ChannelPairs::of(covered[k]));
            sum.add(inner, footprint.innerWeight);
            sum.add(ChannelPairs::of(covered[last]), footprint.lastWeight);
        }
        const size_t plane = footprints.size();
        sums[i] = lane(sum.blueRed, 0);
        sums[plane + i] = lane(sum.greenAlpha, 0);
        sums[2 * plane + i] = lane(sum.blueRed, 32);
        sums[3 * plane + i] = lane(sum.greenAlpha, 32);
    }
}

namespace {

/// A weight of up to 256 times a byte fills no more than 16 bits, so two channels of a texel, 16 bits
/// apart, are weighed by one multiplication. Every pointer is its own, so that the texels can be gathered.
template <int kTaps>
inline void sumFixedTaps(size_t pixels, const RZ_Taps& taps, const uint32_t* __restrict texels,
                         uint32_t* __restrict blue, uint32_t* __restrict green, uint32_t* __restrict red,
                         uint32_t* __restrict alpha)
{
    const int* index[kMostTaps];
    const uint32_t* weight[kMostTaps];
    for (int k = 0; k < kTaps; ++k) {
        index[k] = taps.index[k];
        weight[k] = taps.weight[k];
    }
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t blueRed = 0;
        uint32_t greenAlpha = 0;
        for (int k = 0; k < kTaps; ++k) {
            const uint32_t texel = texels[index[k][i]];
            blueRed += (texel & kRedBlueMask) * weight[k][i];
            greenAlpha += (texel >> 8 & kRedBlueMask) * weight[k][i];
        }
        blue[i] = blueRed & 0xFFFF;
        red[i] = blueRed >> 16;
        green[i] = greenAlpha & 0xFFFF;
        alpha[i] = greenAlpha >> 16;
    }
}

template <int kRows>
inline void blendFixedRows(std::span<uint32_t> texels, const RZ_WeightedRows& rows)
{
    constexpr uint32_t kHalf = 1u << (kTotalShift - 1);
    const size_t plane = texels.size();
    uint32_t* __restrict out = texels.data();
    for (size_t i = 0; i < plane; ++i) {
        uint32_t texel = 0;
        for (size_t channel = 0; channel < kChannels; ++channel) {
            uint32_t total = kHalf;
            for (int k = 0; k < kRows; ++k)
                total += rows.sums[k][channel * plane + i] * rows.weight[k];
            texel |= (total >> kTotalShift) << (8 * channel);
        }
        out[i] = texel;
    }
}

} // namespace

OS_TARGET_CLONES void RZ_sumTaps(size_t pixels, const RZ_Taps& taps, const uint32_t* texels, uint32_t* sums)
{
    uint32_t* blue = sums;
    uint32_t* green = sums + pixels;
    uint32_t* red = sums + 2 * pixels;
    uint32_t* alpha = sums + 3 * pixels;
    switch (taps.count) {
    case 1: sumFixedTaps<1>(pixels, taps, texels, blue, green, red, alpha); break;
    case 2: sumFixedTaps<2>(pixels, taps, texels, blue, green, red, alpha); break;
    case 3: sumFixedTaps<3>(pixels, taps, texels, blue, green, red, alpha); break;
    default: sumFixedTaps<kMostTaps>(pixels, taps, texels, blue, green, red, alpha); break;
    }
}

OS_TARGET_CLONES void RZ_blendSums(std::span<uint32_t> texels, const RZ_WeightedRows& rows)
{
    switch (rows.count) {
    case 1: blendFixedRows<1>(texels, rows); break;
    case 2: blendFixedRows<2>(texels, rows); break;
    case 3: blendFixedRows<3>(texels, rows); break;
    default: blendFixedRows<kMostTaps>(texels, rows); break;
    }
}

OS_TARGET_CLONES void RZ_startTotals(std::span<uint32_t> totals, const uint32_t* sums, uint32_t weight)
{
    for (size_t i = 0; i < totals.size(); ++i)
        totals[i] = sums[i] * weight;
}

OS_TARGET_CLONES void RZ_addToTotals(std::span<uint32_t> totals, const uint32_t* sums, uint32_t weight)
{
    for (size_t i = 0; i < totals.size(); ++i)
        totals[i] += sums[i] * weight;
}

OS_TARGET_CLONES void RZ_packTotals(std::span<uint32_t> texels, const uint32_t* totals)
{
    constexpr uint32_t kHalf = 1u << (kTotalShift - 1);
    const size_t plane = texels.size();
    const uint32_t* blue = totals;
    const uint32_t* green = totals + plane;
    const uint32_t* red = totals + 2 * plane;
    const uint32_t* alpha = totals + 3 * plane;
    for (size_t i = 0; i < plane; ++i) {
        texels[i] = (blue[i] + kHalf) >> kTotalShift | ((green[i] + kHalf) >> kTotalShift) << 8
                    | ((red[i] + kHalf) >> kTotalShift) << 16 | ((alpha[i] + kHalf) >> kTotalShift) << 24;
    }
}
