/*
 * Counts heap allocations by thread and measures the heap of the process. Sanitizer hooks feed the
 * thread's totals, or else the replaced operator new does, in which case direct malloc calls go
 * uncounted. A counter keeps the totals from its construction and subtracts them later, so it must
 * be read on the thread that made it.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

#ifdef LUMISTO_SANITIZED
#include <sanitizer/allocator_interface.h>
#endif

namespace {

thread_local size_t g_count = 0;
thread_local size_t g_bytes = 0;

void countAllocation(const volatile void* /*block*/, size_t size)
{
    ++g_count;
    g_bytes += size;
}

} // namespace

#ifdef LUMISTO_SANITIZED

// A sanitizer owns operator new, but tells of each allocation.
[[gnu::constructor]] static void installHooks()
{
    __sanitizer_install_malloc_and_free_hooks(countAllocation, [](const volatile void*) {});
}

size_t heapInUse()
{
    return __sanitizer_get_current_allocated_bytes();
}

#else

void* operator new(size_t size)
{
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    countAllocation(block, size);
    return block;
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t /*size*/) noexcept
{
    std::free(block);
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps directly are missing from uordblks, so hblkhd is added.
    return info.uordblks + info.hblkhd;
}

#endif

AllocationCounter::AllocationCounter() : m_startCount(g_count), m_startBytes(g_bytes) {}

size_t AllocationCounter::count() const
{
    return g_count - m_startCount;
}

size_t AllocationCounter::bytes() const
{
    return g_bytes - m_startBytes;
}
