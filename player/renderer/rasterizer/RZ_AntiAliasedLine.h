#pragma once

#include "player/renderer/rasterizer/RZ_Canvas.h"

/// Xiaolin Wu's line: each step shares its weight between two pixels, and paints them only when both lie in
/// the clip. The colour goes from p's to q's; their alpha is not used.
void RZ_drawAntiAliasedLine(const RZ_Canvas& canvas, const RZ_Vertex& p, const RZ_Vertex& q);
