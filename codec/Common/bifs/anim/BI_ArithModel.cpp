/*
 * Counts how often each symbol occurred, in a binary tree that grows only along the paths of
 * symbols seen, so a large model costs little at first. Each symbol starts with a count of 1, and
 * a branch stores just the gain above that. Points run from the last symbol down to the first.
 */
#include "codec/Common/bifs/anim/BI_ArithModel.h"

#include "general/os/OS_Debug.h"

#include <numeric>

namespace {

constexpr uint32_t kHalvingTotal = 16384;

} // namespace

void BI_ArithModel::setSize(int size)
{
    m_size = size;
    m_branches.clear();
}

BI_ArithModel::Interval BI_ArithModel::find(uint32_t point) const
{
    int begin = 0;
    int end = m_size;
    uint32_t low = 0; // The counts of the symbols from `end` on.
    Index index = kRoot;
    while (end - begin > 1 && index < m_branches.size()) {
        const int middle = std::midpoint(begin, end);
        const auto [lower, upper] = m_branches[index].halves;
        const uint32_t upperCounts = static_cast<uint32_t>(end - middle) + getGain(upper);
        // With 4 symbols and symbol 2 seen once, point 0 is symbol 3, points 1 and 2 are symbol 2,
        // point 3 is symbol 1 and point 4 is symbol 0.
        if (point < low + upperCounts) {
            begin = middle;
            index = upper;
        } else {
            low += upperCounts;
            end = middle;
            index = lower;
        }
    }
    if (end - begin == 1)
        return {begin, low, low + 1 + getGain(index)};
    // Every symbol in what is left still has a count of 1.
    return {end - 1 - static_cast<int>(point - low), point, point + 1};
}

void BI_ArithModel::update(int symbol)
{
    if (symbol < 0 || symbol >= m_size) {
        OS_LOG_ERROR(nullptr, "ArithEncoder : symbol %d outside range ( 0 <> %d )", symbol, m_size);
        return;
    }
    if (m_branches.empty())
        m_branches.emplace_back();
    if (getTotal() == kHalvingTotal)
        halveCounts();

    Index index = kRoot;
    ++m_branches[index].gain;
    for (int begin = 0, end = m_size; end - begin > 1;) {
        const int middle = std::midpoint(begin, end);
        const bool isUpper = symbol >= middle;
        (isUpper ? begin : end) = middle;
        // Adding a branch can move the vector's contents, so the parent is reached by its index
        // each time.
        if (m_branches[index].halves[isUpper] == kAbsent) {
            m_branches.emplace_back();
            m_branches[index].halves[isUpper] = static_cast<Index>(m_branches.size() - 1);
        }
        index = m_branches[index].halves[isUpper];
        ++m_branches[index].gain;
    }
}

// A count c becomes (c + 1) / 2, which is its gain halved.
void BI_ArithModel::halveCounts()
{
    // A branch is always added after its parent, so going backwards halves the children first.
    for (size_t index = m_branches.size(); index-- > 0;) {
        Branch& branch = m_branches[index];
        const auto [lower, upper] = branch.halves;
        const bool isSymbol = lower == kAbsent && upper == kAbsent;
        // A parent is summed anew because of rounding: gains of 1 and 3 become 0 and 1, while half
        // of their sum would be 2.
        branch.gain = isSymbol ? branch.gain / 2 : getGain(lower) + getGain(upper);
    }
}
