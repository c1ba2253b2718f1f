#include "bench/support/Ratio.h"
#include "general/util/UT_ConvertPixels.h"
#include "tests/support/Process.h"

#include <libyuv.h>

void runBenchmarks()
{
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    const Bytes planes = ffmpeg("-f lavfi -i testsrc2=s=1280x720 -frames:v 1 -pix_fmt yuv420p -f rawvideo -");
    const uint8_t* u = planes.data() + kWidth * kHeight;
    const UT_YUVPicture picture{planes.data(), u, u + kWidth * kHeight / 4, kWidth, kHeight, kWidth};
    Bytes out(kWidth * kHeight * 4);

    const double ours = measure([&] {
        benchmark::DoNotOptimize(
            UT_ConvertPixels(picture, UT_PixelFormat::kRGBA, 32, out.data(), kWidth, kHeight, kWidth * 4));
    });
    const double theirs = measure([&] {
        libyuv::I420ToARGB(picture.y, kWidth, picture.u, kWidth / 2, picture.v, kWidth / 2, out.data(),
                           kWidth * 4, kWidth, kHeight);
    });
    reportRatio("1280 x 720 YUV to 32 bits / libyuv", ours, theirs, 1.5);
}
