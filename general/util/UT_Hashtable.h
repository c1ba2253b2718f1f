#pragma once

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A table of a few dozen named values. Its order is visible: by the sum of the key's bytes modulo the
/// bucket count, and newest first within a bucket. A value keeps its address until it is removed.
template <typename Value>
class UT_Hashtable {
public:
    static constexpr size_t kDefaultBucketCount = 79;

    explicit UT_Hashtable(size_t bucketCount = kDefaultBucketCount)
        : m_buckets(std::max<size_t>(bucketCount, 1))
    {}

    /// Replaces the value of the key, or adds it.
    Value& put(std::string_view key, Value value)
    {
        if (Value* present = get(key))
            return *present = std::move(value);
        return add(key, std::move(value));
    }

    /// Adds an entry, which hides any older one of the same key.
    Value& add(std::string_view key, Value value)
    {
        Chain& chain = chainOf(key);
        chain.push_front({std::string(key), std::move(value)});
        ++m_count;
        return chain.front().value;
    }

    [[nodiscard]] Value* get(std::string_view key)
    {
        Chain& chain = chainOf(key);
        const auto entry = std::ranges::find(chain, key, &Entry::key);
        return entry == chain.end() ? nullptr : &entry->value;
    }

    /// Removes the newest entry of the key and hands out its value.
    std::optional<Value> remove(std::string_view key)
    {
        Chain& chain = chainOf(key);
        const auto entry = std::ranges::find(chain, key, &Entry::key);
        if (entry == chain.end())
            return std::nullopt;
        Value value = std::move(entry->value);
        chain.erase(entry);
        --m_count;
        return value;
    }

    [[nodiscard]] size_t size() const { return m_count; }

    /// The keys in the table's order; they stay the table's.
    [[nodiscard]] std::vector<std::string_view> getKeys() const
    {
        std::vector<std::string_view> keys;
        for (const Chain& chain : m_buckets) {
            for (const Entry& entry : chain)
                keys.emplace_back(entry.key);
        }
        return keys;
    }

    /// Logs the chains and how evenly the table is filled.
    void dump(bool withEmptyBuckets) const
    {
        size_t used = 0;
        for (size_t i = 0; i < m_buckets.size(); ++i) {
            const Chain& chain = m_buckets[i];
            used += chain.empty() ? 0 : 1;
            if (chain.empty() && !withEmptyBuckets)
                continue;
            OS_LOG_WARNING("ht", "|%zu| = [", i);
            for (const Entry& entry : chain)
                OS_LOG_WARNING("ht", "%s:%p/", entry.key.c_str(), addressOf(entry.value));
            OS_LOG_WARNING("ht", "](%zu)\n", chain.size());
        }
        OS_LOG_WARNING("ht", "Hashtable: %zu element%s (%zu%% free)\n", m_count, m_count > 1 ? "s" : "",
                       100 - used * 100 / m_buckets.size());
    }

private:
    struct Entry {
        std::string key;
        Value value;
    };
    using Chain = std::list<Entry>;

    /// What the listing shows of a value: a pointer itself, or else where the value lies.
    static const void* addressOf(const Value& value)
    {
        if constexpr (std::is_convertible_v<Value, const void*>)
            return value;
        else
            return &value;
    }

    Chain& chainOf(std::string_view key)
    {
        size_t sum = 0;
        for (const char c : key)
            sum += static_cast<unsigned char>(c);
        return m_buckets[sum % m_buckets.size()];
    }

    std::vector<Chain> m_buckets;
    size_t m_count = 0;
};
