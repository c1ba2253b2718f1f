// The bounded packet allocator against the C heap, on the pattern of a stream: packets of 200 to 1,400 bytes
// freed in order once a wandering lag has passed, which fills the array now and then, and a stream that
// keeps it full.

#include "bench/support/Ratio.h"
#include "player/dmif/DL_Allocator.h"
#include "player/dmif/DL_BufferAllocator.h"

#include <algorithm>
#include <deque>
#include <random>
#include <tuple>

namespace {

constexpr size_t kPackets = 100'000;

void playStream(DL_Allocator& allocator, int maxLag)
{
    std::mt19937 random(1);
    std::deque<void*> held;
    int lag = 0;
    for (size_t i = 0; i < kPackets; ++i) {
        lag = std::clamp(lag + static_cast<int>(random() % 3) - 1, 0, maxLag);
        for (; std::cmp_greater(held.size(), lag); held.pop_front())
            allocator.free(held.front());
        if (void* packet = allocator.allocate(200 + random() % 1201))
            held.push_back(packet);
    }
    for (void* packet : held)
        allocator.free(packet);
}

/// Holds every packet until the full array asks for room, as a network channel does.
void playFullRing(DL_BufferAllocator& allocator)
{
    struct Oldest final : DL_AllocatorListener {
        explicit Oldest(DL_BufferAllocator& allocator) : allocator(allocator) {}
        bool onOutOfMemory() override
        {
            if (held.empty())
                return false;
            allocator.free(held.front());
            held.pop_front();
            return true;
        }
        DL_BufferAllocator& allocator;
        std::deque<void*> held;
    } oldest(allocator);
    allocator.setListener(&oldest);
    std::mt19937 random(1);
    for (size_t i = 0; i < kPackets; ++i) {
        if (void* packet = allocator.allocate(200 + random() % 1201))
            oldest.held.push_back(packet);
    }
    allocator.setListener(nullptr);
    for (void* packet : oldest.held)
        allocator.free(packet);
}

} // namespace

void runBenchmarks()
{
    for (const int maxLag : {100, 160, 400}) {
        DL_BufferAllocator ours;
        if (ours.init(128 * 1024) != kOk)
            return;
        DL_MallocAllocator theirs;
        reportRatio("packet allocation, lag up to " + std::to_string(maxLag) + " of 160 that fit / malloc",
                    measurePair([&] { playStream(ours, maxLag); }, [&] { playStream(theirs, maxLag); }), 1.5);
        std::ignore = ours.fini();
    }

    DL_BufferAllocator ours;
    if (ours.init(128 * 1024) != kOk)
        return;
    DL_MallocAllocator theirs;
    // A full array looks for a hole that holds the packet before it drops one.
    reportRatio("packet allocation, full, dropping the oldest / malloc, lag 160",
                measurePair([&] { playFullRing(ours); }, [&] { playStream(theirs, 160); }), 3.0);
    std::ignore = ours.fini();
}
