/*
 * Checks the size detectors against streams and pictures that ffmpeg encodes during the run, and
 * against layer headers that headerOf() writes bit by bit. The encoded input shows that real
 * headers are read, while the written ones reach field widths and refusals one at a time. Both
 * detectors return an empty optional when they find no size.
 */
#include "general/util/UT_BitWriter.h"
#include "player/dmif/DL_VideoSize.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoSize, ReadsTheHeadersThatFFmpegWrites)
{
    // The second has an extended aspect ratio, and B-frames raise the layer's version.
    const Bytes plain = ffmpeg("-f lavfi -i color=s=320x240:r=25 -frames 1 -c:v mpeg4 -f m4v -");
    const Bytes odd =
        ffmpeg("-f lavfi -i color=s=722x406:r=30000/1001 -vf setsar=7/5 -frames 1 -bf 2 -c:v mpeg4 -f m4v -");

    const auto size = DL_DetectVideoSize(plain);
    ASSERT_TRUE(size);
    EXPECT_EQ(std::tuple(size->width, size->height, size->timeIncrementResolution), std::tuple(320, 240, 25));
    const auto other = DL_DetectVideoSize(odd);
    ASSERT_TRUE(other);
    // The resolution is the numerator of the rate, 30000 for 30000/1001.
    EXPECT_EQ(std::tuple(other->width, other->height, other->timeIncrementResolution),
              std::tuple(722, 406, 30000));
}

// The size of the first picture, however it ends; a picture cut short before its size has none.
TEST(VideoSize, ReadsTheSizeOfTheStillPicturesThatFFmpegWrites)
{
    const char* const encoders[] = {"mjpeg -f mjpeg", "jpeg2000 -format jp2 -f image2pipe",
                                    "jpeg2000 -format j2k -f image2pipe"};
    for (const char* encoder : encoders) {
        SCOPED_TRACE(encoder);
        const Bytes picture =
            ffmpeg(std::string("-f lavfi -i testsrc=s=722x406 -frames 1 -c:v ") + encoder + " -");
        const auto size = DL_DetectPictureSize(picture);
        ASSERT_TRUE(size);
        EXPECT_EQ(std::pair(size->width, size->height), std::pair(722U, 406U));
        // Finds the shortest prefix that gives a size. The search ends because the whole picture
        // is known to give one; from there on, longer prefixes, sampled every 97 bytes, must give
        // it too.
        size_t shortest = 0;
        while (!DL_DetectPictureSize(std::span(picture).first(shortest)))
            ++shortest;
        for (size_t length = shortest; length < picture.size(); length += 97) {
            const auto cut = DL_DetectPictureSize(std::span(picture).first(length));
            EXPECT_EQ(cut.value_or(DL_VideoSize{}).width, 722U) << length;
        }
    }
    EXPECT_FALSE(DL_DetectPictureSize(ffmpeg("-f lavfi -i color=s=64x48 -frames 1 -c:v mpeg4 -f m4v -")));
}

// `incrementBits` has to match `resolution`: it is the width of resolution - 1 in 16 bits, and at
// least 1. So 1024 takes 10 bits (1023), 1025 takes 11 (1024), and 0 wraps to 65535 and takes 16.
struct Layer {
    uint32_t objectType = 1;
    uint32_t shape = 0;
    uint32_t resolution = 1;
    uint32_t incrementBits = 1;
};

/// A 176 x 144 layer with VBV parameters and a fixed rate.
Bytes headerOf(const Layer& layer)
{
    UT_BitWriter out;
    out.writeBits(0x00000122, 32);
    out.writeBits(layer.objectType, 1 + 8);
    out.writeBits(0b0'0001'1'011'1, 10);
    // These 79 bits are the VBV parameters, all ones so that the marker bits among them are set.
    out.writeBits(~0ULL, 64);
    out.writeBits(~0ULL, 15);
    out.writeBits(layer.shape, 2);
    // The bit above the 16 of the resolution is a marker; width and height below carry one above
    // their 13 bits.
    out.writeBits(1 << 16 | layer.resolution, 17);
    out.writeBits(0b11, 2);
    out.writeBits(0, layer.incrementBits);
    out.writeBits(1 << 13 | 176, 14);
    out.writeBits(1 << 13 | 144, 14);
    return out.getBytes();
}

TEST(VideoSize, SkipsAFixedIncrementOfAnyWidthAndRefusesWhatIsNotARectangle)
{
    // The height comes last, so it reads as 144 only if the increment before it was skipped at its
    // exact width.
    for (const Layer& layer : {Layer{}, {1, 0, 1024, 10}, {1, 0, 1025, 11}, {1, 0, 30000, 15}, {1, 0, 0, 16}})
        EXPECT_EQ(DL_DetectVideoSize(headerOf(layer)).value_or(DL_VideoSize{}).height, 144U)
            << layer.resolution;

    EXPECT_FALSE(DL_DetectVideoSize(headerOf({.objectType = 10})));
    EXPECT_FALSE(DL_DetectVideoSize(headerOf({.shape = 1})));
    // The default header has 180 bits, and the last four of the height lie in byte 23, so even 22
    // bytes are too few.
    const Bytes whole = headerOf({});
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(DL_DetectVideoSize(std::span(whole).first(length))) << length;
}

} // namespace
