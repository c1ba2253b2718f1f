#pragma once

#include "player/renderer/rasterizer/RZ_ActiveEdge.h"
#include "player/renderer/rasterizer/RZ_BoundingBox.h"
#include "player/renderer/rasterizer/RZ_CoverageRow.h"

#include <span>
#include <vector>

class RZ_Rasterizer;

enum class RZ_CrossingRule { kEvenOdd, kNonZero };

/// Turns the edges of a path into runs and partly covered pixels, row by row. Its arrays are kept from one
/// path to the next. Owned by a path rasterizer.
class RZ_ScanConverter {
public:
    /// Paints the inside of the edges within `drawBox`, which is in pixels. Anti-aliased, the edges are in
    /// quarter pixels and each row of pixels is scanned four times; sampling pixel centres, they are in
    /// quarter pixels and each row is scanned once, through its centres.
    void paint(RZ_Rasterizer& rasterizer, std::span<const RZ_PathEdge> edges, RZ_CrossingRule rule,
               const RZ_BoundingBox& drawBox, RZ_Sampling sampling);

    /// The even-odd test for a point, where the edges themselves count as inside.
    [[nodiscard]] static bool contains(std::span<const RZ_PathEdge> edges, RE_Point point, bool antialias);

private:
    void collectWaitingEdges(std::span<const RZ_PathEdge> edges, const RZ_BoundingBox& scanBox);
    void sortActiveEdges();
    template <typename EmitSpan>
    void scanRow(int nextRow, RZ_CrossingRule rule, EmitSpan emitSpan);

    std::vector<const RZ_PathEdge*> m_waiting; ///< The highest last.
    std::vector<RZ_ActiveEdge> m_active;
    bool m_activeSorted = true;
    RZ_CoverageRow m_coverage;
};
