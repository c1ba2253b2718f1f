#pragma once

#include <cstdint>
#include <memory>
#include <utility>

/// A value that is either owned, and deleted with this, or lent by something that outlives it, in the room
/// of one pointer: the lowest bit of the address says which. Null is neither.
template <typename T>
class SG_OwnedOrLent {
public:
    static_assert(alignof(T) >= 2, "the lowest bit of the address marks an owned value");

    SG_OwnedOrLent() = default;
    explicit SG_OwnedOrLent(std::unique_ptr<const T> owned)
        : m_bits(reinterpret_cast<uintptr_t>(owned.release()))
    {
        if (m_bits)
            m_bits |= kOwned;
    }
    /// Borrows `lent`, which must outlive this.
    explicit SG_OwnedOrLent(const T& lent) : m_bits(reinterpret_cast<uintptr_t>(&lent)) {}

    SG_OwnedOrLent(SG_OwnedOrLent&& other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    SG_OwnedOrLent& operator=(SG_OwnedOrLent&& other) noexcept
    {
        SG_OwnedOrLent(std::move(other)).swap(*this);
        return *this;
    }
    SG_OwnedOrLent(const SG_OwnedOrLent&) = delete;
    SG_OwnedOrLent& operator=(const SG_OwnedOrLent&) = delete;

    ~SG_OwnedOrLent()
    {
        if (owns())
            std::default_delete<const T>()(get());
    }

    void swap(SG_OwnedOrLent& other) noexcept { std::swap(m_bits, other.m_bits); }

    [[nodiscard]] const T* get() const
    {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address with its tag bit cleared
        return reinterpret_cast<const T*>(m_bits & ~kOwned);
    }
    [[nodiscard]] const T& operator*() const { return *get(); }
    [[nodiscard]] const T* operator->() const { return get(); }
    [[nodiscard]] bool owns() const { return (m_bits & kOwned) != 0; }

private:
    static constexpr uintptr_t kOwned = 1;

    uintptr_t m_bits = 0;
};
