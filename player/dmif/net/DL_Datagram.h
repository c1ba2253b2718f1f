#pragma once

#include "player/dmif/DL_Allocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/// One received RTP or RTCP packet, in a block that goes back to its allocator unless somebody takes it over.
class DL_Datagram {
public:
    DL_Datagram() = default;

    /// A copy of `bytes`; false when the allocator has no room.
    DL_Datagram(DL_Allocator& allocator, std::span<const uint8_t> bytes)
        : m_block(static_cast<uint8_t*>(allocator.allocate(bytes.size())), Deleter{&allocator}),
          m_size(bytes.size())
    {
        if (m_block)
            std::ranges::copy(bytes, m_block.get());
    }

    explicit operator bool() const { return m_block != nullptr; }

    [[nodiscard]] std::span<const uint8_t> bytes() const { return {m_block.get(), m_block ? m_size : 0}; }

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
