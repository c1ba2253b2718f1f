#include "player/dmif/net/DL_Datagram.h"

#include <algorithm>

DL_Datagram::DL_Datagram(DL_Allocator& allocator, std::span<const uint8_t> bytes)
    : DL_Datagram(allocator, bytes.size())
{
    if (m_block)
        std::ranges::copy(bytes, m_block.get());
}

bool DL_Datagram::shrink(size_t size)
{
    m_size = std::min(m_size, size);
    auto* block = static_cast<uint8_t*>(m_block.get_deleter().allocator->reallocate(m_block.get(), m_size));
    if (!block)
        return false;
    (void)m_block.release();
    m_block.reset(block);
    return true;
}
