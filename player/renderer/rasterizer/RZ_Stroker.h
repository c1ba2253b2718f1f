#pragma once

#include "player/renderer/rasterizer/RZ_EdgeList.h"

#include <span>

/// Adds the outline of one subpath, as closed contours for the non-zero rule. Ends are flat, and a corner is
/// mitred unless it is too sharp. `halfWidth` is in rasterizer units, like the segments, of which `scale`
/// make a pixel.
void RZ_strokeSubpath(std::span<const RZ_CurveSegment> segments, float halfWidth, int scale,
                      RZ_EdgeList& edges);
