#pragma once

// What ffmpeg makes of a file, in the forms in which the decoders hand out their results.

#include "general/util/UT_Decoder.h"

#include <cstdint>
#include <string>
#include <vector>

using Texels = std::vector<uint32_t>;

/// Every video frame, converted with the player's colour equations written out plainly.
[[nodiscard]] std::vector<Texels> referenceTexels(const std::string& path, int width, int height);

/// Every picture, converted by ffmpeg itself.
[[nodiscard]] std::vector<Texels> referenceImages(const std::string& path, int width, int height);

/// Interleaved samples, after ffmpeg's output options if there are any.
[[nodiscard]] std::vector<int16_t> referenceSamples(const std::string& path, const std::string& options = "");

/// Over all four channels, or all samples; INT_MAX when the sizes differ.
[[nodiscard]] int largestDifference(const Texels& a, const Texels& b);
[[nodiscard]] int largestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

template <typename T>
[[nodiscard]] std::vector<T> copyOf(const UT_DecodedUnit& decoded)
{
    const auto* first = static_cast<const T*>(decoded.data);
    return {first, first + decoded.size / sizeof(T)};
}
