#pragma once

#include "player/dmif/DL_Allocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/// One received RTP or RTCP packet, in a block that goes back to its allocator unless somebody takes it over.
class DL_Datagram {
public:
    DL_Datagram() = default;

    /// Room for `size` bytes; false when the allocator has none.
    DL_Datagram(DL_Allocator& allocator, size_t size)
        : m_block(static_cast<uint8_t*>(allocator.allocate(size)), Deleter{&allocator}), m_size(size)
    {}

    /// A copy of `bytes`; false when the allocator has no room.
    DL_Datagram(DL_Allocator& allocator, std::span<const uint8_t> bytes);

    explicit operator bool() const { return m_block != nullptr; }

    [[nodiscard]] std::span<uint8_t> bytes() const { return {m_block.get(), m_block ? m_size : 0}; }

    /// Keeps the first `size` bytes. False when the block could not be cut down to them.
    bool shrink(size_t size);

    /// Hands the block over, to be freed through the allocator it came from.
    [[nodiscard]] uint8_t* release() { return m_block.release(); }

private:
    struct Deleter {
        DL_Allocator* allocator;
        void operator()(uint8_t* block) const { allocator->free(block); }
    };

    std::unique_ptr<uint8_t, Deleter> m_block;
    size_t m_size = 0;
};
