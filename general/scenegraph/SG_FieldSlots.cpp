#include "general/scenegraph/SG_FieldSlots.h"

#include <algorithm>

SG_FieldSlots::SG_FieldSlots(size_t count)
{
    count = std::min(count, kMaxCount);
    if (count == 0)
        return;
    if (void* place = SG_FieldBlock::take(count * sizeof(Slot))) {
        m_slots = static_cast<Slot*>(place);
        m_blockOffset = SG_FieldBlock::offsetOf(place);
    } else {
        m_slots = std::allocator<Slot>().allocate(count);
    }
    std::uninitialized_value_construct_n(m_slots, count);
    m_count = static_cast<uint16_t>(count);
    m_capacity = static_cast<uint16_t>(count);
}

SG_FieldSlots::~SG_FieldSlots()
{
    clear();
    releaseStorage();
}

void SG_FieldSlots::clear()
{
    std::destroy_n(m_slots, m_count);
    m_count = 0;
}

void SG_FieldSlots::resize(size_t count)
{
    count = std::min(count, kMaxCount);
    if (count <= m_count)
        return;
    if (count > m_capacity)
        moveTo(count);
    std::uninitialized_value_construct_n(m_slots + m_count, count - m_count);
    m_count = static_cast<uint16_t>(count);
}

void SG_FieldSlots::push_back(Slot slot)
{
    if (m_count == m_capacity)
        moveTo(std::min(std::max<size_t>(2 * size_t{m_capacity}, 4), kMaxCount));
    std::construct_at(m_slots + m_count, std::move(slot));
    ++m_count;
}

void SG_FieldSlots::moveTo(size_t capacity)
{
    Slot* slots = std::allocator<Slot>().allocate(capacity);
    std::uninitialized_move_n(m_slots, m_count, slots);
    std::destroy_n(m_slots, m_count);
    releaseStorage();
    m_slots = slots;
    m_capacity = static_cast<uint16_t>(capacity);
    m_blockOffset = 0;
}

void SG_FieldSlots::releaseStorage()
{
    if (!m_slots)
        return;
    if (m_blockOffset)
        SG_FieldBlock::release(reinterpret_cast<std::byte*>(m_slots) - m_blockOffset);
    else
        std::allocator<Slot>().deallocate(m_slots, m_capacity);
}
