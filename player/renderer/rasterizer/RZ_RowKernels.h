#pragma once

// The inner loops of the painters. Each works on one row and is plain enough for the compiler to vectorise.
// The first span gives the length; every other row is at least as long.

#include <cstdint>
#include <span>

void RZ_fillRow(std::span<uint32_t> pixels, uint32_t color);
void RZ_blendRow(std::span<uint32_t> pixels, uint32_t color, uint32_t weight);

/// Puts a row of texels on the frame, given the current colour and a weight for the whole row. A grey texel
/// arrives as a word from 0 to 255.
using RZ_Composer = void(std::span<uint32_t> pixels, const uint32_t* texels, uint32_t color, uint32_t weight);

RZ_Composer RZ_copyTexels;
/// Blends by the weight alone, as an opaque texture is copied whatever its alpha.
RZ_Composer RZ_coverTexels;
/// Blends by the texel's alpha times the weight.
RZ_Composer RZ_blendTexels;
/// The same for the product of texel and colour.
RZ_Composer RZ_modulateTexels;
/// Replaces the pixel by the colour, darkened by the grey value times the weight.
RZ_Composer RZ_shadeGreys;
/// Blends in by the weight what RZ_shadeGreys() would write at full weight.
RZ_Composer RZ_coverGreys;
/// Blends the colour in by the grey value times the weight.
RZ_Composer RZ_blendGreys;

/// A row of texels interpolated horizontally, with 16 bits a channel.
struct RZ_FilteredRow {
    uint32_t* redBlue;
    uint32_t* alphaGreen; ///< The left texel's alpha, unfiltered, in the top byte.
};

/// The first stage of bilinear scaling. A pair holds the left texel in its low half and the right one in its
/// high half; a fraction is the weight of the right texel, of 256.
void RZ_filterHorizontally(std::span<const uint32_t> fractions, const uint64_t* pairs, RZ_FilteredRow result);
/// The second stage. Nothing is rounded between the two, and the alpha is the upper row's.
void RZ_filterVertically(std::span<uint32_t> texels, RZ_FilteredRow upper, RZ_FilteredRow lower,
                         uint32_t fraction);

/// The texels that one pixel takes along an axis, and their weights, which add up to kFootprintWeight: the
/// first and the last texel may count in part, and each one between them counts the same.
struct RZ_Footprint {
    int first = 0;
    int count = 1;
    uint32_t firstWeight = 0;
    uint32_t innerWeight = 0;
    uint32_t lastWeight = 0;
};

inline constexpr uint32_t kFootprintWeight = 1 << 16;

/// The first stage of scaling by footprints: the weighted texels of a row, as 256 times the average, in four
/// planes of a channel each (blue, green, red, alpha), as many pixels apart as there are footprints.
void RZ_sumFootprints(std::span<const RZ_Footprint> footprints, const uint32_t* texels, uint32_t* sums);

/// The same for footprints of at most kMostTaps texels, as a picture reduced by up to three to one has them,
/// laid out tap by tap: tap k of pixel i is the texel index[k][i] with the weight weight[k][i], of 256 in
/// all, which is 0 beyond a footprint's end. Unlike footprints, taps are summed by vector loads.
inline constexpr int kMostTaps = 4;
inline constexpr uint32_t kTapWeight = 256;
struct RZ_Taps {
    int count = 0;
    const int* index[kMostTaps] = {};
    const uint32_t* weight[kMostTaps] = {};
};
void RZ_sumTaps(size_t pixels, const RZ_Taps& taps, const uint32_t* texels, uint32_t* sums);

/// The second stage, over the four planes: totals = sums x weight, or totals += sums x weight.
void RZ_startTotals(std::span<uint32_t> totals, const uint32_t* sums, uint32_t weight);
void RZ_addToTotals(std::span<uint32_t> totals, const uint32_t* sums, uint32_t weight);
/// Texels from the planes of totals whose weights add up to kFootprintWeight, rounded.
void RZ_packTotals(std::span<uint32_t> texels, const uint32_t* totals);

/// Both at once for at most kMostTaps rows of sums, with weights that add up to kFootprintWeight.
struct RZ_WeightedRows {
    int count = 0;
    const uint32_t* sums[kMostTaps] = {};
    uint32_t weight[kMostTaps] = {};
};
void RZ_blendSums(std::span<uint32_t> texels, const RZ_WeightedRows& rows);
