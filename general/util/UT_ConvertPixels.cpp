#include "general/util/UT_ConvertPixels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <tuple>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// ITU-R BT.601 in units of 1/64.
constexpr int kFractionBits = 6;
constexpr int kLumaBlack = 16;
constexpr int kChromaZero = 128;
constexpr int kLumaFactor = 74;
constexpr int kBlueFromU = 129;
constexpr int kGreenFromU = -25;
constexpr int kGreenFromV = -52;
constexpr int kRedFromV = 102;

struct Row {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    uint8_t* out;
};

using RowConverter = void (*)(Row row, int width);
using RowPairConverter = void (*)(Row upper, Row lower, int width);

uint8_t toChannel(int sum)
{
    return static_cast<uint8_t>(std::clamp(sum >> kFractionBits, 0, 255));
}

template <int kBytesPerPixel>
void convertRow(Row row, int width)
{
    for (int x = 0; x < width; ++x, row.out += kBytesPerPixel) {
        const int y = (row.y[x] - kLumaBlack) * kLumaFactor;
        const int u = row.u[x / 2] - kChromaZero;
        const int v = row.v[x / 2] - kChromaZero;
        const uint8_t blue = toChannel(y + kBlueFromU * u);
        const uint8_t green = toChannel(y + kGreenFromU * u + kGreenFromV * v);
        const uint8_t red = toChannel(y + kRedFromV * v);

        if constexpr (kBytesPerPixel == 2) {
            const auto word = static_cast<uint16_t>(red >> 3 << 11 | green >> 2 << 5 | blue >> 3);
            std::memcpy(row.out, &word, sizeof word);
        } else {
            const uint8_t bytes[] = {blue, green, red, 0xFF};
            std::memcpy(row.out, bytes, kBytesPerPixel);
        }
    }
}

#ifdef __x86_64__

/// Sixteen chroma samples, one for each even and each odd pixel, less their zero level.
[[gnu::target("avx2")]] __m256i loadChroma(const uint8_t* samples)
{
    const __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_sub_epi16(words, _mm256_set1_epi16(kChromaZero));
}

/// One multiplication: the compiler would turn a known factor into a chain of shifts and additions that takes
/// longer, so the factor is hidden from it.
[[gnu::target("avx2")]] __m256i times(__m256i words, int16_t factor)
{
    __m256i factors = _mm256_set1_epi16(factor);
    asm("" : "+x"(factors));
    return _mm256_mullo_epi16(words, factors);
}

/// One channel of 32 pixels, in their order. Only a sum far above white saturates, so the result is exact.
[[gnu::target("avx2")]] __m256i toChannel(__m256i evenLuma, __m256i oddLuma, __m256i chroma)
{
    const __m256i even = _mm256_srai_epi16(_mm256_adds_epi16(evenLuma, chroma), kFractionBits);
    const __m256i odd = _mm256_srai_epi16(_mm256_adds_epi16(oddLuma, chroma), kFractionBits);
    const __m128i interleave = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), _mm256_broadcastsi128_si256(interleave));
}

[[gnu::target("avx2")]] void storePixels(uint8_t* out, __m256i blue, __m256i green, __m256i red)
{
    // Unpacking works within each 128-bit half, so each quarter holds pixels n..n+3 and n+16..n+19.
    const __m256i opaque = _mm256_set1_epi8(-1);
    const __m256i lowBlueGreen = _mm256_unpacklo_epi8(blue, green);
    const __m256i highBlueGreen = _mm256_unpackhi_epi8(blue, green);
    const __m256i lowRedAlpha = _mm256_unpacklo_epi8(red, opaque);
    const __m256i highRedAlpha = _mm256_unpackhi_epi8(red, opaque);
    const __m256i from0 = _mm256_unpacklo_epi16(lowBlueGreen, lowRedAlpha);
    const __m256i from4 = _mm256_unpackhi_epi16(lowBlueGreen, lowRedAlpha);
    const __m256i from8 = _mm256_unpacklo_epi16(highBlueGreen, highRedAlpha);
    const __m256i from12 = _mm256_unpackhi_epi16(highBlueGreen, highRedAlpha);

    constexpr int kLowHalves = 0x20;
    constexpr int kHighHalves = 0x31;
    auto* pixels = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(pixels, _mm256_permute2x128_si256(from0, from4, kLowHalves));
    _mm256_storeu_si256(pixels + 1, _mm256_permute2x128_si256(from8, from12, kLowHalves));
    _mm256_storeu_si256(pixels + 2, _mm256_permute2x128_si256(from0, from4, kHighHalves));
    _mm256_storeu_si256(pixels + 3, _mm256_permute2x128_si256(from8, from12, kHighHalves));
}

/// The three chroma terms of 32 pixels, each sixteen samples for even and odd pixels alike.
struct ChromaTerms {
    __m256i blue;
    __m256i green;
    __m256i red;
};

[[gnu::target("avx2")]] ChromaTerms chromaTerms(const uint8_t* uSamples, const uint8_t* vSamples)
{
    const __m256i u = loadChroma(uSamples);
    const __m256i v = loadChroma(vSamples);
    return {times(u, kBlueFromU), _mm256_add_epi16(times(u, kGreenFromU), times(v, kGreenFromV)),
            times(v, kRedFromV)};
}

[[gnu::target("avx2")]] void convertLuma(const uint8_t* samples, const ChromaTerms& chroma, uint8_t* out)
{
    const __m256i black = _mm256_set1_epi16(kLumaBlack);
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
    const __m256i even =
        times(_mm256_sub_epi16(_mm256_and_si256(luma, _mm256_set1_epi16(0xFF)), black), kLumaFactor);
    const __m256i odd = times(_mm256_sub_epi16(_mm256_srli_epi16(luma, 8), black), kLumaFactor);
    storePixels(out, toChannel(even, odd, chroma.blue), toChannel(even, odd, chroma.green),
                toChannel(even, odd, chroma.red));
}

constexpr int kAVX2Step = 32;

/// Moves a row on by so many pixels.
Row advance(Row row, int pixels, int bytesPerPixel)
{
    return {row.y + pixels, row.u + pixels / 2, row.v + pixels / 2,
            row.out + ptrdiff_t{pixels} * bytesPerPixel};
}

/// Where the last step of a row that has `left` of its `width` pixels to go begins, so that the step ends
/// with the row, or with the row less its odd last pixel: it goes over pixels that are done again, which
/// costs less than converting the rest one by one. Zero when the row is too short for a step.
int lastStepBack(int width, int left)
{
    const int even = width & ~1;
    return even >= kAVX2Step && left > 1 ? kAVX2Step - (left & ~1) : 0;
}

/// The twin of convertRow<4>. `width` pixels are left to do, of a row of `rowWidth` that was entered at
/// `row` less `rowWidth - width` pixels.
[[gnu::target("avx2")]] void convertRowAVX2(Row row, int width, int rowWidth)
{
    for (; width >= kAVX2Step; width -= kAVX2Step) {
        convertLuma(row.y, chromaTerms(row.u, row.v), row.out);
        row = {row.y + kAVX2Step, row.u + kAVX2Step / 2, row.v + kAVX2Step / 2, row.out + kAVX2Step * 4};
    }
    if (const int back = lastStepBack(rowWidth, width); back > 0 && back < kAVX2Step) {
        const Row early = advance(row, -back, 4);
        convertLuma(early.y, chromaTerms(early.u, early.v), early.out);
        row = advance(row, kAVX2Step - back, 4);
        width -= kAVX2Step - back;
    }
    convertRow<4>(row, width);
}

[[gnu::target("avx2")]] void convertRowAVX2(Row row, int width)
{
    convertRowAVX2(row, width, width);
}

/// One step of two rows that share their chroma, which is worked out once for both.
[[gnu::target("avx2"), gnu::always_inline]] inline void convertStepPairAVX2(Row upper, Row lower)
{
    const ChromaTerms chroma = chromaTerms(upper.u, upper.v);
    convertLuma(upper.y, chroma, upper.out);
    convertLuma(lower.y, chroma, lower.out);
}

/// Two rows that share their chroma; arguments as convertRowAVX2's. The step that goes back comes first,
/// which leaves the loop of whole steps as it would be without it.
[[gnu::target("avx2")]] void convertRowPairAVX2(Row upper, Row lower, int width, int rowWidth)
{
    const int tail = width % kAVX2Step;
    const int back = lastStepBack(rowWidth, tail);
    const bool goesBack = back > 0 && back < kAVX2Step;
    if (goesBack) {
        const int start = width - tail - back;
        convertStepPairAVX2(advance(upper, start, 4), advance(lower, start, 4));
    }
    for (; width >= kAVX2Step; width -= kAVX2Step) {
        convertStepPairAVX2(upper, lower);
        upper = {upper.y + kAVX2Step, upper.u + kAVX2Step / 2, upper.v + kAVX2Step / 2,
                 upper.out + kAVX2Step * 4};
        lower = {lower.y + kAVX2Step, upper.u, upper.v, lower.out + kAVX2Step * 4};
    }
    if (goesBack) {
        const int done = tail & ~1;
        upper = advance(upper, done, 4);
        lower = advance(lower, done, 4);
        width -= done;
    }
    convertRow<4>(upper, width);
    convertRow<4>(lower, width);
}

[[gnu::target("avx2")]] void convertRowPairAVX2(Row upper, Row lower, int width)
{
    convertRowPairAVX2(upper, lower, width, width);
}

/// The bits in which two runs of 32 samples differ.
[[gnu::target("avx2")]] __m256i differences32(const uint8_t* samples, const uint8_t* others)
{
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(others)));
}

[[gnu::target("avx2")]] __m128i differences16(const uint8_t* samples, const uint8_t* others)
{
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(others)));
}

/// Whether a step of two rows holds the same samples in two pictures.
[[gnu::target("avx2")]] bool isSameStep(Row upper, Row lower, Row previousUpper, Row previousLower)
{
    const __m256i luma =
        _mm256_or_si256(differences32(upper.y, previousUpper.y), differences32(lower.y, previousLower.y));
    const __m256i chroma =
        _mm256_set_m128i(differences16(upper.u, previousUpper.u), differences16(upper.v, previousUpper.v));
    const __m256i all = _mm256_or_si256(luma, chroma);
    return _mm256_testz_si256(all, all) != 0;
}

/// convertRowPairAVX2 over a destination that holds the rows of `previous` (whose `out` is not read): whole
/// steps whose samples are the same are left as they are. Where little changes from one picture to the next,
/// as under a still background, this saves most of the stores, which are most of the conversion's cost.
[[gnu::target("avx2")]] void convertChangedRowPairAVX2(Row upper, Row lower, Row previousUpper,
                                                       Row previousLower, int width)
{
    const int rowWidth = width;
    for (; width >= kAVX2Step; width -= kAVX2Step) {
        if (!isSameStep(upper, lower, previousUpper, previousLower))
            convertStepPairAVX2(upper, lower);
        upper = advance(upper, kAVX2Step, 4);
        lower = {lower.y + kAVX2Step, upper.u, upper.v, lower.out + kAVX2Step * 4};
        previousUpper = advance(previousUpper, kAVX2Step, 0);
        previousLower = {previousLower.y + kAVX2Step, previousUpper.u, previousUpper.v, nullptr};
    }
    convertRowPairAVX2(upper, lower, width, rowWidth);
}

// The same with 64 pixels a step. The functions below are forced inline, since the compiler would otherwise
// pass their vectors through memory.
#define UT_AVX512 gnu::target("avx512bw,avx512vbmi")

[[UT_AVX512, gnu::always_inline]] inline __m512i loadChroma512(const uint8_t* samples)
{
    const __m512i words = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples)));
    return _mm512_sub_epi16(words, _mm512_set1_epi16(kChromaZero));
}

[[UT_AVX512, gnu::always_inline]] inline __m512i times512(__m512i words, int16_t factor)
{
    __m512i factors = _mm512_set1_epi16(factor);
    asm("" : "+v"(factors));
    return _mm512_mullo_epi16(words, factors);
}

/// One channel of 64 pixels, each lane of 16 with its even pixels first.
[[UT_AVX512, gnu::always_inline]] inline __m512i toChannel512(__m512i evenLuma, __m512i oddLuma,
                                                              __m512i chroma)
{
    const __m512i even = _mm512_srai_epi16(_mm512_adds_epi16(evenLuma, chroma), kFractionBits);
    const __m512i odd = _mm512_srai_epi16(_mm512_adds_epi16(oddLuma, chroma), kFractionBits);
    return _mm512_packus_epi16(even, odd);
}

/// Where toChannel512 leaves the byte of pixel p.
constexpr uint8_t packedPosition(int p)
{
    return static_cast<uint8_t>(p / 16 * 16 + p % 2 * 8 + p % 16 / 2);
}

/// Picks the pixels' two channels from two packed channels for pixels `first` to `first` + 31, in order.
constexpr std::array<uint8_t, 64> channelPairs(int first)
{
    constexpr uint8_t kSecondSource = 64;
    std::array<uint8_t, 64> at{};
    for (int i = 0; i < 32; ++i) {
        at[2 * i] = packedPosition(first + i);
        at[2 * i + 1] = kSecondSource + packedPosition(first + i);
    }
    return at;
}

/// Joins the blue-green and red-alpha words of pixels `first` to `first` + 15 from two registers of 32.
constexpr std::array<uint16_t, 32> pixelWords(int first)
{
    constexpr uint16_t kSecondSource = 32;
    std::array<uint16_t, 32> at{};
    for (int i = 0; i < 16; ++i) {
        at[2 * i] = static_cast<uint16_t>(first + i);
        at[2 * i + 1] = static_cast<uint16_t>(kSecondSource + first + i);
    }
    return at;
}

alignas(64) constexpr std::array<uint8_t, 64> kLowChannelPairs = channelPairs(0);
alignas(64) constexpr std::array<uint8_t, 64> kHighChannelPairs = channelPairs(32);
alignas(64) constexpr std::array<uint16_t, 32> kLowPixelWords = pixelWords(0);
alignas(64) constexpr std::array<uint16_t, 32> kHighPixelWords = pixelWords(16);

/// The permutations of storePixels512, loaded once for a row pair.
struct PixelOrder {
    __m512i lowChannelPairs;
    __m512i highChannelPairs;
    __m512i lowPixelWords;
    __m512i highPixelWords;
};

[[UT_AVX512, gnu::always_inline]] inline PixelOrder loadPixelOrder()
{
    return {_mm512_load_si512(kLowChannelPairs.data()), _mm512_load_si512(kHighChannelPairs.data()),
            _mm512_load_si512(kLowPixelWords.data()), _mm512_load_si512(kHighPixelWords.data())};
}

/// Two permutations across the register put each pixel's channels together and in order, where unpacking
/// within lanes would take three steps.
[[UT_AVX512, gnu::always_inline]] inline void storePixels512(uint8_t* out, __m512i blue, __m512i green,
                                                             __m512i red, const PixelOrder& order)
{
    const __m512i opaque = _mm512_set1_epi8(-1);
    const __m512i lowBlueGreen = _mm512_permutex2var_epi8(blue, order.lowChannelPairs, green);
    const __m512i highBlueGreen = _mm512_permutex2var_epi8(blue, order.highChannelPairs, green);
    const __m512i lowRedAlpha = _mm512_permutex2var_epi8(red, order.lowChannelPairs, opaque);
    const __m512i highRedAlpha = _mm512_permutex2var_epi8(red, order.highChannelPairs, opaque);
    auto* pixels = reinterpret_cast<__m512i*>(out);
    _mm512_storeu_si512(pixels, _mm512_permutex2var_epi16(lowBlueGreen, order.lowPixelWords, lowRedAlpha));
    _mm512_storeu_si512(pixels + 1,
                        _mm512_permutex2var_epi16(lowBlueGreen, order.highPixelWords, lowRedAlpha));
    _mm512_storeu_si512(pixels + 2,
                        _mm512_permutex2var_epi16(highBlueGreen, order.lowPixelWords, highRedAlpha));
    _mm512_storeu_si512(pixels + 3,
                        _mm512_permutex2var_epi16(highBlueGreen, order.highPixelWords, highRedAlpha));
}

struct ChromaTerms512 {
    __m512i blue;
    __m512i green;
    __m512i red;
};

[[UT_AVX512, gnu::always_inline]] inline ChromaTerms512 chromaTerms512(const uint8_t* uSamples,
                                                                       const uint8_t* vSamples)
{
    const __m512i u = loadChroma512(uSamples);
    const __m512i v = loadChroma512(vSamples);
    return {times512(u, kBlueFromU), _mm512_add_epi16(times512(u, kGreenFromU), times512(v, kGreenFromV)),
            times512(v, kRedFromV)};
}

[[UT_AVX512, gnu::always_inline]] inline void
convertLuma512(const uint8_t* samples, const ChromaTerms512& chroma, const PixelOrder& order, uint8_t* out)
{
    const __m512i black = _mm512_set1_epi16(kLumaBlack);
    const __m512i luma = _mm512_loadu_si512(samples);
    const __m512i even =
        times512(_mm512_sub_epi16(_mm512_and_si512(luma, _mm512_set1_epi16(0xFF)), black), kLumaFactor);
    const __m512i odd = times512(_mm512_sub_epi16(_mm512_srli_epi16(luma, 8), black), kLumaFactor);
    storePixels512(out, toChannel512(even, odd, chroma.blue), toChannel512(even, odd, chroma.green),
                   toChannel512(even, odd, chroma.red), order);
}

constexpr int kAVX512Step = 64;

/// So many steps of one row; returns where it stopped.
[[UT_AVX512, gnu::always_inline]] inline Row convertRowAVX512(Row row, int steps, const PixelOrder& order)
{
    for (; steps > 0; --steps) {
        convertLuma512(row.y, chromaTerms512(row.u, row.v), order, row.out);
        row = {row.y + kAVX512Step, row.u + kAVX512Step / 2, row.v + kAVX512Step / 2,
               row.out + kAVX512Step * 4};
    }
    return row;
}

/// The twin of convertRowPairAVX2, which finishes the rows. Each row goes through on its own: with half as
/// many streams of memory at a time it runs faster, though it works out the chroma twice.
[[UT_AVX512]] void convertRowPairAVX512(Row upper, Row lower, int width)
{
    const PixelOrder order = loadPixelOrder();
    const int steps = width / kAVX512Step;
    upper = convertRowAVX512(upper, steps, order);
    lower = convertRowAVX512(lower, steps, order);
    convertRowPairAVX2(upper, lower, width - steps * kAVX512Step, width);
}

#undef UT_AVX512

#endif

/// The converters of one depth: for a single row, and for two rows that share their chroma.
struct Converter {
    RowConverter row = nullptr;
    RowPairConverter pair = nullptr;
};

template <int kBytesPerPixel>
void convertRowPair(Row upper, Row lower, int width)
{
    convertRow<kBytesPerPixel>(upper, width);
    convertRow<kBytesPerPixel>(lower, width);
}

Converter chooseConverter(int bitsPerPixel)
{
#ifdef __x86_64__
    if (bitsPerPixel == 32 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
        return {convertRowAVX2, convertRowPairAVX512};
    if (bitsPerPixel == 32 && __builtin_cpu_supports("avx2"))
        return {convertRowAVX2, convertRowPairAVX2};
#endif
    switch (bitsPerPixel) {
    case 32: return {convertRow<4>, convertRowPair<4>};
    case 24: return {convertRow<3>, convertRowPair<3>};
    case 16: return {convertRow<2>, convertRowPair<2>};
    default: return {};
    }
}

Row rowOf(const UT_YUVPicture& picture, ptrdiff_t source, uint8_t* out)
{
    const ptrdiff_t chroma = source / 2 * (picture.stride / 2);
    return {picture.y + source * picture.stride, picture.u + chroma, picture.v + chroma, out};
}

/// `previous`, when given, is what the destination holds, of the same size as the picture.
void convertPacked(const UT_YUVPicture& picture, const UT_YUVPicture* previous, Converter convert,
                   uint8_t* out, int width, int height, ptrdiff_t stride)
{
    if (width < 1 || height < 1)
        return;
    const auto rowAt = [&](ptrdiff_t row, ptrdiff_t source) {
        return rowOf(picture, source, out + row * stride);
    };
    // Rows come in pairs that share their chroma; an odd last row has a row of chroma of its own, as the
    // planes' heights are rounded up.
    const ptrdiff_t paired = height / 2 * 2;
    for (ptrdiff_t row = 0; row < paired; row += 2) {
#ifdef __x86_64__
        if (previous) {
            convertChangedRowPairAVX2(rowAt(row, row), rowAt(row + 1, row + 1),
                                      rowOf(*previous, row, nullptr), rowOf(*previous, row + 1, nullptr),
                                      width);
            continue;
        }
#endif
        convert.pair(rowAt(row, row), rowAt(row + 1, row + 1), width);
    }
    if (paired < height)
        convert.row(rowAt(paired, paired), width);
}

bool hasChangedPixelKernel(int bitsPerPixel)
{
#ifdef __x86_64__
    return bitsPerPixel == 32 && __builtin_cpu_supports("avx2");
#else
    std::ignore = bitsPerPixel;
    return false;
#endif
}

void copyPlane(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride, int width,
               int height)
{
    for (ptrdiff_t row = 0; row < height; ++row)
        std::copy_n(in + row * inStride, width, out + row * outStride);
}

} // namespace

bool UT_ConvertPixels(const UT_YUVPicture& picture, UT_PixelFormat format, int bitsPerPixel,
                      void* destination, int width, int height, int stride)
{
    return UT_ConvertChangedPixels(picture, nullptr, format, bitsPerPixel, destination, width, height,
                                   stride);
}

bool UT_ConvertChangedPixels(const UT_YUVPicture& picture, const UT_YUVPicture* previous,
                             UT_PixelFormat format, int bitsPerPixel, void* destination, int width,
                             int height, int stride)
{
    auto* out = static_cast<uint8_t*>(destination);
    const int columns = std::min(width, picture.width);
    const int rows = std::min(height, picture.height);

    if (format == UT_PixelFormat::kRGBA) {
        const Converter convert = chooseConverter(bitsPerPixel);
        const bool comparable = previous && previous->width == picture.width
                                && previous->height == picture.height && hasChangedPixelKernel(bitsPerPixel);
        if (convert.row)
            convertPacked(picture, comparable ? previous : nullptr, convert, out, columns, rows, stride);
        return convert.row != nullptr;
    }
    if (format != UT_PixelFormat::kI420 && format != UT_PixelFormat::kYV12)
        return false;

    const ptrdiff_t lumaStride = stride != 0 ? stride : width;
    uint8_t* outU = out + lumaStride * height;
    uint8_t* outV = outU + lumaStride / 2 * (height / 2);
    if (format == UT_PixelFormat::kYV12)
        std::swap(outU, outV);
    copyPlane(picture.y, picture.stride, out, lumaStride, columns, rows);
    copyPlane(picture.u, picture.stride / 2, outU, lumaStride / 2, columns / 2, rows / 2);
    copyPlane(picture.v, picture.stride / 2, outV, lumaStride / 2, columns / 2, rows / 2);
    return true;
}
