#pragma once

#include "player/renderer/rasterizer/RZ_Vertex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// Borrowed texels, top row first: bytes in the grey mode, and otherwise words 0xAARRGGBB.
struct RZ_Texture {
    std::span<const uint8_t> bytes;
    int width = 0;
    int height = 0;

    /// Whether the bytes can be read as width x height texels of this type.
    template <typename Texel>
    [[nodiscard]] bool holds() const
    {
        return width > 0 && height > 0
               && bytes.size() / sizeof(Texel) >= static_cast<size_t>(width) * static_cast<size_t>(height)
               && reinterpret_cast<uintptr_t>(bytes.data()) % alignof(Texel) == 0;
    }

    template <typename Texel>
    [[nodiscard]] const Texel* row(int y) const
    {
        return reinterpret_cast<const Texel*>(bytes.data()) + static_cast<ptrdiff_t>(y) * width;
    }
};

/// A value that changes by the same amount from one pixel to the next, over the whole frame: at pixel (x, y)
/// it is `at` + `dx` x + `dy` y. Beyond the shape that it was made for, as along the border of a fill, it is
/// held between `lowest` and `highest`, the values at the shape's corners.
struct RZ_Plane {
    double at = 0;
    double dx = 0;
    double dy = 0;
    double lowest = 0;
    double highest = 0;

    [[nodiscard]] static RZ_Plane flat(double value) { return {value, 0, 0, value, value}; }

    [[nodiscard]] double valueAt(int x, int y) const { return at + dx * x + dy * y; }
    [[nodiscard]] double heldAt(int x, int y) const { return std::clamp(valueAt(x, y), lowest, highest); }
};

/// How a path's texture is stretched: the corner of the path's box and the reciprocals of its size.
struct RZ_BoxMapping {
    int originX = 0;
    int originY = 0;
    float scaleX = 1;
    float scaleY = 1;
};

/// Where the pixels of a fill find their texels: texel coordinates, in texels.
struct RZ_TextureMapping {
    RZ_Plane s;
    RZ_Plane t;
};

/// The red, green and blue of a smoothly shaded fill, from 0 to 255.
struct RZ_Gradient {
    RZ_Plane red;
    RZ_Plane green;
    RZ_Plane blue;

    [[nodiscard]] static RZ_Gradient flat(const RZ_Color& color)
    {
        return {RZ_Plane::flat(color.red), RZ_Plane::flat(color.green), RZ_Plane::flat(color.blue)};
    }
};

/// A clipped rectangle of the frame, and how the texture lies over the rectangle that it was cut from.
struct RZ_ImageArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int offsetX = 0;  ///< Pixels cut off on the left.
    int offsetY = 0;  ///< Pixels cut off at the top.
    float ratioX = 1; ///< Texels in a pixel.
    float ratioY = 1;

    [[nodiscard]] bool isUnscaled() const { return ratioX == 1.0f && ratioY == 1.0f; }
};

/// Everything that a painter reads and writes. Owned by the rasterizer.
struct RZ_Canvas {
    uint32_t* frame = nullptr;
    int width = 0;
    int height = 0;
    /// Inside the frame, or inverted.
    RE_Rectangle clip{0, 0, -1, -1};

    RZ_Color color;
    /// The colour of each pixel of a smoothly shaded fill; flat in `color` unless a fill says otherwise.
    RZ_Gradient gradient;
    RZ_Texture texture;
    RZ_TextureMapping mapping;

    /// Working rows, each as long as a row of the frame, so that painting allocates nothing.
    struct Scratch {
        std::vector<uint32_t> texels;
        std::vector<uint64_t> pairs; ///< Texels beside their right neighbours, for bilinear filtering.
        std::vector<int> columns;
        std::vector<uint32_t> fractions;
        std::vector<uint32_t> filtered[4];
    } scratch;

    void attach(uint32_t* pixels, int frameWidth, int frameHeight)
    {
        frame = pixels;
        width = frameWidth;
        height = frameHeight;
        clip = wholeFrame();

        const auto length = static_cast<size_t>(width);
        scratch.texels.resize(length);
        scratch.pairs.resize(length);
        scratch.columns.resize(length);
        scratch.fractions.resize(length);
        for (std::vector<uint32_t>& row : scratch.filtered)
            row.resize(length);
    }

    void setColor(const RZ_Color& flatColor)
    {
        color = flatColor;
        gradient = RZ_Gradient::flat(flatColor);
    }

    [[nodiscard]] RE_Rectangle wholeFrame() const { return {0, 0, width - 1, height - 1}; }

    [[nodiscard]] uint32_t& pixel(int x, int y) const { return frame[static_cast<ptrdiff_t>(y) * width + x]; }

    [[nodiscard]] std::span<uint32_t> run(int x, int y, int count) const
    {
        return {&pixel(x, y), static_cast<size_t>(count)};
    }
};
