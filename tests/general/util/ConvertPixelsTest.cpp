/*
 * Checks the conversion of YUV pictures to RGB against a plain integer formula, pixel by pixel,
 * and against two other converters within a tolerance. The sample planes come from given content
 * or a fixed pattern, so every run sees the same input. Guard values around and between the rows
 * reveal writes outside the picture. Further tests cover the update of changed pixels alone, the
 * copying of planes into another layout, and the byte mover, which is held against memmove.
 */
#include "general/util/UT_ConvertPixels.h"
#include "general/util/UT_MoveBytes.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <libyuv.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Owns the samples and a picture that points into them, in the order Y, U, V. A copy's picture
// would still point into the bytes of the original, so these objects are used in place.
struct Planes {
    Planes(int width, int height, Bytes content = {}) : bytes(std::move(content))
    {
        // Odd sizes are rounded up so that each pair of columns and rows has its chroma sample.
        // 101 by 7 gives a stride of 102, two chroma planes of 51 by 4, and 714 + 408 = 1122 bytes
        // in all.
        const int stride = (width + 1) / 2 * 2;
        const int chromaSize = stride / 2 * ((height + 1) / 2);
        for (int i = static_cast<int>(bytes.size()); i < stride * height + 2 * chromaSize; ++i)
            bytes.push_back(static_cast<uint8_t>(i * 89 + i / 7));
        // The pointers are taken after the filling, because push_back may move the bytes.
        const uint8_t* u = bytes.data() + stride * height;
        picture = {bytes.data(), u, u + chromaSize, width, height, stride};
    }

    Bytes bytes;
    UT_YUVPicture picture;
};

// Computes in 64ths, which the shift by 6 takes out again, rounding down. For Y 235 with U and V
// at 128 the sum is 219 * 74 = 16206, which gives 253 or 0xFD in all three channels. One chroma
// sample serves a block of two by two pixels.
uint32_t expectedPixel(const UT_YUVPicture& picture, int x, int row)
{
    const int chroma = row / 2 * (picture.stride / 2) + x / 2;
    const int y = (picture.y[row * picture.stride + x] - 16) * 74;
    const int u = picture.u[chroma] - 128;
    const int v = picture.v[chroma] - 128;
    const auto channel = [](int sum) { return static_cast<uint32_t>(std::clamp(sum >> 6, 0, 255)); };
    return 0xFF000000 | channel(y + 102 * v) << 16 | channel(y - 25 * u - 52 * v) << 8 | channel(y + 129 * u);
}

Picture convert(const UT_YUVPicture& picture)
{
    Picture out(picture.width, picture.height);
    EXPECT_TRUE(UT_ConvertPixels(picture, UT_PixelFormat::kRGBA, 32, out.pixels.data(), out.width, out.height,
                                 out.width * 4));
    return out;
}

TEST(ConvertPixels, IsExactForEveryColour)
{
    constexpr int kNarrowStrip = 32;
    // Each picture has one V; its row pairs run through U and its columns through Y.
    Planes planes(256, 512);
    const auto luma = planes.bytes.begin(), u = luma + 256 * 512, v = u + 128 * 256;
    // The count wraps at 256, which is also the width, so each row runs through all Y values. A
    // chroma row has 128 samples, so the U below gets the number of its row. With the loop over V
    // this covers every combination of the three.
    std::generate(luma, u, [i = 0]() mutable { return static_cast<uint8_t>(i++); });
    std::generate(u, v, [i = 0]() mutable { return static_cast<uint8_t>(i++ / 128); });
    for (int value = 0; value < 256; ++value) {
        std::fill(v, planes.bytes.end(), value);
        const Picture out = convert(planes.picture);
        // Strips narrower than the widest vectors go through the narrower kernels.
        Picture strips(256, 512);
        for (int left = 0; left < 256; left += kNarrowStrip) {
            UT_YUVPicture strip = planes.picture;
            // Moving right by some pixels moves chroma by half as many, so the left edge has to be
            // even. The stride remains that of the whole picture.
            strip.y += left;
            strip.u += left / 2;
            strip.v += left / 2;
            strip.width = kNarrowStrip;
            ASSERT_TRUE(UT_ConvertPixels(strip, UT_PixelFormat::kRGBA, 32,
                                         &strips.pixels[static_cast<size_t>(left)], kNarrowStrip, 512,
                                         256 * 4));
        }
        int wrong = 0;
        // Both rows of a pair have the same Y values and share their chroma, so looking at the
        // first of each is enough for all colours.
        for (int row = 0; row < 512; row += 2) {
            for (int x = 0; x < 256; ++x) {
                const auto at = static_cast<size_t>(row * 256 + x);
                const uint32_t expected = expectedPixel(planes.picture, x, row);
                wrong += (out.pixels[at] != expected) + (strips.pixels[at] != expected);
            }
        }
        ASSERT_EQ(wrong, 0) << "V " << value;
        if (value == 128) {
            EXPECT_EQ(out.at(235, 2 * 128), 0xFDFDFDu);
            EXPECT_EQ(out.at(255, 2 * 255), 0xFFE2FFu);
        }
    }
}

TEST(ConvertPixels, IsCloseToFFmpegAndLibyuv)
{
    const TempDir folder;
    const Planes planes(352, 288,
                        ffmpeg("-f lavfi -i testsrc2=s=352x288 -frames:v 1 -pix_fmt yuv420p -f rawvideo -"));
    const Picture ours = convert(planes.picture);
    EXPECT_LE(
        maxDifference(ours, decodePicture("-f rawvideo -s 352x288 -i " + folder.write("a.yuv", planes.bytes),
                                          352, 288)),
        3);

    Picture theirs(352, 288);
    const UT_YUVPicture& in = planes.picture;
    // libyuv names its ARGB after the 32-bit word, which in little-endian memory lies as B, G, R,
    // A, so the words can be compared with ours directly.
    libyuv::I420ToARGB(in.y, 352, in.u, 176, in.v, 176, reinterpret_cast<uint8_t*>(theirs.pixels.data()),
                       352 * 4, 352, 288);
    EXPECT_LE(maxDifference(ours, theirs), 5);
}

TEST(ConvertPixels, WritesWhatPictureAndDestinationShareAndNoMore)
{
    constexpr uint8_t kGuard = 0x5A;
    constexpr int kStride = 512;
    const Planes planes(101, 7);
    for (const int depth : {2, 3, 4}) {
        for (const auto& [width, height] : {std::pair(100, 6), std::pair(120, 9), std::pair(3, 6)}) {
            // Expected and actual bytes both start as guards. Only the area common to picture and
            // destination is filled in, so a stray write anywhere in the buffer makes them differ.
            Bytes expected(kStride * 10, kGuard), out = expected;
            for (int row = 0; row < std::min(height, 7); ++row) {
                for (int x = 0; x < std::min(width, 101); ++x) {
                    uint32_t pixel = expectedPixel(planes.picture, x, row);
                    // Packs to 5, 6 and 5 bits by keeping the high bits of each channel: 0xFDFDFD
                    // becomes 0xFFFF.
                    if (depth == 2)
                        pixel = (pixel >> 8 & 0xF800) | (pixel >> 5 & 0x07E0) | (pixel >> 3 & 0x001F);
                    // Takes the low bytes of the word, so a depth of 3 stores blue, green and red
                    // and drops the alpha byte.
                    std::memcpy(&expected[static_cast<size_t>(row * kStride + x * depth)], &pixel,
                                static_cast<size_t>(depth));
                }
            }
            EXPECT_TRUE(UT_ConvertPixels(planes.picture, UT_PixelFormat::kRGBA, depth * 8, out.data(), width,
                                         height, kStride));
            EXPECT_TRUE(out == expected) << depth << " bytes, " << width << " x " << height;
        }
    }
    // An unsupported depth must be refused before anything is written, as the destination here is
    // null.
    EXPECT_FALSE(UT_ConvertPixels(planes.picture, UT_PixelFormat::kRGBA, 8, nullptr, 4, 4, 4));
}

TEST(ConvertPixels, IsExactAtEveryWidthWithoutWritingPastTheRows)
{
    // The last step of a row that does not end on a whole step goes back over pixels that are done.
    constexpr uint32_t kGuard = 0x5A5A5A5A;
    for (int width = 1; width <= 200; ++width) {
        for (const int height : {1, 2, 4, 5}) {
            const Planes planes(width, height);
            // One guard pixel after each row catches a step that runs over its end. The heights 1
            // and 5 leave a last row without a partner to share its chroma.
            const int stride = width + 1;
            std::vector<uint32_t> out(static_cast<size_t>(stride * height), kGuard);
            ASSERT_TRUE(UT_ConvertPixels(planes.picture, UT_PixelFormat::kRGBA, 32, out.data(), width, height,
                                         stride * 4));
            int wrong = 0;
            for (int row = 0; row < height; ++row) {
                for (int x = 0; x < stride; ++x) {
                    const uint32_t expected = x < width ? expectedPixel(planes.picture, x, row) : kGuard;
                    wrong += out[static_cast<size_t>(row * stride + x)] != expected;
                }
            }
            ASSERT_EQ(wrong, 0) << width << " x " << height;
        }
    }
}

TEST(ConvertPixels, RewritesOnlyWhatChangedAndEndsAsAWholeConversion)
{
    // A few samples change: in Y of either row of a pair, in U, in V, and in the last pixels of a row that
    // does not end on a whole step.
    constexpr uint32_t kUntouched = 0x12345678;
    for (const auto& [width, height] :
         {std::pair(256, 8), std::pair(176, 6), std::pair(1282, 5), std::pair(37, 4)}) {
        const Planes before(width, height);
        Planes after(width, height);
        const auto lumaSize = static_cast<size_t>(after.picture.stride * height);
        const auto chromaSize = static_cast<size_t>(after.picture.v - after.picture.u);
        const auto chromaRow = static_cast<size_t>(after.picture.stride / 2);
        const size_t lastChromaRow = chromaSize - chromaRow;
        // Both pictures begin with the same pattern, so these flipped samples are the only
        // difference between them.
        for (const size_t at : {size_t{5}, lumaSize / 2 + 40, lumaSize - 1, lumaSize + chromaRow + 20,
                                lumaSize + chromaSize + lastChromaRow})
            after.bytes[at] ^= 0x40;

        const Picture whole = convert(after.picture);
        Picture changed = convert(before.picture);
        ASSERT_TRUE(UT_ConvertChangedPixels(after.picture, &before.picture, UT_PixelFormat::kRGBA, 32,
                                            changed.pixels.data(), width, height, width * 4));
        // Starting from the old picture's pixels, updating what changed must end in the same
        // picture as converting the new one in full.
        EXPECT_TRUE(changed.pixels == whole.pixels) << width << " x " << height;

        // Over a destination that holds something else, it shows what it writes: every pixel whose samples
        // changed, and not every pixel.
        Picture marked(width, height);
        std::ranges::fill(marked.pixels, kUntouched);
        ASSERT_TRUE(UT_ConvertChangedPixels(after.picture, &before.picture, UT_PixelFormat::kRGBA, 32,
                                            marked.pixels.data(), width, height, width * 4));
        const Picture old = convert(before.picture);
        int untouched = 0, wrong = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i) {
            untouched += marked.pixels[i] == kUntouched;
            // A pixel that was written must have its new value, and a pixel whose colour changed
            // must have been written. Writing more than needed is no error here; the check below
            // limits how much.
            wrong += marked.pixels[i] != kUntouched && marked.pixels[i] != whole.pixels[i];
            wrong += whole.pixels[i] != old.pixels[i] && marked.pixels[i] != whole.pixels[i];
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
        // How much is left alone is only demanded for AVX2 and rows of at least 64 pixels; in
        // other cases correctness is all that is checked.
        if (__builtin_cpu_supports("avx2") && width >= 64) {
            EXPECT_GT(untouched, width * height / 2) << width << " x " << height;
        }
    }

    // Without a previous picture, or with one of another size, everything is written.
    const Planes planes(64, 4), smaller(62, 4);
    Picture out(64, 4);
    std::ranges::fill(out.pixels, kUntouched);
    for (const UT_YUVPicture* previous : {static_cast<const UT_YUVPicture*>(nullptr), &smaller.picture}) {
        ASSERT_TRUE(UT_ConvertChangedPixels(planes.picture, previous, UT_PixelFormat::kRGBA, 32,
                                            out.pixels.data(), 64, 4, 64 * 4));
        EXPECT_TRUE(out.pixels == convert(planes.picture).pixels);
    }
}

TEST(ConvertPixels, CopiesPlanesIntoTheDestinationsLayout)
{
    const Planes planes(4, 2, fromHex("01020304 05060708  0A0B  0C0D"));
    Bytes out(12);
    EXPECT_TRUE(UT_ConvertPixels(planes.picture, UT_PixelFormat::kYV12, 12, out.data(), 4, 2, 0));
    // YV12 stores V before U, so the two chroma pairs change places.
    EXPECT_EQ(out, fromHex("01020304 05060708  0C0D  0A0B"));
    out.assign(12, 0);
    // The picture is 4 by 2 and the destination 2 by 4, so they share 2 by 2 pixels. The rest of
    // each plane keeps the zeros set just before.
    EXPECT_TRUE(UT_ConvertPixels(planes.picture, UT_PixelFormat::kI420, 12, out.data(), 2, 4, 0));
    EXPECT_EQ(out, fromHex("0102 0506 0000 0000  0A 00  0C 00"));
}

TEST(MoveBytes, IsMemmoveAtEveryDistanceOverlapAndLength)
{
    std::vector<uint8_t> bytes(1000);
    // The distances go both ways and most are shorter than the longest move, so source and
    // destination overlap from either side. The farthest case, 300 + 300 + 400, ends exactly at
    // the 1000 bytes of the buffer.
    for (const ptrdiff_t distance : {-200, -65, -1, 1, 3, 16, 64, 65, 300}) {
        for (const size_t size : {0, 1, 63, 64, 65, 130, 400}) {
            std::iota(bytes.begin(), bytes.end(), uint8_t{1});
            std::vector<uint8_t> expected = bytes;
            std::memmove(&expected[static_cast<size_t>(300 + distance)], &expected[300], size);
            UT_moveBytes(&bytes[static_cast<size_t>(300 + distance)], &bytes[300], size);
            EXPECT_EQ(bytes, expected) << distance << " " << size;
        }
    }
}

} // namespace
