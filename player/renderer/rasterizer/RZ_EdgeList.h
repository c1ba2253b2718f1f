#pragma once

#include "player/renderer/rasterizer/RZ_CurveSegment.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

/// A piece of a path that runs downwards all the way, in rasterizer units.
struct RZ_PathEdge {
    int16_t topX;
    int16_t topY;
    int16_t controlX;
    int16_t controlY;
    int16_t bottomX;
    int16_t bottomY;
    int8_t direction; ///< 1 when the path runs down this piece, and -1 when it runs up.
    bool isLine;
};

/// Cuts the segments of a path into edges that can be scanned.
class RZ_EdgeList {
public:
    void clear();
    void addSegment(const RZ_CurveSegment& segment);
    void addLine(RE_Point from, RE_Point to) { addSegment(RZ_CurveSegment::line(from, to)); }

    /// Whether a segment had to be left out since clear(), because it does not fit 16 bits.
    [[nodiscard]] bool overflowed() const { return m_overflowed; }
    /// Edges beyond so many are left out, and isFull() says so until clear().
    void setMostEdges(size_t most) { m_mostEdges = most; }
    [[nodiscard]] bool isFull() const { return m_full; }
    [[nodiscard]] std::span<const RZ_PathEdge> edges() const { return m_edges; }
    [[nodiscard]] size_t capacity() const { return m_edges.capacity(); }
    /// Gives the memory back as well.
    void release();

private:
    void subdivide(const RZ_CurveSegment& segment, int depth);

    std::vector<RZ_PathEdge> m_edges;
    size_t m_mostEdges = std::numeric_limits<size_t>::max();
    bool m_overflowed = false;
    bool m_full = false;
};
