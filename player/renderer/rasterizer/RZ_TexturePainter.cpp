// A textured painter works in two stages: a sampler fetches a row of texels, and a composer puts them on the
// frame. The table of styles says which of them each mode uses.

#include "player/renderer/rasterizer/RZ_Blend.h"
#include "player/renderer/rasterizer/RZ_ImageScaler.h"
#include "player/renderer/rasterizer/RZ_Painter.h"
#include "player/renderer/rasterizer/RZ_RowKernels.h"

#include <cmath>

namespace {

// Texels beyond an edge repeat the edge: with a size of 64, -3 becomes 0 and 70 becomes 63. `size`
// must be at least 1, because std::clamp needs its lower bound not to exceed the upper.
int clampIndex(int index, int size)
{
    return std::clamp(index, 0, size - 1);
}

int wrapIndex(int index, int size)
{
    // Indices already inside skip the division, which would otherwise be paid for each texel.
    if (index >= 0 && index < size)
        return index;
    // In C++ the remainder takes the sign of the dividend, so a negative one is moved up by one
    // period: with a size of 64, -1 % 64 is -1 and becomes 63, while -64 gives 0 and stays there.
    const int remainder = index % size;
    return remainder < 0 ? remainder + size : remainder;
}

using Sampler = uint32_t(const RZ_Texture& texture, const RZ_Ramp& s, const RZ_Ramp& t);

// The index rule is a template argument, so each pair of texel type and rule is a function of its
// own that fits the Sampler signature. Row and column both go through the rule, which keeps the
// read inside the texture whatever the ramps hold.
template <typename Texel, int (&kIndex)(int, int)>
uint32_t sampleNearest(const RZ_Texture& texture, const RZ_Ramp& s, const RZ_Ramp& t)
{
    return texture.row<Texel>(kIndex(t.whole(), texture.height))[kIndex(s.whole(), texture.width)];
}

/// The weights of two neighbours add up to kWeightSum. The alpha is the top left texel's.
template <uint32_t kWeightSum>
uint32_t sampleBilinear(const RZ_Texture& texture, const RZ_Ramp& s, const RZ_Ramp& t)
{
    // A fraction of 64 weighs the neighbours 192 to 64 when the sum is 256, and 191 to 64 when it
    // is 255. The fraction must not exceed the sum, or the unsigned subtraction would wrap around.
    const auto mix = [](uint32_t a, uint32_t b, uint32_t fraction) {
        return RZ_mix(a, kWeightSum - fraction, b, fraction);
    };
    // Each neighbour is clamped by itself. In a texture 64 wide, column 63 has itself as its right
    // neighbour, so the mix there is of one colour with itself and nothing is read past the row.
    const int left = clampIndex(s.whole(), texture.width);
    const int right = clampIndex(s.whole() + 1, texture.width);
    const uint32_t* upper = texture.row<uint32_t>(clampIndex(t.whole(), texture.height));
    const uint32_t* lower = texture.row<uint32_t>(clampIndex(t.whole() + 1, texture.height));
    const uint32_t top = mix(upper[left], upper[right], s.fraction());
    const uint32_t bottom = mix(lower[left], lower[right], s.fraction());
    // Joining by OR relies on RZ_mix leaving the alpha bits clear.
    return (upper[left] & kAlphaMask) | mix(top, bottom, t.fraction());
}

constexpr Sampler* kClamped = sampleNearest<uint32_t, clampIndex>;
constexpr Sampler* kWrapped = sampleNearest<uint32_t, wrapIndex>;
constexpr Sampler* kClampedGrey = sampleNearest<uint8_t, clampIndex>;

/// When the colour's alpha of 255 counts as the full weight of 256.
enum class Weighting {
    kAlpha,          ///< Never.
    kOpaqueIsFull,   ///< Everywhere but in paths.
    kAlphaIsIgnored, ///< The weight is always full.
};

// Everything that differs between the modes. A style is passed to TexturePainter as a template
// argument, so its choices are settled at compile time and not looked up for each pixel.
struct Style {
    Sampler* sample;
    RZ_Composer* compose;
    RZ_ImageScaler* scale;
    Weighting weighting = Weighting::kAlpha;
    /// Partly covered pixels are blended by their coverage: opaque styles by it alone, as they ignore the
    /// colour's alpha inside, and the others by it times that alpha.
    RZ_Composer* composeBorder = RZ_blendTexels;
    bool opaque = false;
};

// Unlike the two functions below, an unscaled image with an offset still goes through the scaler
// here; they look at the scale alone.
void copyImage(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    if (area.isUnscaled() && area.offsetX == 0 && area.offsetY == 0)
        RZ_placeUnscaled(canvas, area, compose, weight);
    else
        RZ_scaleNearest(canvas, area, compose, weight);
}

void copyFilteredImage(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    if (area.isUnscaled())
        RZ_placeUnscaled(canvas, area, compose, weight);
    else
        RZ_scaleBilinear(canvas, area, compose, weight);
}

// With the scaler as a template argument, the function keeps the plain RZ_ImageScaler signature
// that Style stores.
template <RZ_ImageScaler& kScale>
void blendImage(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    (area.isUnscaled() ? RZ_placeUnscaled : kScale)(canvas, area, compose, weight);
}

constexpr Style kCopy{kClamped, RZ_copyTexels, copyImage, Weighting::kAlpha, RZ_coverTexels, true};
constexpr Style kFiltered{sampleBilinear<255>, RZ_copyTexels,  copyFilteredImage,
                          Weighting::kAlpha,   RZ_coverTexels, true};
constexpr Style kBlended{kWrapped, RZ_blendTexels, blendImage<RZ_scaleNearest>};
// The bilinear sampler clamps, so this style holds the edge texels where kBlended repeats the
// texture.
constexpr Style kBlendedFiltered{sampleBilinear<256>, RZ_blendTexels, blendImage<RZ_scaleBilinear>};
// Borders need the modulating composer too, since the default RZ_blendTexels would treat partly
// covered pixels differently from the inside.
constexpr Style kModulated{kWrapped, RZ_modulateTexels, blendImage<RZ_scaleNearest>, Weighting::kAlpha,
                           RZ_modulateTexels};
constexpr Style kGrey{kClampedGrey,  RZ_shadeGreys, RZ_scaleNearestGrey, Weighting::kAlphaIsIgnored,
                      RZ_coverGreys, true};
constexpr Style kGreyBlended{kClampedGrey, RZ_blendGreys, RZ_scaleNearestGrey, Weighting::kOpaqueIsFull,
                             RZ_blendGreys};

/// A texel coordinate in 16.16, floored; NaN gives 0.
RZ_Fixed toFixed(double texels)
{
    // Flooring matters below zero: -0.00001 texels is about -0.66 steps and becomes -1, where
    // truncation would give 0 and move the point to the start of texel 0.
    constexpr double kFarthest = kMaxCoordinate;
    return UT_saturate<RZ_Fixed>(std::floor(std::clamp(texels, -kFarthest, kFarthest) * kFixedOne));
}

/// A texel coordinate along a row of pixels, in 32.32, because a texel that spans thousands of pixels moves
/// by less than a 16.16 step from one to the next. Within reach of 64 bits along any row.
class FineRamp {
public:
    // The start is held within 2^28 texels, which is 2^60 in 32.32, and the step within 2^12,
    // which is 2^44. The sum thus stays below 2^63 for more than 400,000 pixels.
    FineRamp(const RZ_Plane& plane, int x, int y)
        : m_value(toFine(plane.valueAt(x, y), kMaxCoordinate / 2.0)), m_step(toFine(plane.dx, kMostStep))
    {}

    // Gives the current coordinate and then advances, so the first call belongs to the pixel
    // passed to the constructor. Flooring the step loses less than 2^-32 of a texel a pixel, which
    // over 4096 pixels is under a sixteenth of a 16.16 step.
    [[nodiscard]] RZ_Ramp next()
    {
        const RZ_Ramp ramp{m_value >> kExtraBits};
        m_value += m_step;
        return ramp;
    }

private:
    static constexpr int kExtraBits = 16;
    static constexpr double kMostStep = 1 << 12; ///< Texels a pixel; far beyond any picture that shows.

    static int64_t toFine(double value, double farthest)
    {
        return UT_saturate<int64_t>(std::floor(std::clamp(value, -farthest, farthest) * 0x1p32));
    }

    int64_t m_value;
    int64_t m_step;
};

// Has no data of its own: texture, mapping, colour and the row of scratch texels all come from the
// canvas. Each row overwrites the scratch texels, so they must be composed before the next row is
// sampled, and they must have room for the longest one.
template <const Style& kStyle>
class TexturePainter final : public RZ_Painter {
public:
    void paintRect(RZ_Canvas& canvas, const RZ_ImageArea& area) const override
    {
        kStyle.scale(canvas, area, kStyle.compose, weight(canvas, false));
    }

    int paintTrapezoid(RZ_Canvas& canvas, RZ_Line& edge1, RZ_Line& edge2, int y) const override
    {
        return forEachSpan<RZ_Shading::kTextured>(canvas, edge1, edge2, y,
                                                  [&](const RZ_Line& span, std::span<uint32_t> pixels) {
                                                      paintSpan(canvas, span, pixels, weight(canvas, false));
                                                  });
    }

    // Each pixel is evaluated by itself through heldAt, whereas paintRun steps along a ramp that
    // starts from valueAt.
    void paintCoverage(RZ_Canvas& canvas, int x0, int x1, int y, int coverage) const override
    {
        const RZ_TextureMapping& mapping = canvas.mapping;
        uint32_t* texels = canvas.scratch.texels.data();
        for (int x = x0; x < x1; ++x) {
            texels[x - x0] = kStyle.sample(canvas.texture, {toFixed(mapping.s.heldAt(x, y))},
                                           {toFixed(mapping.t.heldAt(x, y))});
        }
        // The division comes first, so full coverage reaches kFullWeight only while that is a
        // multiple of kFullCoverage.
        const uint32_t weight = kStyle.opaque
                                    ? static_cast<uint32_t>(coverage) * (kFullWeight / kFullCoverage)
                                    : coveredAlpha(canvas, coverage);
        kStyle.composeBorder(canvas.run(x0, y, x1 - x0), texels, canvas.color.packed(), weight);
    }

    // `x1` is exclusive and must not be less than `x0`: a negative length would turn into a huge
    // size.
    void paintRun(RZ_Canvas& canvas, int x0, int x1, int y) const override
    {
        const RZ_Texture texture = canvas.texture;
        const std::span<uint32_t> texels(canvas.scratch.texels.data(), static_cast<size_t>(x1 - x0));
        FineRamp s(canvas.mapping.s, x0, y), t(canvas.mapping.t, x0, y);
        for (uint32_t& texel : texels)
            texel = kStyle.sample(texture, s.next(), t.next());
        kStyle.compose(canvas.run(x0, y, x1 - x0), texels.data(), canvas.color.packed(),
                       weight(canvas, true));
    }

private:
    // With a colour alpha of 255, kOpaqueIsFull gives 256 for rectangles and trapezoids but 255
    // for runs of a path, and kAlpha gives 255 for both. An alpha of 128 stays 128 unless the
    // alpha is ignored.
    static uint32_t weight(const RZ_Canvas& canvas, bool inPath)
    {
        const bool full =
            kStyle.weighting == Weighting::kAlphaIsIgnored
            || (kStyle.weighting == Weighting::kOpaqueIsFull && !inPath && canvas.color.alpha == 255);
        return full ? kFullWeight : static_cast<uint32_t>(canvas.color.alpha);
    }

    // `span` is taken by value, so advancing its texel coordinates leaves the caller's line as it
    // was.
    static void paintSpan(RZ_Canvas& canvas, RZ_Line span, std::span<uint32_t> pixels, uint32_t weight)
    {
        // A local copy, which the stores below cannot alias.
        const RZ_Texture texture = canvas.texture;
        const std::span<uint32_t> texels(canvas.scratch.texels.data(), pixels.size());
        for (uint32_t& texel : texels) {
            texel = kStyle.sample(texture, span.s, span.t);
            span.advanceTexel();
        }
        kStyle.compose(pixels, texels.data(), canvas.color.packed(), weight);
    }
};

// One constant instance for each style, which lives as long as the program; callers may keep the
// reference and own nothing.
template <const Style& kStyle>
const RZ_Painter& painter()
{
    static constexpr TexturePainter<kStyle> kPainter;
    return kPainter;
}

} // namespace

const RZ_Painter& RZ_Painter::forTexture(bool filtering, bool blending)
{
    if (blending)
        return filtering ? painter<kBlendedFiltered>() : painter<kBlended>();
    return filtering ? painter<kFiltered>() : painter<kCopy>();
}

const RZ_Painter& RZ_Painter::forGreyTexture(bool blending)
{
    return blending ? painter<kGreyBlended>() : painter<kGrey>();
}

const RZ_Painter& RZ_Painter::forModulatedTexture()
{
    return painter<kModulated>();
}
