#include "player/dmif/DL_Allocator.h"

#include <algorithm>
#include <cstdlib>

// The C library may answer a size of 0 with null, and free the block as it does so.

void* DL_MallocAllocator::allocate(size_t size)
{
    return std::malloc(std::max<size_t>(size, 1));
}

void* DL_MallocAllocator::reallocate(void* block, size_t size)
{
    return std::realloc(block, std::max<size_t>(size, 1));
}

void DL_MallocAllocator::free(void* block)
{
    std::free(block);
}
