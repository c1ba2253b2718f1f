#pragma once

#include "player/renderer/rasterizer/RZ_ActiveEdge.h"
#include "player/renderer/rasterizer/RZ_BoundingBox.h"

#include <span>
#include <vector>

class RZ_Rasterizer;

enum class RZ_CrossingRule { kEvenOdd, kNonZero };

/// Turns the edges of a path into runs and partly covered pixels, row by row. Its arrays are kept from one
/// path to the next. Owned by a path rasterizer.
class RZ_ScanConverter {
public:
    /// Paints the inside of the edges within `drawBox`, which is in pixels. When anti-aliased, the edges are
    /// in quarter pixels and each row of pixels is scanned four times.
    void paint(RZ_Rasterizer& rasterizer, std::span<const RZ_PathEdge> edges, RZ_CrossingRule rule,
               const RZ_BoundingBox& drawBox, bool antialias);

    /// The even-odd test for a point, where the edges themselves count as inside.
    [[nodiscard]] static bool contains(std::span<const RZ_PathEdge> edges, RE_Point point, bool antialias);

private:
    /// Where a span of a sub-row begins (+1) or ends (-1).
    struct Boundary {
        int x;
        int change;
    };

    void collectWaitingEdges(std::span<const RZ_PathEdge> edges, const RZ_BoundingBox& scanBox);
    void sortActiveEdges();
    void findSpans(RZ_CrossingRule rule, const RZ_BoundingBox& scanBox);
    void advanceEdges(int nextRow);
    void addSubRow();
    void flushCoverageRow(RZ_Rasterizer& rasterizer, int y);

    std::vector<const RZ_PathEdge*> m_waiting; ///< The highest last.
    std::vector<RZ_ActiveEdge> m_active;
    std::vector<Boundary> m_spans;    ///< Of the current row or sub-row, ascending.
    std::vector<Boundary> m_coverage; ///< Of the sub-rows of the current pixel row so far, ascending.
    std::vector<Boundary> m_merged;
};
