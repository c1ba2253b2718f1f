#include "general/scenegraph/SG_Reservation.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Node.h"
#include "general/util/UT_Text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

namespace {

constexpr size_t kAllowance = size_t{256} << 20;

std::atomic<size_t> g_reserved{0};

constexpr double kNodeMemoryMegabytes = 256;
constexpr double kBytesPerMegabyte = 1 << 20;
/// A field of a kind that holds nodes, and the heap's own share of it.
constexpr size_t kFieldCost = 128;
/// The node's slot in its parent's list and in the heap, and the object that presents it, as measured on
/// scenes of many Group nodes.
constexpr size_t kNodeOverhead = 512;

/// Making and freeing a node adds to a count of this thread's, which goes into the shared one once it
/// reaches this either way, and when the thread ends: a locked add for every node waits for the stores
/// to the node's memory before it.
constexpr int64_t kChargeBatch = int64_t{64} << 10;

std::atomic<int64_t> g_nodeBytes{0};
std::atomic<bool> g_nodeLimitReported{false};

struct PendingCharge {
    PendingCharge() = default;
    PendingCharge(const PendingCharge&) = delete;
    PendingCharge& operator=(const PendingCharge&) = delete;
    ~PendingCharge() { flush(); }

    void add(int64_t delta)
    {
        bytes += delta;
        if (bytes >= kChargeBatch || bytes <= -kChargeBatch)
            flush();
    }

    void flush() { g_nodeBytes.fetch_add(std::exchange(bytes, 0), std::memory_order_relaxed); }

    int64_t bytes = 0;
};

thread_local PendingCharge g_pendingCharge;

/// The setting, read again only after the configuration changes.
size_t nodeMemoryLimit()
{
    thread_local uint64_t readAt = ~uint64_t{0};
    thread_local size_t limit = 0;
    if (const uint64_t changes = OS_getConfigChanges(); changes != readAt) {
        limit = static_cast<size_t>(OS_getConfigDouble("scene.maxMemory", kNodeMemoryMegabytes)
                                    * kBytesPerMegabyte);
        readAt = changes;
    }
    return limit;
}

} // namespace

SG_Reservation::~SG_Reservation()
{
    g_reserved -= m_size;
}

bool SG_Reservation::hasRoomFor(size_t size)
{
    return g_reserved + size <= kAllowance;
}

bool SG_Reservation::growTo(size_t size)
{
    if (size <= m_size)
        return true;
    const size_t more = size - m_size;
    if (g_reserved.fetch_add(more) + more > kAllowance) {
        g_reserved -= more;
        return false;
    }
    m_size = size;
    return true;
}

size_t SG_NodeMemory::estimate(size_t fieldCount)
{
    return sizeof(SG_Node) + kNodeOverhead + sizeof(std::unique_ptr<SG_Field>) + fieldCount * kFieldCost;
}

void SG_NodeMemory::charge(size_t bytes)
{
    g_pendingCharge.add(static_cast<int64_t>(bytes));
}

void SG_NodeMemory::discharge(size_t bytes)
{
    g_pendingCharge.add(-static_cast<int64_t>(bytes));
}

namespace {

/// Whole megabytes as a whole number, a fraction of one to three figures, as a setting is written.
std::string megabytesText(double megabytes)
{
    return megabytes == std::floor(megabytes) ? UT_format("%.0f", megabytes) : UT_format("%.3g", megabytes);
}

/// How often `hasRoomFor` has refused on this thread.
thread_local uint64_t g_refusals = 0;

size_t usedNodeMemory()
{
    const int64_t counted = g_nodeBytes.load(std::memory_order_relaxed) + g_pendingCharge.bytes;
    return counted > 0 ? static_cast<size_t>(counted) : 0;
}

bool fits(size_t used, size_t more)
{
    const size_t limit = nodeMemoryLimit();
    return used < limit && more <= limit - used;
}

bool isWithinLimit(size_t used, size_t more)
{
    if (fits(used, more)) {
        if (g_nodeLimitReported.load(std::memory_order_relaxed))
            g_nodeLimitReported = false;
        return true;
    }
    // The line names the bound that was set, not what was counted past it (the text of a scene is counted
    // whole as it is read), since the host tells its user to give them more than the figure it names.
    if (!g_nodeLimitReported.exchange(true))
        OS_LOG_ERROR("Node", "The nodes take %s MB, as much as scene.maxMemory allows: no more are made",
                     megabytesText(static_cast<double>(nodeMemoryLimit()) / kBytesPerMegabyte).c_str());
    return false;
}

} // namespace

bool SG_NodeMemory::hasRoom()
{
    return isWithinLimit(usedNodeMemory(), 0);
}

bool SG_NodeMemory::wouldFit(size_t bytes)
{
    return fits(usedNodeMemory(), bytes);
}

size_t SG_NodeMemory::getRoom()
{
    const size_t used = usedNodeMemory();
    const size_t limit = nodeMemoryLimit();
    return used < limit ? limit - used : 0;
}

void SG_NodeMemory::refuse()
{
    std::ignore = hasRoomFor(getRoom() + 1);
}

bool SG_NodeMemory::hasRoomFor(size_t bytes)
{
    if (isWithinLimit(usedNodeMemory(), bytes))
        return true;
    ++g_refusals;
    return false;
}

uint64_t SG_NodeMemory::countRefusals()
{
    return g_refusals;
}

size_t SG_estimateValueSize(const SG_Field* field)
{
    if (const auto* text = SG_fieldCast<SG_SFString>(field))
        return text->getLength();
    if (const auto* image = SG_fieldCast<SG_SFImage>(field))
        return image->getValue().pixels.size();
    if (const auto* texts = SG_fieldCast<SG_MFString>(field)) {
        size_t bytes = 0;
        for (const auto& entry : texts->getValues())
            bytes += sizeof(entry) + (entry ? entry->size() : 0);
        return bytes;
    }
    if (const auto* list = SG_fieldCast<SG_MField>(field))
        return sizeof(double) * static_cast<size_t>(list->getCount())
               * static_cast<size_t>(list->getScalarsPerElement());
    return 0;
}
