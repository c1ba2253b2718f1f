/*
 * Emits a textured rectangle from two corners, or from half its size when it is centred on the
 * origin.
 */
#pragma once

#include "player/presenter/AV_Event.h"
#include "player/renderer/RE_GraphicRenderer.h"

/// Fills an upright rectangle with the whole texture, or without texturing with the colour.
inline void AV_drawQuad(RE_GraphicRenderer& graphics, AV_Vector2 topLeft, AV_Vector2 bottomRight)
{
    graphics.setMode(RE_Mode::kQuad);
    // Each texture coordinate is set before the vertex it belongs to.
    graphics.texCoord(0, 0);
    graphics.vertex(topLeft.x, topLeft.y);
    graphics.texCoord(1, 0);
    graphics.vertex(bottomRight.x, topLeft.y);
    graphics.texCoord(1, 1);
    graphics.vertex(bottomRight.x, bottomRight.y);
    graphics.texCoord(0, 1);
    graphics.vertex(topLeft.x, bottomRight.y);
    graphics.end();
}

inline void AV_drawCentredQuad(RE_GraphicRenderer& graphics, AV_Vector2 halfSize)
{
    // Local y points up, so the top edge has the positive half height.
    AV_drawQuad(graphics, {-halfSize.x, halfSize.y}, {halfSize.x, -halfSize.y});
}
