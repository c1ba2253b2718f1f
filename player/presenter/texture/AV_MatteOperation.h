#pragma once

#include "player/presenter/texture/AV_Image.h"

#include <string_view>
#include <vector>

/// What a MatteTexture computes from. A surface that is absent has no texels.
struct AV_MatteInput {
    AV_Image a;
    AV_Image b;
    AV_Image alpha;
    float fraction = 0;
    std::span<const float> parameters;
};

/// Runs an operation into `texels` and describes the result. It has no texels, and `texels` is left alone,
/// when the operation is unknown (as BLUR and COMPOSITE are), a surface that it reads is absent or of another
/// size than the rest, or the number of parameters is wrong.
[[nodiscard]] AV_Image AV_applyMatteOperation(std::string_view name, const AV_MatteInput& input,
                                              std::vector<uint32_t>& texels);
