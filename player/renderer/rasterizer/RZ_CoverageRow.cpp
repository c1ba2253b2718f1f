#include "player/renderer/rasterizer/RZ_CoverageRow.h"

#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <algorithm>
#include <utility>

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
    m_subRow.resize(maxCrossings);
    m_subRowEnd = m_subRow.data();
    m_singleSpans = 0;
}

void RZ_CoverageRow::flush(RZ_Rasterizer& rasterizer, int y)
{
    if (!sortSingleSpans())
        mergeSingleSpans();

    CellPainter painter(rasterizer, y);
    unsigned cellStart = 0;
    int subRows = 0;
    for (const Boundary* boundary = m_earlier.data(); *boundary != kEnd; ++boundary) {
        const auto cellEnd = static_cast<unsigned>(*boundary >> 1);
        painter.addCell(cellStart, cellEnd, static_cast<unsigned>(subRows));
        cellStart = cellEnd;
        subRows += 1 - 2 * (*boundary & 1);
    }
    painter.finish(cellStart);
    m_earlier.front() = kEnd;
}

// A new end goes before the equal ones of earlier sub-rows. At one place, starts and ends may come in any
// order: the cells between them are empty.
void RZ_CoverageRow::mergeSubRow(std::span<const Boundary> subRow)
{
    const Boundary* read = m_earlier.data();
    Boundary* write = m_merged.data();
    for (const Boundary boundary : subRow) {
        while (*read < boundary)
            *write++ = *read++;
        *write++ = boundary;
    }
    while (*read != kEnd)
        *write++ = *read++;
    *write = kEnd;
    m_earlier.swap(m_merged);
}

// The spans may have been sorted apart, starts from ends; the i-th start still lies before the i-th end.
void RZ_CoverageRow::mergeSingleSpans()
{
    for (int i = 0; i < m_singleSpans; ++i)
        mergeSubRow(std::array{m_starts[i], m_ends[i]});
    m_singleSpans = 0;
}

// Where every span of the row starts before any ends, the row is its starts in order, then its ends in order.
bool RZ_CoverageRow::sortSingleSpans()
{
    if (m_singleSpans != kGrid)
        return m_singleSpans == 0;
    const auto sortFour = [](std::array<Boundary, kGrid> values) {
        auto [a, b, c, d] = values;
        const auto order = [](Boundary& low, Boundary& high) {
            const Boundary lower = std::min(low, high);
            high = std::max(low, high);
            low = lower;
        };
        order(a, b);
        order(c, d);
        order(a, c);
        order(b, d);
        order(b, c);
        return std::array{a, b, c, d};
    };
    const std::array<Boundary, kGrid> starts = sortFour(m_starts);
    const std::array<Boundary, kGrid> ends = sortFour(m_ends);
    if (starts.back() > ends.front()) {
        m_starts = starts;
        m_ends = ends;
        return false;
    }
    std::ranges::copy(starts, m_earlier.begin());
    std::ranges::copy(ends, m_earlier.begin() + kGrid);
    m_earlier[2 * kGrid] = kEnd;
    m_singleSpans = 0;
    return true;
}
