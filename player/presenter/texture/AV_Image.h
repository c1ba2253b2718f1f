#pragma once

#include <cstdint>
#include <span>

/// A borrowed picture of words 0xAARRGGBB, top row first.
struct AV_Image {
    static constexpr int kUnknownSize = -1;

    int width = kUnknownSize;
    int height = kUnknownSize;
    std::span<uint32_t> texels; ///< Exactly width x height, or none.
    uint32_t format = 0;        ///< As the decoder gave it.
    bool transparent = false;   ///< Whether the alpha bytes count.
};
