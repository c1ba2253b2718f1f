/*
 * Computes one picture from surfaces of equal size for an operation given by name.
 * AV_applyMatteOperation() looks the name up in a table that tells which surfaces the operation
 * reads and how many parameters it takes, checks the input against that entry, and then runs the
 * operation into the caller's vector. The operations index surfaces and parameters relying on
 * those checks, so an entry must state all that its function reads. Most of them hand compute() a
 * small function that makes one channel of one texel.
 */
#include "player/presenter/texture/AV_MatteOperation.h"

#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using Texels = std::span<uint32_t>;

/// In the order of the parameters.
enum Channel : size_t { kRed, kGreen, kBlue, kAlpha };

constexpr int kFull = 255;
constexpr uint32_t kColorBits = 0x00FFFFFF;

int channelOf(uint32_t texel, Channel channel)
{
    constexpr int kShifts[] = {16, 8, 0, 24};
    return static_cast<int>(texel >> kShifts[channel] & 0xFF);
}

/// Makes each texel from `valueOf(index, channel)`, of which the low byte counts: channels wrap round.
template <typename Function>
void compute(Texels result, Function valueOf)
{
    for (size_t i = 0; i < result.size(); ++i) {
        const auto byte = [&](Channel channel) { return static_cast<uint32_t>(valueOf(i, channel)) & 0xFF; };
        result[i] = byte(kAlpha) << 24 | byte(kRed) << 16 | byte(kGreen) << 8 | byte(kBlue);
    }
}

/// The same from `combine(a, b, channel)`, which gets one channel of both surfaces.
template <typename Function>
void combineSurfaces(const AV_MatteInput& in, Texels result, Function combine)
{
    compute(result, [&](size_t i, Channel c) {
        return combine(channelOf(in.a.texels[i], c), channelOf(in.b.texels[i], c), c);
    });
}

// Fraction 0 gives `from` and 1 gives `to`: 100 and 200 at 0.5 make 150.
int fade(int from, int to, float fraction)
{
    return UT_saturate<int>(static_cast<float>(from) * (1 - fraction) + static_cast<float>(to) * fraction);
}

// The exclusive or turns each colour c into 255 - c and leaves alpha as it is: 0x80FF0010 becomes
// 0x8000FFEF.
void invert(const AV_MatteInput& in, Texels result)
{
    std::ranges::transform(in.a.texels, result.begin(), [](uint32_t texel) { return texel ^ kColorBits; });
}

// Moves the picture right by the first parameter and down by the second; what it uncovers is 0,
// transparent black. At width 4, a dx of 1 copies three texels from column 0 to column 1, and a dx
// of -1 three from column 1 to column 0.
void offset(const AV_MatteInput& in, Texels result)
{
    const ptrdiff_t width = in.a.width;
    const ptrdiff_t height = in.a.height;
    const ptrdiff_t dx = UT_saturate<int>(in.parameters[0]);
    const ptrdiff_t dy = UT_saturate<int>(in.parameters[1]);
    std::ranges::fill(result, 0);
    // A shift of the whole width or more would put the copy outside the row. Rows need no such
    // test: the loop does not run once dy reaches the height either way.
    if (std::abs(dx) >= width)
        return;
    const ptrdiff_t firstColumn = std::max<ptrdiff_t>(dx, 0);
    for (ptrdiff_t row = std::max<ptrdiff_t>(dy, 0); row < std::min(height, height + dy); ++row)
        std::copy_n(in.a.texels.begin() + ((row - dy) * width + firstColumn - dx), width - std::abs(dx),
                    result.begin() + (row * width + firstColumn));
}

void scale(const AV_MatteInput& in, Texels result)
{
    compute(result, [&](size_t i, Channel c) {
        return UT_saturate<int>(static_cast<float>(channelOf(in.a.texels[i], c)) * in.parameters[c]);
    });
}

void bias(const AV_MatteInput& in, Texels result)
{
    // The mask brings each addend into 0 to 255, so the sum needs a bound only at the top: 200
    // plus 102, from a part of 0.4, gives 255. The table's limit of four parameters keeps the
    // transform inside this array.
    std::array<int, 4> added{};
    std::ranges::transform(in.parameters, added.begin(),
                           [](float part) { return UT_saturate<int>(part * 255.0) & 0xFF; });
    compute(result,
            [&](size_t i, Channel c) { return std::min(kFull, channelOf(in.a.texels[i], c) + added[c]); });
}

// The parameters are a 4 by 4 matrix, row by row. A row makes one channel of the result, and its
// columns weigh red, green, blue and alpha: a first row of 0, 0, 1, 0 takes red from blue.
void colorMatrix(const AV_MatteInput& in, Texels result)
{
    compute(result, [&](size_t i, Channel row) {
        float sum = 0;
        for (const Channel column : {kRed, kGreen, kBlue, kAlpha})
            sum += in.parameters[4 * row + column] * static_cast<float>(channelOf(in.a.texels[i], column));
        return std::min(kFull, UT_saturate<int>(sum));
    });
}

void crossFade(const AV_MatteInput& in, Texels result)
{
    combineSurfaces(in, result, [&](int a, int b, Channel) { return fade(a, b, in.fraction); });
}

void add(const AV_MatteInput& in, Texels result)
{
    combineSurfaces(in, result, [](int a, int b, Channel c) { return c == kAlpha ? b : a + b; });
}

void subtract(const AV_MatteInput& in, Texels result)
{
    combineSurfaces(in, result, [](int a, int b, Channel c) { return c == kAlpha ? b : a - b; });
}

// The alpha of b is the weight, and the result is opaque. With a at 100, b at 200 and a weight of
// 51, a colour is (100 * 204 + 200 * 51) / 255 = 120.
void blend(const AV_MatteInput& in, Texels result)
{
    compute(result, [&](size_t i, Channel c) {
        const int weight = channelOf(in.b.texels[i], kAlpha);
        const int sum =
            channelOf(in.a.texels[i], c) * (kFull - weight) + channelOf(in.b.texels[i], c) * weight;
        return c == kAlpha ? kFull : sum / kFull;
    });
}

void replaceAlpha(const AV_MatteInput& in, Texels result)
{
    compute(result,
            [&](size_t i, Channel c) { return channelOf((c == kAlpha ? in.alpha : in.b).texels[i], c); });
}

void multiplyAlpha(const AV_MatteInput& in, Texels result)
{
    compute(result, [&](size_t i, Channel c) {
        const int value = channelOf(in.b.texels[i], c);
        return c == kAlpha ? value * channelOf(in.alpha.texels[i], c) / kFull : value;
    });
}

// Each channel of the alpha surface decides when the same channel turns from a to b. With a
// softness of 0.2 and a fraction of 0.4, values up to 51 show a and those from 153 on show b;
// between them the mix follows the fraction, not the matte.
void reveal(const AV_MatteInput& in, Texels result)
{
    const int64_t softness = UT_saturate<int>(in.parameters[0] * 255.0);
    const int64_t threshold = UT_saturate<int>(in.fraction * 255.0);
    compute(result, [&](size_t i, Channel c) {
        const int a = channelOf(in.a.texels[i], c);
        const int b = channelOf(in.b.texels[i], c);
        const int matte = channelOf(in.alpha.texels[i], c);
        if (matte <= threshold - softness)
            return a;
        return matte >= threshold + softness ? b : fade(a, b, in.fraction);
    });
}

enum Surface : unsigned { kSurfaceA = 1, kSurfaceB = 2, kAlphaSurface = 4 };

struct Operation {
    std::string_view name;
    void (*run)(const AV_MatteInput& in, Texels result);
    unsigned surfaces;
    size_t minParameters = 0;
    size_t maxParameters = SIZE_MAX;
};

constexpr Operation kOperations[] = {
    {"INVERT", invert, kSurfaceA},
    {"OFFSET", offset, kSurfaceA, 2},
    {"SCALE", scale, kSurfaceA, 4, 4},
    {"BIAS", bias, kSurfaceA, 4, 4},
    {"COLOR_MATRIX", colorMatrix, kSurfaceA, 16, 16},
    {"CROSS_FADE", crossFade, kSurfaceA | kSurfaceB},
    {"ADD", add, kSurfaceA | kSurfaceB},
    {"SUBSTRACT", subtract, kSurfaceA | kSurfaceB}, // So spelt in scenes.
    {"BLEND", blend, kSurfaceA | kSurfaceB},
    {"REPLACE_ALPHA", replaceAlpha, kSurfaceB | kAlphaSurface},
    {"MULTIPLY_ALPHA", multiplyAlpha, kSurfaceB | kAlphaSurface},
    {"REVEAL", reveal, kSurfaceA | kSurfaceB | kAlphaSurface, 1, 1},
};

} // namespace

AV_Image AV_applyMatteOperation(std::string_view name, const AV_MatteInput& input,
                                std::vector<uint32_t>& texels)
{
    const Operation* operation = std::ranges::find(kOperations, name, &Operation::name);
    if (operation == std::end(kOperations) || input.parameters.size() < operation->minParameters
        || input.parameters.size() > operation->maxParameters)
        return {};

    // Each operation in the table reads surface A or the alpha surface, so the model is one that
    // is really read. fits() tests the model too, for having texels.
    const AV_Image& model = operation->surfaces & kSurfaceA ? input.a : input.alpha;
    const auto fits = [&](Surface surface, const AV_Image& image) {
        return !(operation->surfaces & surface)
               || (!image.texels.empty() && image.width == model.width && image.height == model.height);
    };
    if (!fits(kSurfaceA, input.a) || !fits(kSurfaceB, input.b) || !fits(kAlphaSurface, input.alpha))
        return {};

    // Resized only after the last refusal, so that the caller's earlier texels survive a failure.
    // The operations go by this length, so surfaces of equal width and height must hold equally
    // many texels.
    texels.resize(model.texels.size());
    operation->run(input, texels);
    return {model.width, model.height, texels};
}
