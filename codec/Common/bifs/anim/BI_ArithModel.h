#pragma once

#include <array>
#include <cstdint>
#include <vector>

/// The adaptive frequencies of the symbols 0 to n - 1, which all start with a count of 1. Cumulative counts
/// run from the last symbol to the first.
///
/// A stream can ask for thousands of models of 65536 symbols with a few bits, so a model stores only what
/// it has seen: a binary tree over the range of symbols, with a branch for each part in which a count has
/// grown. A fresh model takes no memory, and a symbol takes log n steps.
class BI_ArithModel {
public:
    /// A symbol and its share of the total, from `low` up to but not including `high`.
    struct Interval {
        int symbol;
        uint32_t low;
        uint32_t high;
    };

    /// Both start afresh; there is at least one symbol.
    void setSize(int size);
    void setRange(int lowest, int highest) { setSize(highest - lowest + 1); }

    [[nodiscard]] uint32_t getTotal() const { return static_cast<uint32_t>(m_size) + getGain(kRoot); }

    /// The interval that holds a point below the total.
    [[nodiscard]] Interval find(uint32_t point) const;

    /// Counts one more of the symbol. One outside the range is logged.
    void update(int symbol);

private:
    using Index = uint32_t;
    static constexpr Index kRoot = 0;
    static constexpr Index kAbsent = UINT32_MAX;

    struct Branch {
        uint32_t gain = 0; ///< What the symbols of its range have counted beyond their first 1.
        std::array<Index, 2> halves = {kAbsent, kAbsent};
    };

    [[nodiscard]] uint32_t getGain(Index index) const
    {
        return index < m_branches.size() ? m_branches[index].gain : 0;
    }

    void halveCounts();

    std::vector<Branch> m_branches; ///< Each one before its halves.
    int m_size = 1;
};
