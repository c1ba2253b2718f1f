/*
 * Serves blocks of varying size from one word array by splitting and merging free blocks under a
 * mutex. Allocation cuts the front off a free block and makes the rest the new rover; freeing and
 * shrinking merge with free neighbours, so two free blocks never touch. Between operations the
 * rover and m_largest must each name the head of a free block, so code that splits or absorbs one
 * has to move them along. The private helpers expect their public caller to hold the mutex.
 */
#include "player/dmif/DL_BufferAllocator.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace {

constexpr size_t kWordSize = sizeof(uint32_t);
constexpr uint32_t kTagWords = 2; ///< A head and a tail for each block.
constexpr uint32_t kInUse = 0x80000000;
constexpr uint32_t kLengthMask = 0x00FFFFFF;
constexpr size_t kMinArrayWords = 8;
constexpr size_t kMaxArrayWords = size_t{kLengthMask} + 1;
constexpr uint32_t kMinTrimWords = 16; ///< A shorter tail is not worth a block of its own.

/// Always even, which keeps every block on 8 bytes.
constexpr size_t wordsFor(size_t bytes)
{
    // 0 bytes take 0 words, 1 to 8 take 2, and 9 take 4. Dividing first avoids the overflow that
    // adding 7 to a huge size would cause.
    return 2 * (bytes / 8 + (bytes % 8 != 0));
}

} // namespace

OS_Status DL_BufferAllocator::init(size_t size)
{
    const std::scoped_lock lock(m_mutex);
    if (!OS_ASSERT_TEXT(!m_buffer, "m_buffer == NULL") && !isOneFreeBlock())
        return kInternalError;
    return makeArray(size);
}

OS_Status DL_BufferAllocator::resize(size_t size)
{
    const std::scoped_lock lock(m_mutex);
    if (OS_ASSERT_TEXT(m_buffer, "m_buffer != NULL") && !isOneFreeBlock())
        return kInternalError;
    return makeArray(size);
}

OS_Status DL_BufferAllocator::fini()
{
    const std::scoped_lock lock(m_mutex);
    if (!OS_ASSERT_TEXT(m_buffer, "m_buffer != NULL"))
        return kInternalError;
    OS_ASSERT(m_buffer[0] == m_size - 2);
    OS_ASSERT(m_buffer[m_size - 1] == m_size - 2);
    if (!isOneFreeBlock())
        return kInternalError;

    m_storage.reset();
    m_buffer = nullptr;
    m_size = 0;
    return kOk;
}

OS_Status DL_BufferAllocator::makeArray(size_t size)
{
    const size_t words = std::max(wordsFor(size), kMinArrayWords);
    if (words > kMaxArrayWords)
        return kOutOfMemory;

    return OS_guarded([&] {
        // The new array is built before m_storage lets go of the old one, so if this throws, the
        // old array and all members that describe it still match.
        m_storage = std::make_unique_for_overwrite<uint32_t[]>(words + 1);
        m_buffer = m_storage.get() + 1;
        m_size = static_cast<uint32_t>(words);
        m_rover = m_largest = m_used = 0;
        m_othersBound = 0;
        writeTags(0, m_size - kTagWords, false);
        return kOk;
    });
}

void DL_BufferAllocator::setListener(DL_AllocatorListener* listener)
{
    const std::scoped_lock lock(m_mutex);
    m_listener = listener;
}

void* DL_BufferAllocator::allocate(size_t size)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        if (void* block = tryAllocate(wordsFor(size)))
            return block;

        DL_AllocatorListener* listener = m_listener;
        // free() takes this same mutex, so the listener has to run without it. Another thread may
        // grab the freed room first, hence the complete retry under a new lock.
        lock.unlock();
        if (!listener || !listener->onOutOfMemory())
            return nullptr;
    }
}

// In a fresh array of 32 words, the free block at 0 has length 30. A request for 20 bytes needs 6
// words, or 8 with tags: the block at 0 becomes used, its payload starts at index 1, and the rover
// moves to 8 with length 22.
void* DL_BufferAllocator::tryAllocate(size_t length)
{
    if (!m_buffer)
        return nullptr;

    // The tests are strict, so a free remainder is always left for the rover to name.
    const auto fits = [&](uint32_t block) { return length + kTagWords < lengthAt(block); };
    if (!fits(m_rover)) {
        if (fits(m_largest))
            m_rover = m_largest;
        else if (length + kTagWords >= m_othersBound || !findFit(length))
            return nullptr;
    }

    const uint32_t block = m_rover;
    const auto taken = static_cast<uint32_t>(length + kTagWords);
    m_rover = block + taken;
    // The remainder is tagged first because its length comes from the head tag at `block`, which
    // the next call overwrites.
    writeTags(m_rover, lengthAt(block) - taken, false);
    writeTags(block, taken - kTagWords, true);
    if (m_largest == block)
        m_largest = m_rover;
    m_used += taken;
    return &m_buffer[block + 1];
}

bool DL_BufferAllocator::findFit(size_t length)
{
    // Once round from the rover on, so that a ring keeps its order as far as it can.
    uint32_t largest = m_rover;
    uint32_t second = 0;
    for (uint32_t block = next(m_rover); block != m_rover; block = next(block)) {
        if (isFreeAt(block)) {
            if (length + kTagWords < lengthAt(block)) {
                m_rover = block;
                return true;
            }
            // The shorter of the pair competes for second place. With a rover of length 10
            // followed by free blocks of 6, 14 and 12, `second` becomes 6, 10, then 12, and the
            // largest ends at 14.
            second = std::max(second, std::min(lengthAt(block), lengthAt(largest)));
            if (lengthAt(block) > lengthAt(largest))
                largest = block;
        }
    }

    // Every free block has been seen, so the bound is exact again.
    m_largest = largest;
    m_othersBound = second;
    return false;
}

// Needs the block's tags to be written already, since it compares lengths. It can only raise the
// bound; too high a bound costs a walk in findFit(), whereas too low a one would refuse requests
// that fit.
void DL_BufferAllocator::noteFreeBlock(uint32_t block)
{
    if (block == m_largest)
        return;
    if (lengthAt(block) > lengthAt(m_largest)) {
        m_othersBound = std::max(m_othersBound, lengthAt(m_largest));
        m_largest = block;
    } else {
        m_othersBound = std::max(m_othersBound, lengthAt(block));
    }
}

void* DL_BufferAllocator::reallocate(void* payload, size_t size)
{
    const std::scoped_lock lock(m_mutex);
    const auto block = findUsedBlock(payload);
    if (!block || wordsFor(size) > lengthAt(*block))
        return nullptr;

    const auto length = static_cast<uint32_t>(wordsFor(size));
    const uint32_t trimmed = lengthAt(*block) - length;
    if (trimmed < kMinTrimWords)
        return payload;

    // Shrinking a block of 40 words to 80 bytes keeps 20 and trims 20. The tail block starts 22
    // words after the head and has length 18, as its tags come out of the trimmed words; merging
    // also gains the neighbour's two tags.
    const uint32_t tail = *block + length + kTagWords;
    const uint32_t next = tail + trimmed;
    writeTags(*block, length, true);
    m_used -= trimmed;
    const bool merges = next < m_size && isFreeAt(next);
    if (merges && m_rover == next)
        m_rover = tail;
    if (merges && m_largest == next)
        m_largest = tail;
    writeTags(tail, merges ? trimmed + lengthAt(next) : trimmed - kTagWords, false);
    noteFreeBlock(tail);
    return payload;
}

void DL_BufferAllocator::free(void* payload)
{
    if (!payload)
        return;
    const std::scoped_lock lock(m_mutex);
    const auto block = findUsedBlock(payload);
    if (!block)
        return;

    uint32_t first = *block;
    uint32_t end = first + lengthAt(first) + kTagWords;
    m_used -= end - first;
    // This head may end up inside a merged block, where it must not pass for one that is still in use.
    m_buffer[first] &= ~kInUse;

    // The word before a head is the preceding block's tail tag, which gives its length without a
    // walk. This step comes before the forward merge, because that one points the rover and
    // m_largest at the final head.
    if (first > 0 && isFreeAt(first - 1))
        first -= lengthAt(first - 1) + kTagWords;
    if (end < m_size && isFreeAt(end)) {
        if (m_rover == end)
            m_rover = first;
        if (m_largest == end)
            m_largest = first;
        end += lengthAt(end) + kTagWords;
    }

    writeTags(first, end - first - kTagWords, false);
    noteFreeBlock(first);
}

bool DL_BufferAllocator::isEmpty() const
{
    const std::scoped_lock lock(m_mutex);
    return !m_buffer || isOneFreeBlock();
}

bool DL_BufferAllocator::owns(const void* payload) const
{
    const std::scoped_lock lock(m_mutex);
    // std::less gives a consistent order even for pointers outside the array, which the built-in
    // comparison does not promise.
    const std::less<const void*> before;
    return m_buffer && !before(payload, m_buffer) && before(payload, m_buffer + m_size);
}

size_t DL_BufferAllocator::getUsedBytes() const
{
    const std::scoped_lock lock(m_mutex);
    return m_used * kWordSize;
}

size_t DL_BufferAllocator::getCapacity() const
{
    const std::scoped_lock lock(m_mutex);
    return m_size * kWordSize;
}

bool DL_BufferAllocator::isOneFreeBlock() const
{
    return m_buffer[0] == m_size - kTagWords;
}

std::optional<uint32_t> DL_BufferAllocator::findUsedBlock(const void* payload) const
{
    // In integers, since a foreign pointer cannot be subtracted from ours.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(m_buffer);
    // The arithmetic is unsigned, so an address before the array, or that of the first head tag,
    // becomes an index far beyond m_size and is refused. Without an array m_size is 0, and no tag
    // is read.
    const uintptr_t currentBlock = offset / kWordSize - 1;
    if (!OS_ASSERT(currentBlock < m_size) || !OS_ASSERT((m_buffer[currentBlock] & 0x80000000) != 0))
        return std::nullopt;
    return static_cast<uint32_t>(currentBlock);
}

uint32_t DL_BufferAllocator::next(uint32_t block) const
{
    const uint32_t end = block + lengthAt(block) + kTagWords;
    return end == m_size ? 0 : end;
}

uint32_t DL_BufferAllocator::lengthAt(uint32_t tag) const
{
    return m_buffer[tag] & kLengthMask;
}

bool DL_BufferAllocator::isFreeAt(uint32_t tag) const
{
    return (m_buffer[tag] & kInUse) == 0;
}

void DL_BufferAllocator::writeTags(uint32_t block, uint32_t length, bool inUse)
{
    // Both tags must agree: walks and forward merges read the head, backward merges the tail.
    m_buffer[block] = m_buffer[block + length + 1] = inUse ? length | kInUse : length;
}
