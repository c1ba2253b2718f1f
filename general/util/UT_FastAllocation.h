#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

/// Hands out uninitialised, 8-byte aligned elements of one size from blocks of many. Allocations gather in
/// the oldest blocks, so that later ones can empty. It belongs to one object on one thread.
class UT_FastAllocation {
public:
    /// The marker is copied into every block, to tell the pools apart in a debugger.
    UT_FastAllocation(size_t elementSize, size_t elementsPerBlock, bool keepEmptyBlocks, uint32_t marker);
    UT_FastAllocation(const UT_FastAllocation&) = delete;
    UT_FastAllocation& operator=(const UT_FastAllocation&) = delete;

    [[nodiscard]] void* alloc();
    void free(void* element);
    void releaseEmptyBlocks();

    [[nodiscard]] size_t getBlockCount() const { return m_blocks.size(); }

private:
    struct Block;
    using BlockRef = std::list<Block>::iterator;

    /// A slot starts with its block; the element follows, and links the free list while it is free.
    struct Slot {
        Block* block;
        Slot* nextFree;
    };

    struct Block {
        uint32_t marker;
        const UT_FastAllocation* pool;
        uint64_t number;
        std::unique_ptr<std::byte[]> memory;
        BlockRef self{};
        Slot* freeList = nullptr;
        size_t inUse = 0;
    };

    BlockRef addBlock();
    BlockRef freeBlock(BlockRef block);

    size_t m_slotSize;
    size_t m_elementsPerBlock;
    bool m_keepEmptyBlocks;
    uint32_t m_marker;
    uint64_t m_nextNumber = 0;
    std::list<Block> m_blocks;
    BlockRef m_current = m_blocks.end(); ///< every block before this one is full
};
