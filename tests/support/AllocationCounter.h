#pragma once

#include <cstddef>

/// Counts the heap allocations that the calling thread makes from its construction on.
class AllocationCounter {
public:
    AllocationCounter();

    [[nodiscard]] size_t count() const;
    [[nodiscard]] size_t bytes() const;

private:
    size_t m_startCount;
    size_t m_startBytes;
};

/// The bytes that the whole process holds on the heap.
[[nodiscard]] size_t heapInUse();
