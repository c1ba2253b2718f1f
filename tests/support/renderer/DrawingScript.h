#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct DrawingResult {
    size_t changedInside = 0;
    size_t changedOutside = 0; ///< Of the clip: never right.
};

/// Reads any bytes as calls to a graphic renderer with a small frame: primitives, images, paths and text in
/// every mode, with wild coordinates, textures and clips. Counts the pixels that the calls change.
[[nodiscard]] DrawingResult runDrawingScript(std::span<const uint8_t> script);
