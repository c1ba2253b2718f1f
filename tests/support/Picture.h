#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// A frame of words 0x..RRGGBB, top row first. Everything here ignores the top byte.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Picture() = default;
    Picture(int width, int height, uint32_t color = 0);
    Picture(int width, int height, std::span<const uint32_t> frame);

    /// 0xRRGGBB; throws outside the picture.
    [[nodiscard]] uint32_t at(int x, int y) const;
    [[nodiscard]] Picture crop(int x, int y, int cropWidth, int cropHeight) const;
    /// The number of pixels of that colour.
    [[nodiscard]] size_t count(uint32_t color) const;

    void savePng(const std::string& path) const;
};

/// The first frame that ffmpeg makes of an input such as "-i a.png" or "-f lavfi -i testsrc", at that size.
[[nodiscard]] Picture decodePicture(const std::string& input, int width, int height);
/// Every frame of it.
[[nodiscard]] std::vector<Picture> decodePictures(const std::string& input, int width, int height);

/// Cuts raw frames, as "lumisto-play --frames" writes them, into pictures; throws when the last is not whole.
[[nodiscard]] std::vector<Picture> splitPictures(std::span<const uint8_t> bytes, int width, int height);

/// The peak signal-to-noise ratio in decibels over the three channels; infinite for equal pictures.
/// Both comparisons throw when the sizes differ.
[[nodiscard]] double psnr(const Picture& a, const Picture& b);
/// The largest difference in any channel of any pixel.
[[nodiscard]] int maxDifference(const Picture& a, const Picture& b);

/// Saves the picture as <name>.png in the folder that $LUMISTO_TEST_PICTURES names, if it is set.
void keepPicture(const std::string& name, const Picture& picture);
