#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <span>
#include <vector>

class RZ_Rasterizer;

/// Adds up the spans of the four sub-rows of a row of pixels, and paints the row with the coverage that
/// results. Positions are quarter pixels and never negative. Owned by a scan converter.
///
/// It keeps the ends of all spans in one ascending list, into which each sub-row is merged once it is
/// scanned. Most rows of most shapes hold one span in each sub-row: those spans are kept apart, and only
/// sorted when the row is painted, because where one sub-row's ends fall among another's is as good as random
/// and each step of a merge would be a branch that the processor guesses wrong.
class RZ_CoverageRow {
public:
    /// Sub-rows in a row, and sub-columns in a column, of pixels.
    static constexpr int kGrid = 4;

    /// Empties the row, and makes room for sub-rows that cross so many edges.
    void reset(size_t maxCrossings);

    /// The spans of a sub-row must come from left to right.
    void addSpan(int x0, int x1)
    {
        *m_subRowEnd++ = 2 * x0;
        *m_subRowEnd++ = 2 * x1 + 1;
    }

    void endSubRow()
    {
        const auto ends = m_subRowEnd - m_subRow.data();
        if (ends == 2 && m_singleSpans < kGrid && m_earlier.front() == kEnd) {
            m_starts[m_singleSpans] = m_subRow[0];
            m_ends[m_singleSpans++] = m_subRow[1];
        } else if (ends != 0) {
            mergeSingleSpans();
            mergeSubRow({m_subRow.data(), m_subRowEnd});
        }
        m_subRowEnd = m_subRow.data();
    }

    /// Paints the sub-rows that were ended, and empties the row.
    void flush(RZ_Rasterizer& rasterizer, int y);

private:
    /// Where a span begins, doubled, or where it ends, doubled plus one: one number that sorts by where it
    /// lies.
    using Boundary = int;

    /// Closes each list, so that merging needs no other test for its end.
    static constexpr Boundary kEnd = INT_MAX;

    void mergeSubRow(std::span<const Boundary> subRow);
    void mergeSingleSpans();
    [[nodiscard]] bool sortSingleSpans();

    std::vector<Boundary> m_earlier;
    std::vector<Boundary> m_merged;
    std::vector<Boundary> m_subRow;
    Boundary* m_subRowEnd = nullptr;
    /// The spans of the sub-rows ended so far, while each has one and none has been merged.
    std::array<Boundary, kGrid> m_starts{};
    std::array<Boundary, kGrid> m_ends{};
    int m_singleSpans = 0;
};
