#include "player/renderer/rasterizer/RZ_ScanConverter.h"

#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <algorithm>

namespace {

/// Sub-rows in a row, and sub-columns in a column, of pixels.
constexpr int kGrid = 4;

/// Paints one row of pixels from cells: ascending intervals of sub-columns, each covered in so many sub-rows.
class CoverageRow {
public:
    CoverageRow(RZ_Rasterizer& rasterizer, int y) : m_rasterizer(rasterizer), m_y(y) {}

    void addCell(int x0, int x1, int subRows)
    {
        int first = x0 / kGrid;
        const int last = x1 / kGrid;
        if (first == last)
            return cover(first, (x1 - x0) * subRows);

        if (x0 % kGrid != 0)
            cover(first++, (kGrid - x0 % kGrid) * subRows);
        if (subRows == kGrid)
            m_rasterizer.paintRun(first, last, m_y);
        else
            m_rasterizer.paintCoverageRun(first, last, m_y, kGrid * subRows);
        if (x1 % kGrid != 0)
            cover(last, x1 % kGrid * subRows);
    }

    void paintPendingPixel()
    {
        m_rasterizer.paintCoveragePixel(m_pendingX, m_y, std::exchange(m_coverage, 0));
    }

private:
    /// Several cells may share a pixel, so it is painted only when another one is touched.
    void cover(int x, int coverage)
    {
        if (x != m_pendingX)
            paintPendingPixel();
        m_pendingX = x;
        m_coverage += coverage;
    }

    RZ_Rasterizer& m_rasterizer;
    int m_y;
    int m_pendingX = 0;
    int m_coverage = 0;
};

} // namespace

void RZ_ScanConverter::paint(RZ_Rasterizer& rasterizer, std::span<const RZ_PathEdge> edges,
                             RZ_CrossingRule rule, const RZ_BoundingBox& drawBox, bool antialias)
{
    RZ_BoundingBox scanBox = drawBox;
    scanBox.scaleForAntialias(antialias);
    collectWaitingEdges(edges, scanBox);
    m_active.clear();
    m_coverage.clear();

    for (int row = scanBox.ymin(); row < scanBox.ymax(); ++row) {
        for (; !m_waiting.empty() && m_waiting.back()->topY <= row; m_waiting.pop_back())
            m_active.emplace_back(*m_waiting.back(), row, antialias);
        sortActiveEdges();
        findSpans(rule, scanBox);
        advanceEdges(row + 1);

        if (antialias) {
            addSubRow();
            if (row % kGrid == kGrid - 1)
                flushCoverageRow(rasterizer, row / kGrid);
        } else {
            for (size_t i = 0; i < m_spans.size(); i += 2)
                rasterizer.paintRun(m_spans[i].x, m_spans[i + 1].x, row);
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
        const int x = RZ_ActiveEdge(edge, point.y, antialias).x();
        before += x < point.x;
        at += x == point.x;
        ++crossings;
    }
    const size_t pairedCrossings = crossings - crossings % 2;
    return before < pairedCrossings && (before % 2 == 1 || at > 0);
}

void RZ_ScanConverter::collectWaitingEdges(std::span<const RZ_PathEdge> edges, const RZ_BoundingBox& scanBox)
{
    m_waiting.clear();
    for (const RZ_PathEdge& edge : edges) {
        if (edge.topY < scanBox.ymax() && edge.bottomY > scanBox.ymin())
            m_waiting.push_back(&edge);
    }
    std::ranges::sort(m_waiting, [](const RZ_PathEdge* a, const RZ_PathEdge* b) {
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
        if (movesLeft < 0) {
            std::ranges::stable_sort(m_active, {}, &RZ_ActiveEdge::x);
            return;
        }
        std::copy_backward(place, edge, edge + 1);
        *place = moved;
    }
}

void RZ_ScanConverter::findSpans(RZ_CrossingRule rule, const RZ_BoundingBox& scanBox)
{
    m_spans.clear();
    int winding = 0;
    for (const RZ_ActiveEdge& edge : m_active) {
        const bool wasOutside = winding == 0;
        winding = rule == RZ_CrossingRule::kEvenOdd ? winding ^ 1 : winding + edge.direction();
        if (wasOutside || winding == 0)
            m_spans.push_back({std::clamp(edge.x(), scanBox.xmin(), scanBox.xmax()), wasOutside ? 1 : -1});
    }
    if (winding != 0)
        m_spans.pop_back();
}

void RZ_ScanConverter::advanceEdges(int nextRow)
{
    std::erase_if(m_active, [nextRow](const RZ_ActiveEdge& edge) { return edge.endRow() <= nextRow; });
    for (RZ_ActiveEdge& edge : m_active)
        edge.step(nextRow);
}

void RZ_ScanConverter::addSubRow()
{
    m_merged.resize(m_coverage.size() + m_spans.size());
    std::ranges::merge(m_coverage, m_spans, m_merged.begin(), {}, &Boundary::x, &Boundary::x);
    m_coverage.swap(m_merged);
}

void RZ_ScanConverter::flushCoverageRow(RZ_Rasterizer& rasterizer, int y)
{
    CoverageRow row(rasterizer, y);
    int cellStart = 0;
    int subRows = 0;
    for (const Boundary& boundary : m_coverage) {
        if (subRows > 0 && boundary.x > cellStart)
            row.addCell(cellStart, boundary.x, subRows);
        cellStart = boundary.x;
        subRows += boundary.change;
    }
    row.paintPendingPixel();
    m_coverage.clear();
}
