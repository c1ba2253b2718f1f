#pragma once

// The ways of stretching the canvas's texture over an upright rectangle of the frame. Each makes one row of
// texels at a time and hands it to a composer. None reads outside the texture.

#include "player/renderer/rasterizer/RZ_Canvas.h"
#include "player/renderer/rasterizer/RZ_RowKernels.h"

using RZ_ImageScaler = void(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose,
                            uint32_t weight);

/// The texel in which each pixel's top left corner lies, counted from the picture's own corner, so that the
/// clip cuts a picture without moving it.
RZ_ImageScaler RZ_scaleNearest;
/// The same for a texture of bytes.
RZ_ImageScaler RZ_scaleNearestGrey;
/// Bilinear, sampled at the pixels' centres as ffmpeg's and pixman's scalers do, so that a picture that is
/// enlarged stays centred on itself; the edge texels reach to the edges. Along an axis on which the picture
/// is reduced, each pixel is instead the average of the texels that it covers, each weighed by how much of it
/// the pixel covers, as ffmpeg's area scaler and pixman's box filter (Cairo's default) take them: fine
/// stripes turn grey rather than into moire, at any scale. Alpha is averaged as the colours are.
RZ_ImageScaler RZ_scaleBilinear;
/// One texel a pixel, as far as the texture reaches.
RZ_ImageScaler RZ_placeUnscaled;

/// Fills the frame from a texture of half its size, by repeating each texel or by averaging its neighbours.
void RZ_paintDoubled(RZ_Canvas& canvas, bool filtering);
