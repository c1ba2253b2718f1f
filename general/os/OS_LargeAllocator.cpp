#include "general/os/OS_LargeAllocator.h"

#include <cstdint>
#include <tuple>

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t roundUp(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

void* OS_allocateLarge(size_t bytes)
{
    if (bytes < OS_LARGE_ALLOCATION)
        return ::operator new(bytes);
    // A mapping begins at a page of 4 KiB: one huge page more leaves room to start at a huge one.
    const size_t length = roundUp(bytes);
    if (length < bytes || length > SIZE_MAX - kHugePage)
        throw std::bad_alloc();
    void* const mapped =
        mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* const start = static_cast<uint8_t*>(mapped);
    const size_t before = (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
    if (before > 0)
        std::ignore = munmap(start, before);
    std::ignore = munmap(start + before + length, kHugePage - before);
    // Only advice: without huge pages, the block works in small ones.
    std::ignore = madvise(start + before, length, MADV_HUGEPAGE);
    return start + before;
}

void OS_freeLarge(void* block, size_t bytes) noexcept
{
    if (bytes < OS_LARGE_ALLOCATION)
        ::operator delete(block);
    else if (block)
        std::ignore = munmap(block, roundUp(bytes));
}
