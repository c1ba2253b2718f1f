/*
 * Sweeps the edges of a shape from top to bottom and hands the spans between them to the
 * rasterizer. Edges wait in a list sorted by their tops, become active when the sweep reaches them
 * and are removed where they end. On each scanned row the active edges must be in order of x,
 * because a single pass pairs them into spans and also steps them to the next row. Spans are
 * painted directly or, when anti-aliasing, gathered in the coverage row until a row of pixels is
 * complete. The point test uses the same edge arithmetic but none of the lists.
 */
#include "player/renderer/rasterizer/RZ_ScanConverter.h"

#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <algorithm>

/// Emits the spans of the row from left to right, and moves the edges on to `nextRow`.
template <typename EmitSpan>
void RZ_ScanConverter::scanRow(int nextRow, RZ_CrossingRule rule, EmitSpan emitSpan)
{
    // Even-odd looks at the lowest bit of the winding, non-zero at all bits. Two nested contours
    // of the same direction, crossed at 2, 5, 8 and 11, give spans 2-5 and 8-11 under the first
    // rule, but 2-11 under the second.
    const int insideMask = rule == RZ_CrossingRule::kEvenOdd ? 1 : ~0;
    int winding = 0;
    int spanStart = 0;
    int previousX = INT_MIN;
    bool sorted = true;
    bool anyEnded = false;
    for (RZ_ActiveEdge& edge : m_active) {
        if ((winding & insideMask) == 0)
            spanStart = edge.x();
        winding += edge.direction();
        if ((winding & insideMask) == 0)
            emitSpan(spanStart, edge.x());

        // Ended edges stay in the list until the loop is over, and are left out of the order
        // check, which concerns the survivors alone.
        if (edge.endRow() <= nextRow) {
            anyEnded = true;
        } else {
            edge.step(nextRow);
            sorted &= std::exchange(previousX, edge.x()) <= edge.x();
        }
    }
    if (anyEnded)
        std::erase_if(m_active, [nextRow](const RZ_ActiveEdge& edge) { return edge.endRow() <= nextRow; });
    m_activeSorted = sorted;
}

void RZ_ScanConverter::paint(RZ_Rasterizer& rasterizer, std::span<const RZ_PathEdge> edges,
                             RZ_CrossingRule rule, const RZ_BoundingBox& drawBox, RZ_Sampling sampling)
{
    const bool antialias = sampling == RZ_Sampling::kRowMiddles;
    const bool centres = sampling == RZ_Sampling::kPixelCentres;
    RZ_BoundingBox scanBox = drawBox;
    scanBox.scaleForAntialias(!(sampling == RZ_Sampling::kWholePixels));
    collectWaitingEdges(edges, scanBox);
    m_active.clear();
    m_coverage.reset(m_waiting.size());

    constexpr int kGrid = RZ_CoverageRow::kGrid;
    static_assert(kGrid == RZ_ActiveEdge::kCentreScale);
    // A span wholly beside the box shrinks to nothing: with a box from 10 to 50, span 2-8 becomes
    // 10-10.
    const auto cut = [left = scanBox.xmin(), right = scanBox.xmax()](int x) {
        return std::clamp(x, left, right);
    };
    const auto cutToPixels = [left = drawBox.xmin(), right = drawBox.xmax()](int x) {
        return std::clamp(x, left, right);
    };
    // Pixel row 5 spans the quarter rows 20 to 23 and is sampled at 22.
    const int firstRow = centres ? scanBox.ymin() + kGrid / 2 : scanBox.ymin();
    const int rowStep = centres ? kGrid : 1;
    for (int row = firstRow; row < scanBox.ymax(); row += rowStep) {
        // An edge covers its top row but not its bottom one, so two edges that meet end to end
        // count once there. An edge that falls between sampled rows is dropped, such as one from
        // 19 to 21 between centres 18 and 22.
        for (; !m_waiting.empty() && m_waiting.back()->topY <= row; m_waiting.pop_back()) {
            if (m_waiting.back()->bottomY > row) {
                m_active.emplace_back(*m_waiting.back(), row, sampling);
                m_activeSorted = false;
            }
        }
        if (!m_activeSorted)
            sortActiveEdges();

        const int nextRow = row + rowStep;
        if (antialias) {
            scanRow(nextRow, rule, [&](int x0, int x1) { m_coverage.addSpan(cut(x0), cut(x1)); });
            m_coverage.endSubRow();
            if (row % kGrid == kGrid - 1)
                m_coverage.flush(rasterizer, row / kGrid);
        } else if (centres) {
            scanRow(nextRow, rule, [&](int x0, int x1) {
                rasterizer.paintRun(cutToPixels(x0), cutToPixels(x1), row / kGrid);
            });
        } else {
            scanRow(nextRow, rule, [&](int x0, int x1) { rasterizer.paintRun(cut(x0), cut(x1), row); });
        }
    }
}

bool RZ_ScanConverter::contains(std::span<const RZ_PathEdge> edges, RE_Point point, bool antialias)
{
    size_t before = 0;
    size_t at = 0;
    size_t crossings = 0;
    for (const RZ_PathEdge& edge : edges) {
        if (point.y < edge.topY || point.y >= edge.bottomY)
            continue;
        const int x =
            RZ_ActiveEdge(edge, point.y, antialias ? RZ_Sampling::kRowMiddles : RZ_Sampling::kWholePixels)
                .x();
        before += x < point.x;
        at += x == point.x;
        ++crossings;
    }
    // A last crossing without a partner encloses nothing, just as scanRow() emits no span for it.
    // Of crossings at 2, 8 and 12 the first two count, so 5 is inside and 10 is not.
    const size_t pairedCrossings = crossings - crossings % 2;
    return before < pairedCrossings && (before % 2 == 1 || at > 0);
}

void RZ_ScanConverter::collectWaitingEdges(std::span<const RZ_PathEdge> edges, const RZ_BoundingBox& scanBox)
{
    m_waiting.clear();
    for (const RZ_PathEdge& edge : edges) {
        // Edges to the left or right of the box must stay, as they still change the winding inside
        // it.
        if (edge.topY < scanBox.ymax() && edge.bottomY > scanBox.ymin())
            m_waiting.push_back(&edge);
    }
    std::ranges::sort(m_waiting, [](const RZ_PathEdge* a, const RZ_PathEdge* b) {
        // Equal tops sort by descending address, so that popping from the back takes them in their
        // original order.
        return a->topY != b->topY ? a->topY > b->topY : a > b;
    });
}

// From one row to the next few edges change places, which suits an insertion sort. When many do, a merge
// sort takes over. Both keep edges of equal x in order.
void RZ_ScanConverter::sortActiveEdges()
{
    constexpr ptrdiff_t kMovesPerEdge = 16;
    ptrdiff_t movesLeft = kMovesPerEdge * std::ssize(m_active);
    for (auto edge = m_active.begin(); edge != m_active.end(); ++edge) {
        if (edge == m_active.begin() || edge[-1].x() <= edge->x())
            continue;
        const RZ_ActiveEdge moved = *edge;
        const auto place = std::ranges::upper_bound(m_active.begin(), edge, moved.x(), {}, &RZ_ActiveEdge::x);
        movesLeft -= edge - place;
        // This move has not begun yet, so the list still holds each edge once and the other sort
        // can take it as it is. With 100 edges the limit is 1600 places.
        if (movesLeft < 0) {
            std::ranges::stable_sort(m_active, {}, &RZ_ActiveEdge::x);
            return;
        }
        std::copy_backward(place, edge, edge + 1);
        *place = moved;
    }
}
