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
