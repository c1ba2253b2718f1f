#include "player/dmif/DL_BufferAllocator.h"
#include "player/dmif/DL_Packet.h"
#include "player/dmif/streaming/DL_ChannelMemory.h"
#include "tests/support/Environment.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

/// Allocates, shrinks and frees at random; every block holds a pattern that must survive.
void churn(DL_BufferAllocator& allocator, uint32_t seed)
{
    struct Block {
        std::span<uint8_t> bytes;
        uint8_t pattern;
    };
    std::vector<Block> blocks;
    std::mt19937 random(seed);
    size_t served = 0;

    for (int step = 0; step < 50'000 || !blocks.empty(); ++step) {
        const uint32_t action = step < 50'000 ? random() % 5 : 4;
        if (action < 2 || blocks.empty()) {
            const size_t size = random() % 2048;
            auto* bytes = static_cast<uint8_t*>(allocator.allocate(size));
            if (!bytes)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0U);
            blocks.push_back({{bytes, size}, static_cast<uint8_t>(random())});
            std::ranges::fill(blocks.back().bytes, blocks.back().pattern);
            ++served;
            continue;
        }

        Block& block = blocks[random() % blocks.size()];
        ASSERT_EQ(static_cast<size_t>(std::ranges::count(block.bytes, block.pattern)), block.bytes.size());
        if (action == 2) {
            block.bytes = block.bytes.first(random() % (block.bytes.size() + 1));
            ASSERT_EQ(allocator.reallocate(block.bytes.data(), block.bytes.size()), block.bytes.data());
        } else {
            allocator.free(block.bytes.data());
            block = blocks.back();
            blocks.pop_back();
        }
    }
    EXPECT_GT(served, 5'000U);
}

TEST(BufferAllocator, KeepsBlocksApartUnderRandomUseFromTwoThreads)
{
    const LogCapture log;
    DL_BufferAllocator allocator;
    ASSERT_EQ(allocator.init(128 * 1024), kOk);
    std::thread other(churn, std::ref(allocator), 1);
    churn(allocator, 2);
    other.join();

    EXPECT_TRUE(allocator.isEmpty());
    EXPECT_EQ(allocator.getUsedBytes(), 0U);
    EXPECT_EQ(allocator.fini(), kOk);
    EXPECT_EQ(log.text(), "");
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
