#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

/// From this size on, a block is mapped on its own in pages of 2 MiB where the system grants them; a smaller
/// one comes from the heap.
constexpr size_t OS_LARGE_ALLOCATION = size_t{8} << 20;

/// Memory for a block that may take many megabytes, such as the texels of a large picture. In large pages,
/// filling it costs a few hundred page faults rather than a hundred thousand, and giving it back a few
/// milliseconds rather than a tenth of a second. Not cleared. Throws std::bad_alloc. Any thread.
[[nodiscard]] void* OS_allocateLarge(size_t bytes);
/// `bytes` as the block was allocated with.
void OS_freeLarge(void* block, size_t bytes) noexcept;

/// An allocator for a container that may grow to many megabytes.
template <typename T>
class OS_LargeAllocator {
public:
    using value_type = T;

    OS_LargeAllocator() = default;
    template <typename U>
    OS_LargeAllocator(const OS_LargeAllocator<U>&) noexcept // NOLINT(*-explicit-*): as allocators convert
    {}

    [[nodiscard]] T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(OS_allocateLarge(count * sizeof(T)));
    }

    void deallocate(T* block, size_t count) noexcept { OS_freeLarge(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const OS_LargeAllocator<U>&) const noexcept
    {
        return true;
    }
};

/// A block from OS_allocateLarge that it owns, for what is written over whole before it is read.
class OS_LargeBlock {
public:
    OS_LargeBlock() = default;
    explicit OS_LargeBlock(size_t bytes) : m_data(OS_allocateLarge(bytes)), m_bytes(bytes) {}
    OS_LargeBlock(OS_LargeBlock&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
    {}
    OS_LargeBlock& operator=(OS_LargeBlock&& other) noexcept
    {
        OS_LargeBlock(std::move(other)).swap(*this);
        return *this;
    }
    ~OS_LargeBlock() { OS_freeLarge(m_data, m_bytes); }

    void swap(OS_LargeBlock& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
    }

    [[nodiscard]] void* data() const { return m_data; }
    [[nodiscard]] size_t size() const { return m_bytes; }

private:
    void* m_data = nullptr;
    size_t m_bytes = 0;
};
