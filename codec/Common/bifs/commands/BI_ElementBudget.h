#pragma once

#include "general/os/OS_Debug.h"

#include <cstdint>

/// Bounds the list elements of one access unit. A count cannot be held against the bits left, because a
/// quantised or predicted element may take none; so a unit gets one for each of its bits and a million more.
class BI_ElementBudget {
public:
    explicit BI_ElementBudget(uint64_t unitBits) : m_left(unitBits + kFreeElements) {}

    /// False, logged, when there are not that many left.
    [[nodiscard]] bool spend(uint64_t count)
    {
        if (count > m_left) {
            OS_LOG_ERROR(nullptr, "too many list elements in one access unit");
            return false;
        }
        m_left -= count;
        return true;
    }

private:
    static constexpr uint64_t kFreeElements = 1 << 20;

    uint64_t m_left;
};
