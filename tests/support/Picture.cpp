/*
 * Moves pictures between memory and ffmpeg, and compares them. Decoding has ffmpeg write raw
 * four-byte pixels to its standard output, which splitPictures cuts into frames; savePng goes the
 * other way through a temporary raw file. The words of pixels are handed over unconverted, which
 * fits a little-endian machine, where 0x00RRGGBB lies in memory as blue, green, red and the top
 * byte. Both measures share one walk over the channel differences.
 */
#include "tests/support/Picture.h"

#include "tests/support/Process.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t kColorMask = 0xFFFFFF;

std::string sizeOption(int width, int height)
{
    return " -s " + std::to_string(width) + "x" + std::to_string(height);
}

template <typename Visit>
void forEachDifference(const Picture& a, const Picture& b, Visit visit)
{
    if (a.width != b.width || a.height != b.height)
        throw std::invalid_argument("the pictures differ in size");
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        // Shifts 0, 8 and 16 pick blue, green and red. The cast drops the higher bits, and the
        // subtraction is done in int, so 0x10 against 0x20 gives 16 and not a wrapped byte.
        for (const int shift : {0, 8, 16})
            visit(std::abs(static_cast<uint8_t>(a.pixels[i] >> shift)
                           - static_cast<uint8_t>(b.pixels[i] >> shift)));
    }
}

} // namespace

Picture::Picture(int width, int height, uint32_t color)
    : width(width), height(height), pixels(static_cast<size_t>(width * height), color)
{}

Picture::Picture(int width, int height, std::span<const uint32_t> frame)
    : width(width), height(height), pixels(frame.begin(), frame.end())
{
    if (std::ssize(pixels) != width * height)
        throw std::invalid_argument("the frame is not of that size");
}

uint32_t Picture::at(int x, int y) const
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        throw std::out_of_range("no such pixel");
    return pixels[static_cast<size_t>(y * width + x)] & kColorMask;
}

Picture Picture::crop(int x, int y, int cropWidth, int cropHeight) const
{
    Picture part(cropWidth, cropHeight);
    // Row by row: with a cropWidth of 4, i = 6 is column 2 of row 1. A part that reaches outside
    // the picture throws in at(), which also clears the top byte.
    for (int i = 0; i < cropWidth * cropHeight; ++i)
        part.pixels[static_cast<size_t>(i)] = at(x + i % cropWidth, y + i / cropWidth);
    return part;
}

size_t Picture::count(uint32_t color) const
{
    // XOR leaves the differing bits, so 0xFF102030 counts as 0x102030.
    return static_cast<size_t>(std::ranges::count_if(
        pixels, [color](uint32_t pixel) { return ((pixel ^ color) & kColorMask) == 0; }));
}

void Picture::savePng(const std::string& path) const
{
    const TempDir folder;
    const std::span bytes(reinterpret_cast<const uint8_t*>(pixels.data()), sizeof(uint32_t) * pixels.size());
    // The size stands before -i because raw input carries no dimensions; decodePictures puts it
    // after the input, where it scales the output. The folder must last until ffmpeg has ended.
    ffmpeg("-f rawvideo -pix_fmt bgr0" + sizeOption(width, height) + " -i '" + folder.write("frame", bytes)
           + "' -pix_fmt rgb24 -c:v png -f image2 -update 1 -y '" + path + "'");
}

Picture decodePicture(const std::string& input, int width, int height)
{
    // front() has an element to return, since decodePictures throws when ffmpeg made nothing.
    return decodePictures(input + " -frames:v 1", width, height).front();
}

std::vector<Picture> decodePictures(const std::string& input, int width, int height)
{
    const Bytes bytes = ffmpeg(input + sizeOption(width, height) + " -f rawvideo -pix_fmt bgra -");
    if (bytes.empty())
        throw std::runtime_error("ffmpeg made no picture of " + input);
    return splitPictures(bytes, width, height);
}

std::vector<Picture> splitPictures(std::span<const uint8_t> bytes, int width, int height)
{
    std::vector<Picture> pictures;
    while (!bytes.empty()) {
        std::vector<uint32_t>& pixels = pictures.emplace_back(width, height).pixels;
        const size_t size = sizeof(uint32_t) * pixels.size();
        if (bytes.size() < size)
            throw std::runtime_error("the last frame is cut short");
        std::memcpy(pixels.data(), bytes.data(), size);
        bytes = bytes.subspan(size);
    }
    return pictures;
}

double psnr(const Picture& a, const Picture& b)
{
    double squares = 0;
    forEachDifference(a, b, [&](int difference) { squares += difference * difference; });
    // Equal pictures would divide by zero below.
    if (squares == 0)
        return INFINITY;
    // A difference of 255 in every channel makes the ratio 1, hence 0 dB.
    return 10 * std::log10(255.0 * 255.0 * 3 * static_cast<double>(a.pixels.size()) / squares);
}

int maxDifference(const Picture& a, const Picture& b)
{
    int largest = 0;
    forEachDifference(a, b, [&](int difference) { largest = std::max(largest, difference); });
    return largest;
}

void keepPicture(const std::string& name, const Picture& picture)
{
    if (const char* folder = std::getenv("LUMISTO_TEST_PICTURES"))
        picture.savePng(std::string(folder) + "/" + name + ".png");
}
