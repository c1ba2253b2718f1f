#pragma once

#include "player/dmif/DL_BufferAllocator.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/// The bounded packet memory of one network channel. It lives until its owner has let go and the last block
/// has come back, because the media layer may still hold a unit of a channel that is gone.
class DL_ChannelMemory final : public DL_Allocator {
public:
    struct Disowner {
        void operator()(DL_ChannelMemory* memory) const;
    };
    using Handle = std::unique_ptr<DL_ChannelMemory, Disowner>;

    /// The listener is borrowed for as long as the handle lives.
    [[nodiscard]] static Handle create(DL_AllocatorListener& listener);

    /// The array that blocks are taken from, for sizing and statistics; blocks are taken through this object.
    /// Needs the same lock as allocate and grow.
    [[nodiscard]] DL_BufferAllocator& array() { return *m_array; }

    /// Makes the array at least this large. An array that holds blocks cannot grow: it is replaced, and lives
    /// on until its last block has come back, so that nothing received before is lost. The listener may grow
    /// the memory too, and an allocation then goes on in the new array.
    OS_Status grow(size_t size);

    [[nodiscard]] void* allocate(size_t size) override;
    [[nodiscard]] void* reallocate(void* block, size_t size) override;
    void free(void* block) override;

private:
    explicit DL_ChannelMemory(DL_AllocatorListener& listener);
    void release();
    /// Frees the block in the array that holds it, and drops a replaced array once it is empty.
    void freeIn(void* block);

    DL_AllocatorListener* m_listener;
    std::unique_ptr<DL_BufferAllocator> m_array = std::make_unique<DL_BufferAllocator>();
    std::mutex m_replacedLock; ///< Guards m_replaced, and m_array against grow while a block is freed.
    std::vector<std::unique_ptr<DL_BufferAllocator>> m_replaced;
    std::atomic<size_t> m_references = 1; ///< The owner's, and one for each block.
};
