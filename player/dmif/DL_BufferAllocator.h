#pragma once

#include "general/os/OS_Mutex.h"
#include "lumisto/status.h"
#include "player/dmif/DL_Allocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class DL_AllocatorListener {
public:
    virtual ~DL_AllocatorListener() = default;

    /// An allocation cannot be served. Returns true after freeing something, to have it tried again.
    /// Runs on the allocating thread, with the allocator unlocked.
    virtual bool onOutOfMemory() = 0;
};

/// Carves blocks out of one array, which bounds the memory that a network stream can hold.
///
/// The array is a gapless sequence of blocks, each between two tag words that give its length and whether it
/// is in use. Allocation tries the block after the last allocation, then the largest free block known. Only
/// when neither holds the request, and a bound on all the other free blocks says that one of them might, does
/// it walk the array once, which makes the bound exact again; so a request is refused only when no free block
/// would hold it, and a full array refuses at once. Packets are freed in roughly the order of their arrival,
/// so the array works as a ring. Any thread may call any operation.
class DL_BufferAllocator final : public DL_Allocator {
public:
    /// Makes the array, of at least 32 bytes. Fails with kOutOfMemory, as does any size above 64 MiB.
    OS_Status init(size_t size);
    /// Replaces the array; kInternalError while a block is in use.
    OS_Status resize(size_t size);
    /// Gives the array back; kInternalError while a block is in use.
    OS_Status fini();

    /// The listener is borrowed and may be null.
    void setListener(DL_AllocatorListener* listener);

    [[nodiscard]] void* allocate(size_t size) override;
    /// Only shrinks, in place.
    [[nodiscard]] void* reallocate(void* payload, size_t size) override;
    void free(void* payload) override;

    [[nodiscard]] bool isEmpty() const;
    /// Whether a block lies in the array, whether in use or not.
    [[nodiscard]] bool owns(const void* payload) const;
    /// Bytes in use, tag words included.
    [[nodiscard]] size_t getUsedBytes() const;
    [[nodiscard]] size_t getCapacity() const;

private:
    // Blocks are named by the index of their head tag, and lengths count words.
    OS_Status makeArray(size_t size);
    [[nodiscard]] bool isOneFreeBlock() const;
    [[nodiscard]] void* tryAllocate(size_t length);
    /// Walks the blocks from the rover on and makes the first that holds the request the rover. Where none
    /// does, names the largest free block and bounds the others exactly.
    [[nodiscard]] bool findFit(size_t length);
    /// A block has just become free or grown; it may be the new largest.
    void noteFreeBlock(uint32_t block);
    [[nodiscard]] std::optional<uint32_t> findUsedBlock(const void* payload) const;
    /// The block after one, and after the last the first.
    [[nodiscard]] uint32_t next(uint32_t block) const;
    [[nodiscard]] uint32_t lengthAt(uint32_t tag) const;
    [[nodiscard]] bool isFreeAt(uint32_t tag) const;
    void writeTags(uint32_t block, uint32_t length, bool inUse);

    mutable OS_Mutex m_mutex;
    std::unique_ptr<uint32_t[]> m_storage;
    uint32_t* m_buffer = nullptr; ///< One word into the storage, which puts every payload on 8 bytes.
    uint32_t m_size = 0;
    uint32_t m_rover = 0;       ///< The free block that is tried first.
    uint32_t m_largest = 0;     ///< A free block that was the largest known when it was recorded.
    uint32_t m_othersBound = 0; ///< No free block but the one at m_largest is longer.
    uint32_t m_used = 0;        ///< Words, tags included.
    DL_AllocatorListener* m_listener = nullptr;
};
