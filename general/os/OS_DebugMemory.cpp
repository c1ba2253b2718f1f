/*
 * Surrounds each block from OS_malloc with a header, which ends in the first fence, and a second
 * fence, and keeps the headers of live blocks in one set under a mutex. Releasing a block and
 * checking the set both test the magic number before the fences, because the second fence is found
 * through the size in that same header. Reallocation and string copies go through the same
 * allocation, so their blocks are guarded alike.
 */
#include "general/os/OS_DebugMemory.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Permanent.h"
#include "general/os/OS_Utils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>

namespace {

constexpr size_t kFenceSize = 32;
constexpr uint8_t kPreFence = 0xCD;
constexpr uint8_t kPostFence = 0xCE;
constexpr uint8_t kFreed = 0xCF;

struct Location {
    const char* file = nullptr;
    int line = 0;
};

/// The caller's bytes follow directly, and the second fence follows them.
struct alignas(std::max_align_t) Header {
    Location origin;
    size_t size;
    uint64_t magic = OS_MALLOC_MAGIC;
    std::array<uint8_t, kFenceSize> preFence{};

    uint8_t* payload() { return reinterpret_cast<uint8_t*>(this + 1); }
    std::span<uint8_t> postFence() { return {payload() + size, kFenceSize}; }
};
// Padding after the fence would part it from the caller's bytes, and a write just before the block
// could go unnoticed.
static_assert(offsetof(Header, preFence) + kFenceSize == sizeof(Header));

struct LiveBlocks {
    std::mutex mutex;
    std::unordered_set<Header*> headers;
};

LiveBlocks& liveBlocks()
{
    static OS_Permanent<LiveBlocks> instance;
    return *instance;
}

// Set by one call and read by a later OS_debugFree, so it is kept per thread: threads that release
// at the same time do not report each other's place.
thread_local Location g_freeLocation;

Header& headerOf(void* block)
{
    return *(static_cast<Header*>(block) - 1);
}

bool checkMagic(Header& header)
{
    if (header.magic != OS_MALLOC_MAGIC)
        OS_LOG_ERROR("free", "Bad malloc magic number on %p", static_cast<void*>(header.payload()));
    return header.magic == OS_MALLOC_MAGIC;
}

bool checkFence(const Header& header, std::span<const uint8_t> fence, uint8_t pattern, const char* complaint)
{
    const bool intact = std::ranges::count(fence, pattern) == kFenceSize;
    if (!intact)
        OS_logError("free", header.origin.file, header.origin.line, "%s", complaint);
    return intact;
}

// Both results are taken before they are combined, so that damage on both sides gives two
// complaints.
bool checkFences(Header& header)
{
    const bool before = checkFence(header, header.preFence, kPreFence, "pre fence overwrite");
    const bool after = checkFence(header, header.postFence(), kPostFence, "post fence overwrite");
    return before && after;
}

} // namespace

void* OS_debugMalloc(size_t size, const char* file, int line)
{
    // With 64-bit pointers the header takes 64 bytes, so a request for 10 asks for 106. The limit
    // is tested by subtraction, since the sum could wrap round to a small number.
    constexpr size_t kOverhead = sizeof(Header) + kFenceSize;
    void* memory =
        size <= std::numeric_limits<size_t>::max() - kOverhead ? OS_malloc(size + kOverhead) : nullptr;
    if (!memory)
        return nullptr;

    Header& header = *std::construct_at(static_cast<Header*>(memory), Header{{file, line}, size});
    header.preFence.fill(kPreFence);
    std::ranges::fill(header.postFence(), kPostFence);
    OS_logTrace("alloc", file, line, "%zu bytes at %p", size, static_cast<void*>(header.payload()));

    const std::scoped_lock lock(liveBlocks().mutex);
    liveBlocks().headers.insert(&header);
    return header.payload();
}

// The block always moves: from 16 to 64 bytes copies 16, from 16 to 8 copies 8. When no new block
// can be had, the old one stays valid.
void* OS_debugRealloc(void* block, size_t size, const char* file, int line)
{
    if (block && !checkMagic(headerOf(block)))
        return nullptr;
    void* moved = OS_debugMalloc(size, file, line);
    if (moved && block) {
        std::memcpy(moved, block, std::min(size, headerOf(block).size));
        OS_debugSetFreeLocation(file, line);
        OS_debugFree(block);
    }
    return moved;
}

char* OS_debugStrdup(const char* text, const char* file, int line)
{
    const size_t size = std::strlen(text) + 1;
    void* copy = OS_debugMalloc(size, file, line);
    return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
}

void OS_debugSetFreeLocation(const char* file, int line)
{
    g_freeLocation = {file, line};
}

void OS_debugFree(void* block)
{
    if (!block || !checkMagic(headerOf(block)))
        return;
    Header& header = headerOf(block);
    checkFences(header);
    OS_logTrace("free", g_freeLocation.file, g_freeLocation.line, "%zu bytes at %p", header.size, block);

    // The header leaves the set before its memory is given back, so that OS_debugCheckMemory does
    // not walk into a released block.
    const std::scoped_lock lock(liveBlocks().mutex);
    liveBlocks().headers.erase(&header);
    std::memset(block, kFreed, header.size);
    header.magic = 0;
    OS_free(&header);
}

bool OS_debugCheckMemory()
{
    const std::scoped_lock lock(liveBlocks().mutex);
    // The walk ends at the first bad block, so one complaint says nothing about the rest.
    const bool sound = std::ranges::all_of(
        liveBlocks().headers, [](Header* header) { return checkMagic(*header) && checkFences(*header); });
    if (sound)
        OS_logRaw("MEMORY OK!\n");
    return sound;
}
