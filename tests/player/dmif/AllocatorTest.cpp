#include "player/dmif/DL_BufferAllocator.h"
#include "player/dmif/DL_Packet.h"
#include "player/dmif/streaming/DL_ChannelMemory.h"
#include "tests/support/Environment.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

namespace {

constexpr size_t kWord = 4;

/// Words that a request of `size` bytes takes, with its two tag words.
constexpr size_t wordsWithTags(size_t size)
{
    return 2 * ((size + 7) / 8) + 2;
}

/// The blocks in use, by address, as the allocator's callers see them, from any thread. A block is added
/// after it is allocated and removed before it is freed, so no two may overlap. Since free neighbours always
/// merge, each gap between two blocks is one free block.
class ArenaModel {
public:
    /// Learns where the array starts from the first block of an empty allocator.
    explicit ArenaModel(DL_BufferAllocator& allocator) : m_words(allocator.getCapacity() / kWord)
    {
        void* first = allocator.allocate(0);
        m_start = reinterpret_cast<uintptr_t>(first) - kWord;
        allocator.free(first);
    }

    /// Adds a block, or changes its length, and says whether it stays clear of the others.
    [[nodiscard]] bool set(const void* payload, size_t words)
    {
        const std::scoped_lock lock(m_mutex);
        const size_t start = offsetOf(payload);
        m_blocks.erase(start);
        const auto next = m_blocks.lower_bound(start);
        const bool apart =
            (next == m_blocks.end() || start + words <= next->first)
            && (next == m_blocks.begin() || std::prev(next)->first + std::prev(next)->second <= start)
            && start + words <= m_words;
        m_blocks[start] = words;
        return apart;
    }

    void remove(const void* payload)
    {
        const std::scoped_lock lock(m_mutex);
        m_blocks.erase(offsetOf(payload));
    }

    [[nodiscard]] size_t wordsOf(const void* payload) const
    {
        const std::scoped_lock lock(m_mutex);
        return m_blocks.at(offsetOf(payload));
    }

    /// Payload words of the largest free block.
    [[nodiscard]] size_t largestFree() const
    {
        const std::scoped_lock lock(m_mutex);
        size_t largest = 0;
        size_t end = 0;
        for (const auto& [start, words] : m_blocks) {
            if (start > end)
                largest = std::max(largest, start - end - 2);
            end = start + words;
        }
        return m_words > end ? std::max(largest, m_words - end - 2) : largest;
    }

    /// Free words, tags included, as if all free blocks were one.
    [[nodiscard]] size_t freeWords() const
    {
        const std::scoped_lock lock(m_mutex);
        size_t used = 0;
        for (const auto& block : m_blocks)
            used += block.second;
        return m_words - used;
    }

private:
    [[nodiscard]] size_t offsetOf(const void* payload) const
    {
        return (reinterpret_cast<uintptr_t>(payload) - m_start) / kWord - 1;
    }

    mutable std::mutex m_mutex;
    size_t m_words;
    uintptr_t m_start = 0;
    std::map<size_t, size_t> m_blocks; ///< Head tag, and words with both tags.
};

/// A request fits when a free block is longer than its payload and both tags, which leaves a remainder.
bool fitsIn(size_t size, size_t freeWords)
{
    return wordsWithTags(size) < freeWords;
}

struct StreamLosses {
    size_t lost = 0;
    size_t lostWhileABlockFits = 0;
    size_t lostWithoutRoomInAll = 0; ///< Not even all free words together would have held the packet.
};

/// Packets of 200 to 1,400 bytes, each freed in order once a lag has passed. The lag wanders between none
/// and a little less than what the array holds on average, so that it outgrows the array now and then.
StreamLosses playStream(size_t packets, uint32_t seed)
{
    constexpr int kMaxLag = 152;
    DL_BufferAllocator allocator;
    EXPECT_EQ(allocator.init(128 * 1024), kOk);
    ArenaModel model(allocator);
    std::mt19937 random(seed);
    std::deque<void*> held;
    int lag = 0;
    StreamLosses losses;

    for (size_t i = 0; i < packets; ++i) {
        lag = std::clamp(lag + static_cast<int>(random() % 3) - 1, 0, kMaxLag);
        for (; std::cmp_greater(held.size(), lag); held.pop_front()) {
            model.remove(held.front());
            allocator.free(held.front());
        }

        const size_t size = 200 + random() % 1201;
        if (void* packet = allocator.allocate(size)) {
            EXPECT_TRUE(model.set(packet, wordsWithTags(size)));
            held.push_back(packet);
            continue;
        }
        ++losses.lost;
        losses.lostWhileABlockFits += fitsIn(size, model.largestFree());
        losses.lostWithoutRoomInAll += !fitsIn(size, model.freeWords());
    }
    for (void* packet : held)
        allocator.free(packet);
    EXPECT_TRUE(allocator.isEmpty());
    return losses;
}

TEST(BufferAllocator, LosesAPacketOfAStreamOnlyWhenNoFreeBlockHoldsIt)
{
    for (const uint32_t seed : {1U, 2U, 3U}) {
        const StreamLosses losses = playStream(500'000, seed);
        EXPECT_GT(losses.lostWithoutRoomInAll, 0U) << "the lag must outgrow the array at times";
        EXPECT_EQ(losses.lostWhileABlockFits, 0U) << "seed " << seed << ", of " << losses.lost << " lost";
    }
}

/// Allocates, shrinks and frees at random; every block holds a pattern that must survive, and lies apart
/// from every other. Alone, a request that a free block would hold must be served.
void churn(DL_BufferAllocator& allocator, ArenaModel& model, uint32_t seed, bool alone)
{
    struct Block {
        std::span<uint8_t> bytes;
        uint8_t pattern;
    };
    std::vector<Block> blocks;
    std::mt19937 random(seed);

    for (int step = 0; step < 50'000 || !blocks.empty(); ++step) {
        const uint32_t action = step < 50'000 ? random() % 5 : 4;
        if (action < 2 || blocks.empty()) {
            const size_t size = random() % 2048;
            auto* bytes = static_cast<uint8_t*>(allocator.allocate(size));
            if (!bytes) {
                ASSERT_FALSE(alone && fitsIn(size, model.largestFree())) << "refused " << size << " bytes";
                continue;
            }
            ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0U);
            ASSERT_TRUE(model.set(bytes, wordsWithTags(size))) << "overlaps another block";
            blocks.push_back({{bytes, size}, static_cast<uint8_t>(random())});
            std::ranges::fill(blocks.back().bytes, blocks.back().pattern);
            continue;
        }

        Block& block = blocks[random() % blocks.size()];
        ASSERT_EQ(static_cast<size_t>(std::ranges::count(block.bytes, block.pattern)), block.bytes.size());
        if (action == 2) {
            // The block keeps at least what is asked for. Alone, the change in use says how much more.
            const size_t usedBefore = allocator.getUsedBytes();
            const size_t words = model.wordsOf(block.bytes.data());
            block.bytes = block.bytes.first(random() % (block.bytes.size() + 1));
            ASSERT_TRUE(model.set(block.bytes.data(), wordsWithTags(block.bytes.size())));
            ASSERT_EQ(allocator.reallocate(block.bytes.data(), block.bytes.size()), block.bytes.data());
            if (alone) {
                const size_t given = (usedBefore - allocator.getUsedBytes()) / kWord;
                ASSERT_TRUE(model.set(block.bytes.data(), words - given));
            }
        } else {
            model.remove(block.bytes.data());
            allocator.free(block.bytes.data());
            block = blocks.back();
            blocks.pop_back();
        }
    }
}

TEST(BufferAllocator, KeepsBlocksApartUnderRandomUse)
{
    for (const bool alone : {true, false}) {
        const LogCapture log;
        DL_BufferAllocator allocator;
        ASSERT_EQ(allocator.init(128 * 1024), kOk);
        ArenaModel model(allocator);
        std::thread other;
        if (!alone)
            other = std::thread(churn, std::ref(allocator), std::ref(model), 1, false);
        churn(allocator, model, 2, alone);
        if (other.joinable())
            other.join();

        EXPECT_TRUE(allocator.isEmpty());
        EXPECT_EQ(allocator.getUsedBytes(), 0U);
        EXPECT_EQ(allocator.fini(), kOk);
        EXPECT_EQ(log.text(), "");
    }
}

TEST(BufferAllocator, CountsWordsAndLeavesARemainder)
{
    DL_BufferAllocator allocator;
    ASSERT_EQ(allocator.init(0), kOk);
    EXPECT_EQ(allocator.getCapacity(), 32U);
    EXPECT_EQ(allocator.allocate(16), nullptr) << "it would fit exactly";
    EXPECT_EQ(allocator.allocate(SIZE_MAX), nullptr);
    EXPECT_EQ(allocator.resize((64 << 20) + 1), kOutOfMemory);

    ASSERT_EQ(allocator.resize(1024), kOk);
    void* block = allocator.allocate(121);
    EXPECT_EQ(allocator.getUsedBytes(), 136U);
    EXPECT_EQ(allocator.reallocate(block, 129), nullptr);
    EXPECT_EQ(allocator.reallocate(block, 65), block);
    EXPECT_EQ(allocator.getUsedBytes(), 136U) << "14 words are too few to split off";
    EXPECT_EQ(allocator.reallocate(block, 64), block);
    EXPECT_EQ(allocator.getUsedBytes(), 72U);

    EXPECT_EQ(allocator.resize(2048), kInternalError);
    EXPECT_EQ(allocator.fini(), kInternalError);
    EXPECT_EQ(allocator.getCapacity(), 1024U);
}

TEST(BufferAllocator, ABadPointerChangesNothing)
{
    DL_BufferAllocator allocator;
    ASSERT_EQ(allocator.init(1024), kOk);
    void* blocks[] = {allocator.allocate(8), allocator.allocate(8), allocator.allocate(8)};
    allocator.free(blocks[0]);
    allocator.free(blocks[1]);

    const LogCapture log;
    allocator.free(nullptr);
    EXPECT_EQ(log.text(), "");
    allocator.free(blocks[1]);
    EXPECT_EQ(allocator.reallocate(blocks[0], 0), nullptr);
    EXPECT_EQ(log.count("(m_buffer[currentBlock] & 0x80000000) != 0"), 2U);
    allocator.free(&allocator);
    EXPECT_TRUE(log.contains("currentBlock < m_size"));

    allocator.free(blocks[2]);
    EXPECT_TRUE(allocator.isEmpty());
}

TEST(BufferAllocator, WorksAsARingWhenTheListenerDropsTheOldestPacket)
{
    DL_BufferAllocator allocator;
    struct Backlog : DL_AllocatorListener {
        bool onOutOfMemory() override
        {
            if (packets.empty())
                return false;
            packets.pop_front();
            return true;
        }
        std::deque<DL_PacketPtr> packets;
    } backlog;
    ASSERT_EQ(allocator.init(16 * 1024), kOk);
    allocator.setListener(&backlog);

    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> bytes(1000, static_cast<uint8_t>(i));
        auto packet = DL_Packet::create(allocator, bytes);
        ASSERT_TRUE(packet && std::ranges::equal(packet->payload(), bytes));
        backlog.packets.push_back(std::move(packet));
    }
    EXPECT_EQ(DL_Packet::create(allocator, std::vector<uint8_t>(16 * 1024)), nullptr);
    EXPECT_TRUE(allocator.isEmpty());
}

// A stream's first packets may come before it is attached, which sizes its memory.
TEST(ChannelMemory, GrowsWhileItHoldsBlocksAndTakesEachBackWhereItCameFrom)
{
    struct : DL_AllocatorListener {
        bool onOutOfMemory() override { return false; }
    } listener;
    DL_ChannelMemory::Handle memory = DL_ChannelMemory::create(listener);
    ASSERT_EQ(memory->array().init(1024), kOk);
    auto* early = static_cast<uint8_t*>(memory->allocate(900));
    ASSERT_NE(early, nullptr);
    std::fill_n(early, 900, uint8_t{0xA5});

    ASSERT_EQ(memory->grow(64 * 1024), kOk);
    EXPECT_GE(memory->array().getCapacity(), 64u * 1024);
    EXPECT_TRUE(memory->array().isEmpty()) << "a new array";
    void* late = memory->allocate(32 * 1024);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(std::all_of(early, early + 900, [](uint8_t byte) { return byte == 0xA5; }));

    memory->free(early);
    memory->free(late);
    EXPECT_TRUE(memory->array().isEmpty());
    ASSERT_EQ(memory->grow(128 * 1024), kOk); // in place, now that it is empty
    EXPECT_GE(memory->array().getCapacity(), 128u * 1024);
}

TEST(Packet, AChainGoesBackWithItsLastReference)
{
    DL_BufferAllocator allocator;
    ASSERT_EQ(allocator.init(4096), kOk);
    DL_Packet embedded{.RefCount = 1};
    DL_PacketPtr chain = DL_Packet::create(allocator, std::vector<uint8_t>(10));
    DL_Packet* shared = chain->Next = DL_Packet::create(allocator).release();
    shared->Next = &embedded;
    shared->addRef();

    chain.reset();
    EXPECT_EQ(embedded.RefCount, 0);
    EXPECT_EQ(allocator.getUsedBytes(), sizeof(DL_Packet) + 8);
    EXPECT_EQ(shared->release(), 0);
    EXPECT_TRUE(allocator.isEmpty());
}

TEST(Packet, ChainLengthLeavesOutPaddingButNeverGoesBelowZero)
{
    DL_Packet last{.PayloadLength = 3, .PaddingBits = 4};
    DL_Packet first{.Next = &last, .PayloadLength = 2, .PaddingBits = 4};
    EXPECT_EQ(DL_Packet::chainLength(nullptr), 0U);
    EXPECT_EQ(DL_Packet::chainLength(&last), 3U);
    EXPECT_EQ(DL_Packet::chainLength(&first), 4U);

    first.PayloadLength = last.PayloadLength = 0;
    first.PaddingBits = last.PaddingBits = 7;
    EXPECT_EQ(DL_Packet::chainLength(&first), 0U);
}

} // namespace
