#pragma once

#include "lumisto/picture.h"

#include <cstdint>

/// A four-character code whose lowest byte is the first character.
enum class UT_PixelFormat : uint32_t {
    kRGBA = 0x41424752, ///< packed: words 0xFFRRGGBB, bytes blue, green, red, or 5-6-5 words
    kI420 = 0x30323449, ///< planes Y, U, V
    kYV12 = 0x32315659, ///< planes Y, V, U
};

/// Writes a picture into memory for width x height pixels whose rows are `stride` bytes apart (for the
/// planar formats, 0 means the width). It converts what both hold and touches nothing else; packed output
/// needs at least 4 x 2 pixels. False for a format or depth that it does not know.
///
/// The colours are ITU-R BT.601 in steps of 1/64 without rounding, so white comes out as 253.
[[nodiscard]] bool UT_ConvertPixels(const UT_YUVPicture& picture, UT_PixelFormat format, int bitsPerPixel,
                                    void* destination, int width, int height, int stride);

/// The same into a destination that holds `previous` as a conversion of the same format, size and stride left
/// it: pixels whose samples are the same in both pictures may be left as they are, and where nothing else has
/// written the destination since, it ends exactly as UT_ConvertPixels would leave it. Null `previous`, or one
/// of another size, converts everything.
[[nodiscard]] bool UT_ConvertChangedPixels(const UT_YUVPicture& picture, const UT_YUVPicture* previous,
                                           UT_PixelFormat format, int bitsPerPixel, void* destination,
                                           int width, int height, int stride);
