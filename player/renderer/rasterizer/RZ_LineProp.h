#pragma once

#include "player/renderer/rasterizer/RZ_Vertex.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

class RZ_Rasterizer;

/// Draws a line primitive that is wider than a pixel as a band of triangles, with flat ends and mitred joins
/// of any length. Owned by the rasterizer, through which it draws.
class RZ_LineProp {
public:
    RZ_LineProp();

    /// A strip or loop is `width` wide; a single line or a list reaches that far to either side.
    void draw(RZ_Rasterizer& rasterizer, RZ_Primitive primitive, std::span<const RZ_Vertex> vertices,
              float width);

    /// The box that draw() would fill, for a strip or loop that has a band.
    [[nodiscard]] std::optional<RE_Rectangle> measure(RZ_Primitive primitive,
                                                      std::span<const RZ_Vertex> vertices, float width);

    /// The box of what was drawn last if that was a strip or loop, and otherwise all zero.
    [[nodiscard]] const RE_Rectangle& getBounds() const { return m_bounds; }

private:
    void makeRoom(RZ_Primitive primitive, size_t vertexCount);
    void drawSegments(RZ_Rasterizer& rasterizer, std::span<const RZ_Vertex> vertices, double offset);
    /// Tells whether the band is closed.
    bool outlineStrip(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices, double offset);
    void fillStrip(RZ_Rasterizer& rasterizer, bool closed) const;
    void addEnd(const RZ_Vertex& at, const RZ_Vertex& from, const RZ_Vertex& to, double offset);
    void addJoin(const RZ_Vertex& previous, const RZ_Vertex& at, const RZ_Vertex& next, double offset);
    void fillBetween(RZ_Rasterizer& rasterizer, size_t fromPair, size_t toPair) const;

    /// Pairs of vertices across the band: its left side, then its right side.
    std::vector<RZ_Vertex> m_outline;
    RE_Rectangle m_bounds;
};
