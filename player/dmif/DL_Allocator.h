#pragma once

#include <cstddef>

/// Where packets and their data blocks come from. Blocks are aligned for a DL_Packet.
class DL_Allocator {
public:
    virtual ~DL_Allocator() = default;

    /// Null when there is no room.
    [[nodiscard]] virtual void* allocate(size_t size) = 0;
    /// Null when the block cannot have that size; it then stays valid as it was.
    [[nodiscard]] virtual void* reallocate(void* block, size_t size) = 0;
    /// Null is ignored.
    virtual void free(void* block) = 0;
};

/// The C heap. It has no state, so any thread may use any instance.
class DL_MallocAllocator final : public DL_Allocator {
public:
    [[nodiscard]] void* allocate(size_t size) override;
    [[nodiscard]] void* reallocate(void* block, size_t size) override;
    void free(void* block) override;
};
