/*
 * Serves fixed-size elements from a list of blocks, each with its own free list threaded through
 * its unused slots. alloc takes from the block at m_current and adds a block when none has room;
 * free finds the block through the pointer in front of the element and moves m_current back if
 * that block is older.
 */
#include "general/util/UT_FastAllocation.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>

// With 8-byte pointers, an element of 20 bytes is rounded up to 24 and takes a slot of 32.
UT_FastAllocation::UT_FastAllocation(size_t elementSize, size_t elementsPerBlock, bool keepEmptyBlocks,
                                     uint32_t marker)
    : m_slotSize(std::max(offsetof(Slot, nextFree) + UT_roundUp(elementSize, alignof(Slot)), sizeof(Slot))),
      m_elementsPerBlock(std::max<size_t>(elementsPerBlock, 1)),
      m_keepEmptyBlocks(keepEmptyBlocks),
      m_marker(marker)
{}

void* UT_FastAllocation::alloc()
{
    while (m_current != m_blocks.end() && !m_current->freeList)
        ++m_current;
    if (m_current == m_blocks.end())
        m_current = addBlock();

    Slot* slot = m_current->freeList;
    m_current->freeList = slot->nextFree;
    ++m_current->inUse;
    // The element overlays the link, so the block pointer before it survives the caller's writes.
    return &slot->nextFree;
}

void UT_FastAllocation::free(void* element)
{
    auto* slot = reinterpret_cast<Slot*>(static_cast<std::byte*>(element) - offsetof(Slot, nextFree));
    Block& block = *slot->block;
    if (!OS_ASSERT_TEXT(block.pool == this, "b->alloc == this"))
        return;

    slot->nextFree = block.freeList;
    block.freeList = slot;
    if (--block.inUse == 0 && !m_keepEmptyBlocks)
        freeBlock(block.self);
    else if (m_current == m_blocks.end() || block.number < m_current->number)
        m_current = block.self;
}

void UT_FastAllocation::releaseEmptyBlocks()
{
    for (auto block = m_blocks.begin(); block != m_blocks.end();)
        block = block->inUse == 0 ? freeBlock(block) : std::next(block);
}

UT_FastAllocation::BlockRef UT_FastAllocation::addBlock()
{
    auto memory = std::make_unique<std::byte[]>(m_slotSize * m_elementsPerBlock);
    const auto block = m_blocks.insert(m_blocks.end(), {m_marker, this, m_nextNumber++, std::move(memory)});
    block->self = block;
    // Built from last to first, so that the lowest address is handed out first.
    for (size_t i = m_elementsPerBlock; i-- > 0;)
        block->freeList = std::construct_at(reinterpret_cast<Slot*>(&block->memory[i * m_slotSize]),
                                            Slot{&*block, block->freeList});
    return block;
}

UT_FastAllocation::BlockRef UT_FastAllocation::freeBlock(BlockRef block)
{
    // Must come before erase, which invalidates the iterator.
    if (m_current == block)
        ++m_current;
    return m_blocks.erase(block);
}
