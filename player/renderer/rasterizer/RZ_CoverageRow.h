#pragma once

#include <climits>
#include <cstddef>
#include <vector>

class RZ_Rasterizer;

/// Adds up the spans of the four sub-rows of a row of pixels, and paints the row with the coverage that
/// results. Positions are quarter pixels and never negative. Owned by a scan converter.
///
/// It keeps the ends of all spans in one ascending list, into which each sub-row is merged as it is scanned.
class RZ_CoverageRow {
public:
    /// Sub-rows in a row, and sub-columns in a column, of pixels.
    static constexpr int kGrid = 4;

    /// Empties the row, and makes room for sub-rows that cross so many edges.
    void reset(size_t maxCrossings);

    /// The spans of a sub-row must come from left to right.
    void addSpan(int x0, int x1)
    {
        insert({x0, 1});
        insert({x1, -1});
    }

    void endSubRow()
    {
        insert(kEnd);
        m_earlier.swap(m_merged);
        rewind();
    }

    /// Paints the sub-rows that were ended, and empties the row.
    void flush(RZ_Rasterizer& rasterizer, int y);

private:
    /// Where a span begins (1) or ends (-1).
    struct Boundary {
        int x;
        int change;
    };

    /// Closes each list, so that merging needs no other test for its end.
    static constexpr Boundary kEnd{INT_MAX, 0};

    void insert(Boundary boundary)
    {
        while (m_read->x < boundary.x)
            *m_write++ = *m_read++;
        *m_write++ = boundary;
    }

    void rewind()
    {
        m_read = m_earlier.data();
        m_write = m_merged.data();
    }

    std::vector<Boundary> m_earlier;
    std::vector<Boundary> m_merged;
    const Boundary* m_read = nullptr;
    Boundary* m_write = nullptr;
};
