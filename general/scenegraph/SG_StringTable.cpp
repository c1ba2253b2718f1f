/*
 * Orders and prints the entries of a string table independently of its value type. Dumping walks
 * the buckets in ascending order and consumes one run of entries for each, so the entries must
 * have been sorted here first.
 */
#include "general/scenegraph/SG_StringTable.h"

#include "general/os/OS_File.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Buckets only order the listings. Looking up uses a hash that copes with names such as ID_123.
constexpr int kBucketCount = 79;

// Bytes count as signed, so the sum can be negative and needs `abs`. For "AB" it is 65+66=131,
// giving bucket 52.
int bucketOf(const SG_TableEntry& entry)
{
    int64_t sum = 0;
    for (const char byte : *entry.key)
        sum += static_cast<int8_t>(byte);
    return static_cast<int>(std::abs(sum) % kBucketCount);
}

} // namespace

void SG_sortTableEntries(std::span<SG_TableEntry> entries)
{
    // Sorting descends, so the negated bucket makes buckets ascend while serials run from newest
    // to oldest.
    std::ranges::sort(entries, std::greater(),
                      [](const SG_TableEntry& entry) { return std::pair(-bucketOf(entry), entry.serial); });
}

void SG_dumpTableEntries(std::span<const SG_TableEntry> entries, size_t elementCount, bool showEmptyBuckets)
{
    int usedBuckets = 0;
    auto entry = entries.begin();
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        const auto end =
            std::find_if(entry, entries.end(), [&](const auto& other) { return bucketOf(other) != bucket; });
        const auto count = static_cast<int>(end - entry);
        if (count > 0)
            ++usedBuckets;
        else if (!showEmptyBuckets)
            continue;
        OS_print(stdout, "|%d| = [", bucket);
        for (; entry != end; ++entry)
            OS_print(stdout, "%p:%p/", static_cast<const void*>(entry->key->data()), entry->value);
        OS_print(stdout, "](%d)\n", count);
    }
    if (entries.size() != elementCount)
        OS_print(stderr, "Hashtable: WARNING inconsistant number of elements %zu (should be %zu)\n",
                 elementCount, entries.size());
    // Integer division rounds the used share down: 3 used buckets give 300/79=3, thus 97% free.
    OS_print(stdout, "Hashtable: %zu element%s (%d%% free)\n", entries.size(), entries.size() > 1 ? "s" : "",
             100 - usedBuckets * 100 / kBucketCount);
}
