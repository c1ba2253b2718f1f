#pragma once

#include "general/scenegraph/fields/SG_Field.h"

#include <cstdint>
#include <memory>

/// The field slots of one node, in order; the node owns them. Slots made while an `SG_FieldBlock` is open lie
/// in it, beside their node and its fields, rather than in a heap block of their own; they move to the heap
/// when the node gains a slot. Callers hold the scene's mutex.
class SG_FieldSlots {
public:
    using Slot = std::unique_ptr<SG_Field>;

    /// That many empty slots, up to `kMaxCount`.
    explicit SG_FieldSlots(size_t count);
    SG_FieldSlots(const SG_FieldSlots&) = delete;
    SG_FieldSlots& operator=(const SG_FieldSlots&) = delete;
    ~SG_FieldSlots();

    [[nodiscard]] size_t size() const { return m_count; }

    [[nodiscard]] Slot* begin() { return m_slots; }
    [[nodiscard]] Slot* end() { return m_slots + m_count; }
    [[nodiscard]] const Slot* begin() const { return m_slots; }
    [[nodiscard]] const Slot* end() const { return m_slots + m_count; }
    [[nodiscard]] const Slot* data() const { return m_slots; }

    [[nodiscard]] Slot& operator[](size_t index) { return m_slots[index]; }
    [[nodiscard]] const Slot& operator[](size_t index) const { return m_slots[index]; }

    /// Frees the fields first to last and leaves no slot.
    void clear();

    /// Adds empty slots up to `count`, but not beyond `kMaxCount`; never takes any away.
    void resize(size_t count);

    /// There must be fewer than `kMaxCount` slots.
    void push_back(Slot slot);

private:
    void moveTo(size_t capacity);
    void releaseStorage();

    /// A node has at most that many fields.
    static constexpr size_t kMaxCount = UINT16_MAX;

    Slot* m_slots = nullptr;
    uint16_t m_count = 0;
    uint16_t m_capacity = 0;
    uint16_t m_blockOffset = 0; // Of the slots in their block, or 0 when they are on the heap.
};
