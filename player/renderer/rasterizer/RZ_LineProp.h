#pragma once

#include "player/renderer/rasterizer/RZ_Vertex.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

class RZ_Rasterizer;

/// Draws a line primitive that is wider than a pixel as a band of triangles, with flat ends and mitred joins,
/// bevelled where a mitre would be longer than kMitreLimit times the width. Owned by the rasterizer, through
/// which it draws.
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
    /// Where the band's corners are placed: on whole pixels, which the aliased triangles take, or on the
    /// quarter pixels from which the band is filled by what it covers of each pixel.
    enum class Grid { kPixels, kQuarters };

    /// Builds the band; the triangles come in pairs, each the quad between two pairs of corners.
    void outline(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices, float width, Grid grid);
    void outlineSegments(std::span<const RZ_Vertex> vertices, double offset);
    void outlineStrip(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices, double offset);
    void addEnd(const RZ_Vertex& at, const RZ_Vertex& from, const RZ_Vertex& to, double offset);
    void addJoin(const RZ_Vertex& previous, const RZ_Vertex& at, const RZ_Vertex& next, double offset);
    /// Adds the corners on either side of a vertex, moved by an offset in pixels and back; on whole pixels
    /// the results are truncated or rounded.
    void addPair(const RZ_Vertex& at, double dx, double dy, bool rounded);
    /// The quad of a strip between two pairs of corners.
    void addQuad(size_t fromPair, size_t toPair);

    Grid m_grid = Grid::kPixels;
    /// Pairs of vertices across the band: its left side, then its right side.
    std::vector<RZ_Vertex> m_corners;
    /// Indices into the corners, three a triangle.
    std::vector<size_t> m_triangles;
    /// Each quad's two long sides, as pairs of indices.
    std::vector<size_t> m_sides;
    RE_Rectangle m_bounds;
};
