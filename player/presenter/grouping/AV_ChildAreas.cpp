#include "player/presenter/grouping/AV_ChildAreas.h"

#include "general/os/OS_Compiler.h"

#include <bit>
#include <cstring>

namespace {

/// One byte for each area: 1 where it overlaps the clip. A plain loop over the four arrays, which the
/// compiler turns into comparisons of 16 areas at a time.
OS_TARGET_CLONES void markOverlapping(const int16_t* left, const int16_t* top, const int16_t* right,
                                      const int16_t* bottom, size_t count, int16_t clipLeft, int16_t clipTop,
                                      int16_t clipRight, int16_t clipBottom, uint8_t* hits)
{
    for (size_t i = 0; i < count; ++i) {
        hits[i] = static_cast<uint8_t>((left[i] <= clipRight) & (right[i] >= clipLeft)
                                       & (top[i] <= clipBottom) & (bottom[i] >= clipTop));
    }
}

} // namespace

void AV_ChildAreas::resize(size_t count)
{
    m_left.resize(count, INT16_MIN);
    m_top.resize(count, INT16_MIN);
    m_right.resize(count, INT16_MAX);
    m_bottom.resize(count, INT16_MAX);
}

void AV_ChildAreas::collectOverlapping(const RE_Rectangle& clip, std::vector<uint32_t>& positions)
{
    const size_t count = size();
    m_hits.resize(count);
    markOverlapping(m_left.data(), m_top.data(), m_right.data(), m_bottom.data(), count, narrow(clip.left()),
                    narrow(clip.top()), narrow(clip.right()), narrow(clip.bottom()), m_hits.data());
    // Most words hold no hit.
    constexpr size_t kWord = sizeof(uint64_t);
    size_t start = 0;
    for (; start + kWord <= count; start += kWord) {
        uint64_t word = 0;
        std::memcpy(&word, m_hits.data() + start, kWord);
        for (; word != 0; word &= word - 1)
            positions.push_back(static_cast<uint32_t>(start + std::countr_zero(word) / 8));
    }
    for (; start < count; ++start) {
        if (m_hits[start])
            positions.push_back(static_cast<uint32_t>(start));
    }
}
