#pragma once

#include "player/dmif/DL_BufferAllocator.h"

#include <atomic>
#include <memory>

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

    /// For sizing and statistics; blocks are taken through this object.
    [[nodiscard]] DL_BufferAllocator& array() { return m_array; }

    [[nodiscard]] void* allocate(size_t size) override;
    [[nodiscard]] void* reallocate(void* block, size_t size) override;
    void free(void* block) override;

private:
    DL_ChannelMemory() = default;
    void release();

    DL_BufferAllocator m_array;
    std::atomic<size_t> m_references = 1; ///< The owner's, and one for each block.
};
