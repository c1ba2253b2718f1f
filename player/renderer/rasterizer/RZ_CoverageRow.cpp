#include "player/renderer/rasterizer/RZ_CoverageRow.h"

#include "player/renderer/rasterizer/RZ_Rasterizer.h"

namespace {

constexpr unsigned kGrid = RZ_CoverageRow::kGrid;

/// Paints a row from cells: ascending intervals of sub-columns, each covered in so many sub-rows.
class CellPainter {
public:
    CellPainter(RZ_Rasterizer& rasterizer, int y) : m_rasterizer(rasterizer), m_y(y) {}

    /// Each cell must start where the one before it ended.
    void addCell(unsigned x0, unsigned x1, unsigned subRows)
    {
        unsigned first = x0 / kGrid;
        const unsigned last = x1 / kGrid;
        if (first == last) {
            m_coverage += (x1 - x0) * subRows;
            return;
        }
        // Several cells may share a pixel; the one that leaves it paints it.
        if (x0 % kGrid != 0)
            paintPixel(first++, m_coverage + (kGrid - x0 % kGrid) * subRows);
        if (first < last && subRows > 0)
            paintPixels(static_cast<int>(first), static_cast<int>(last), subRows);
        m_coverage = x1 % kGrid * subRows;
    }

    void finish(unsigned x) { paintPixel(x / kGrid, m_coverage); }

private:
    void paintPixel(unsigned x, unsigned coverage)
    {
        m_rasterizer.paintCoveragePixel(static_cast<int>(x), m_y, static_cast<int>(coverage));
    }

    void paintPixels(int x0, int x1, unsigned subRows)
    {
        if (subRows == kGrid)
            m_rasterizer.paintRun(x0, x1, m_y);
        else
            m_rasterizer.paintCoverageRun(x0, x1, m_y, static_cast<int>(kGrid * subRows));
    }

    RZ_Rasterizer& m_rasterizer;
    int m_y;
    unsigned m_coverage = 0; ///< So far, of the pixel in which the last cell ended.
};

} // namespace

void RZ_CoverageRow::reset(size_t maxCrossings)
{
    m_earlier.resize(kGrid * maxCrossings + 1);
    m_merged.resize(m_earlier.size());
    m_earlier.front() = kEnd;
    rewind();
}

void RZ_CoverageRow::flush(RZ_Rasterizer& rasterizer, int y)
{
    CellPainter painter(rasterizer, y);
    unsigned cellStart = 0;
    int subRows = 0;
    for (const Boundary* boundary = m_earlier.data(); boundary->x != kEnd.x; ++boundary) {
        const auto cellEnd = static_cast<unsigned>(boundary->x);
        painter.addCell(cellStart, cellEnd, static_cast<unsigned>(subRows));
        cellStart = cellEnd;
        subRows += boundary->change;
    }
    painter.finish(cellStart);
    m_earlier.front() = kEnd;
}
