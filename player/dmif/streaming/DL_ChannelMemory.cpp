#include "player/dmif/streaming/DL_ChannelMemory.h"

void DL_ChannelMemory::Disowner::operator()(DL_ChannelMemory* memory) const
{
    memory->m_array.setListener(nullptr);
    memory->release();
}

DL_ChannelMemory::Handle DL_ChannelMemory::create(DL_AllocatorListener& listener)
{
    Handle memory(new DL_ChannelMemory);
    memory->m_array.setListener(&listener);
    return memory;
}

void* DL_ChannelMemory::allocate(size_t size)
{
    void* block = m_array.allocate(size);
    if (block)
        ++m_references;
    return block;
}

void* DL_ChannelMemory::reallocate(void* block, size_t size)
{
    return m_array.reallocate(block, size);
}

void DL_ChannelMemory::free(void* block)
{
    if (!block)
        return;
    m_array.free(block);
    release();
}

void DL_ChannelMemory::release()
{
    if (--m_references == 0)
        delete this;
}
