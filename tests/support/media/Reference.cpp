/*
 * Produces expected pictures and samples by running ffmpeg and cutting its raw output into frames,
 * and measures how far a decoder's result is from them. Texels are 0xAARRGGBB in both picture
 * functions, so their results can be compared with the same function.
 */
#include "tests/support/media/Reference.h"

#include "tests/support/Process.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

uint32_t toTexel(int luma, int cb, int cr)
{
    // Fixed point with six fractional bits. Luma 235 without colour gives 219 * 74 = 16206, and
    // 16206 >> 6 = 253. Luma 255 would give 276 and is clamped to 255.
    const int y = (luma - 16) * 74;
    const int u = cb - 128;
    const int v = cr - 128;
    const auto level = [](int sum) { return static_cast<uint32_t>(std::clamp(sum >> 6, 0, 255)); };
    return 0xFF000000 | level(y + 102 * v) << 16 | level(y - 25 * u - 52 * v) << 8 | level(y + 129 * u);
}

Bytes rawVideo(const std::string& path, const std::string& options)
{
    return ffmpeg("-i " + path + " -fps_mode passthrough " + options + " -f rawvideo -");
}

int compare(const auto& a, const auto& b)
{
    if (a.size() != b.size())
        return INT_MAX;
    int largest = 0;
    // Both element types are promoted to int, so the subtraction cannot overflow. Two empty inputs
    // differ by 0.
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace

std::vector<Texels> referenceTexels(const std::string& path, int width, int height)
{
    const Bytes raw = rawVideo(path, "-pix_fmt yuv420p");
    // Chroma planes round up for odd sizes: 5 by 3 pixels have 3 by 2 samples, so a frame takes 15
    // + 2 * 6 = 27 bytes.
    const int chromaWidth = (width + 1) / 2;
    const int chromaSize = chromaWidth * ((height + 1) / 2);

    std::vector<Texels> frames;
    for (const uint8_t* y = raw.data(); y < raw.data() + raw.size(); y += width * height + 2 * chromaSize) {
        const uint8_t* u = y + width * height;
        Texels& frame = frames.emplace_back();
        for (int i = 0; i < width * height; ++i) {
            // Each block of two by two pixels shares one sample. At width 5, pixel 13 is in row 2,
            // column 3, and uses sample 1 * 3 + 1 = 4.
            const int chroma = i / width / 2 * chromaWidth + i % width / 2;
            frame.push_back(toTexel(y[i], u[chroma], u[chromaSize + chroma]));
        }
    }
    return frames;
}

std::vector<Texels> referenceImages(const std::string& path, int width, int height)
{
    const Bytes raw = rawVideo(path, "-sws_flags bicubic+accurate_rnd+full_chroma_int -pix_fmt bgra");
    const auto pixels = static_cast<size_t>(width * height);
    // The division drops an incomplete last picture.
    std::vector<Texels> images(raw.size() / 4 / pixels, Texels(pixels));
    for (size_t i = 0; i < images.size(); ++i)
        std::memcpy(images[i].data(), raw.data() + 4 * pixels * i, 4 * pixels);
    return images;
}

std::vector<int16_t> referenceSamples(const std::string& path, const std::string& options)
{
    Bytes raw = ffmpeg("-i " + path + " " + options + " -f s16le -");
    return copyOf<int16_t>({.data = raw.data(), .size = static_cast<uint32_t>(raw.size())});
}

int largestDifference(const Texels& a, const Texels& b)
{
    // Compares byte by byte, so that a difference in red counts no more than one in blue.
    const auto channels = [](const Texels& texels) {
        return std::span(reinterpret_cast<const uint8_t*>(texels.data()), 4 * texels.size());
    };
    return compare(channels(a), channels(b));
}

int largestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    return compare(a, b);
}
