/*
 * Hands out packet blocks from a current array and keeps outgrown arrays until their blocks are
 * back. A count of one for the owner plus one for each block decides when the object deletes
 * itself, so either the owner or a block may be the last to go.
 */
#include "player/dmif/streaming/DL_ChannelMemory.h"

#include "general/os/OS_Status.h"

#include <algorithm>
#include <tuple>
#include <utility>

void DL_ChannelMemory::Disowner::operator()(DL_ChannelMemory* memory) const
{
    {
        const std::scoped_lock lock(memory->m_replacedLock);
        memory->m_listener = nullptr;
        memory->m_array->setListener(nullptr);
    }
    // Outside the lock's scope, because this may delete the object and its mutex with it.
    memory->release();
}

DL_ChannelMemory::DL_ChannelMemory(DL_AllocatorListener& listener) : m_listener(&listener)
{
    m_array->setListener(m_listener);
}

DL_ChannelMemory::Handle DL_ChannelMemory::create(DL_AllocatorListener& listener)
{
    return Handle(new DL_ChannelMemory(listener));
}

OS_Status DL_ChannelMemory::grow(size_t size)
{
    if (size <= m_array->getCapacity())
        return kOk;
    if (m_array->isEmpty())
        return m_array->resize(size);

    auto larger = std::make_unique<DL_BufferAllocator>();
    OS_TRY(larger->init(size));
    larger->setListener(m_listener);
    // The lookups in freeIn and reallocate take the same lock, so they see a block's array either
    // as current or as replaced, not in between.
    const std::scoped_lock lock(m_replacedLock);
    m_array->setListener(nullptr);
    m_replaced.push_back(std::exchange(m_array, std::move(larger)));
    return kOk;
}

void* DL_ChannelMemory::allocate(size_t size)
{
    const DL_BufferAllocator* tried = m_array.get();
    void* block = m_array->allocate(size);
    // The listener may have grown the memory.
    if (!block && m_array.get() != tried)
        block = m_array->allocate(size);
    if (block)
        ++m_references;
    return block;
}

void* DL_ChannelMemory::reallocate(void* block, size_t size)
{
    const std::scoped_lock lock(m_replacedLock);
    const auto holder =
        std::ranges::find_if(m_replaced, [&](const auto& array) { return array->owns(block); });
    // A block stays in the array that holds it, even if that one has been replaced.
    return (holder != m_replaced.end() ? **holder : *m_array).reallocate(block, size);
}

void DL_ChannelMemory::free(void* block)
{
    if (!block)
        return;
    // The block goes back first: releasing its reference may destroy the arrays.
    freeIn(block);
    release();
}

void DL_ChannelMemory::freeIn(void* block)
{
    const std::scoped_lock lock(m_replacedLock);
    const auto holder =
        std::ranges::find_if(m_replaced, [&](const auto& array) { return array->owns(block); });
    if (holder == m_replaced.end())
        return m_array->free(block);
    (*holder)->free(block);
    if ((*holder)->isEmpty()) {
        std::ignore = (*holder)->fini();
        m_replaced.erase(holder);
    }
}

void DL_ChannelMemory::release()
{
    if (--m_references == 0)
        delete this;
}
