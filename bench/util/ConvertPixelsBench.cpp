/*
 * Times our YUV to 32-bit conversion against libyuv's on the same test picture, which ffmpeg makes
 * for each size. Both sides read the same planes and write to the same buffer in alternate rounds,
 * and the ratio is reported against a target.
 */
#include "bench/support/Ratio.h"
#include "general/util/UT_ConvertPixels.h"
#include "general/util/UT_Text.h"
#include "tests/support/Process.h"

#include <libyuv.h>

namespace {

/// Our conversion of one picture of that size against libyuv's.
void reportSize(int width, int height, double target)
{
    const Bytes planes = ffmpeg(
        UT_format("-f lavfi -i testsrc2=s=%dx%d -frames:v 1 -pix_fmt yuv420p -f rawvideo -", width, height));
    // Chroma is halved both ways and rounded up. At 1282 x 720 the Y plane takes 923,040 bytes,
    // then U and V take 641 x 360 each.
    const int chromaWidth = (width + 1) / 2;
    const uint8_t* u = planes.data() + static_cast<ptrdiff_t>(width) * height;
    const uint8_t* v = u + static_cast<ptrdiff_t>(chromaWidth) * ((height + 1) / 2);
    const UT_YUVPicture picture{planes.data(), u, v, width, height, width}; // even widths only
    Bytes out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);

    const Paired seconds = measurePair(
        [&] {
            benchmark::DoNotOptimize(
                UT_ConvertPixels(picture, UT_PixelFormat::kRGBA, 32, out.data(), width, height, width * 4));
        },
        [&] {
            libyuv::I420ToARGB(picture.y, width, picture.u, chromaWidth, picture.v, chromaWidth, out.data(),
                               width * 4, width, height);
        });
    reportRatio(UT_format("%d x %d YUV to 32 bits / libyuv", width, height), seconds, target);
}

} // namespace

void runBenchmarks()
{
    reportSize(1280, 720, 1.5);
    reportSize(1920, 1080, 1.5);
    // Widths that do not end on a whole vector.
    reportSize(176, 144, 1.5);
    // 1282 is 80 blocks of 16 pixels and 2 more.
    reportSize(1282, 720, 1.5);
}
