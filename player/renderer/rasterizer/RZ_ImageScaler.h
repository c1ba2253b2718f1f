#pragma once

// The ways of stretching the canvas's texture over an upright rectangle of the frame. Each makes one row of
// texels at a time and hands it to a composer. None reads outside the texture.

#include "player/renderer/rasterizer/RZ_Canvas.h"
#include "player/renderer/rasterizer/RZ_RowKernels.h"

using RZ_ImageScaler = void(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose,
                            uint32_t weight);

/// Nearest texels, stepped in 16.16; for the opaque copy.
RZ_ImageScaler RZ_scaleStepped;
/// Nearest texels, found in floating point; for blending.
RZ_ImageScaler RZ_scaleNearest;
/// The same for a texture of bytes.
RZ_ImageScaler RZ_scaleNearestGrey;
/// Bilinear, sampled at the pixels' centres as ffmpeg's and pixman's scalers do: a picture that is enlarged
/// stays centred on itself, and one halved averages each pair of texels. The edge texels reach to the edges.
RZ_ImageScaler RZ_scaleBilinear;
/// One texel a pixel, as far as the texture reaches.
RZ_ImageScaler RZ_placeUnscaled;

/// Fills the frame from a texture of half its size, by repeating each texel or by averaging its neighbours.
void RZ_paintDoubled(RZ_Canvas& canvas, bool filtering);
