#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One entry of an `SG_StringTable`, whatever its value type.
struct SG_TableEntry {
    const std::string* key;
    const void* value;
    uint64_t serial;
};

/// Puts entries in listing order: by the byte sum of the key modulo 79, then newest first.
void SG_sortTableEntries(std::span<SG_TableEntry> entries);

/// Writes entries, which are in listing order, to standard output.
void SG_dumpTableEntries(std::span<const SG_TableEntry> entries, size_t elementCount, bool showEmptyBuckets);

/// Maps case-sensitive names to pointers or handles. It owns its keys. A key may be entered more
/// than once: the newest entry hides the others until it is removed.
///
/// The entries lie in one array in the order of their coming, chained by index. A scene's names are
/// mostly entered, used and dropped in that order, which a node-based map would scatter over the heap.
template <typename T>
class SG_StringTable {
public:
    [[nodiscard]] size_t size() const { return m_cells.size() - m_removedCount; }

    /// Replaces the key's newest value, or enters the key.
    void put(std::string_view key, T value)
    {
        if (const Index index = find(key); index != kNone)
            m_cells[index].value = std::move(value);
        else
            add(key, std::move(value));
    }

    /// Enters the key in front of any older entry.
    void add(std::string_view key, T value)
    {
        Cell cell{std::string(key), std::move(value), hashOf(key)};
        if (2 * m_cells.size() >= m_heads.size())
            rebuild();
        m_cells.push_back(std::move(cell));
        link(m_cells.size() - 1);
    }

    /// The key's newest value, or an empty one.
    [[nodiscard]] T get(std::string_view key) const
    {
        const Index index = find(key);
        return index != kNone ? m_cells[index].value : T{};
    }

    /// Takes out the key's newest entry and returns its value, or an empty one.
    T remove(std::string_view key)
    {
        return removeIf(key, [](const T&) { return true; });
    }

    /// `remove` for the key's newest entry whose value matches.
    template <typename Predicate>
    T removeIf(std::string_view key, Predicate matches)
    {
        if (m_cells.empty())
            return T{};
        for (Index* index = &m_heads[bucketOf(hashOf(key))]; *index != kNone; index = &m_cells[*index].next) {
            if (Cell& cell = m_cells[*index]; cell.key == key && matches(cell.value)) {
                *index = std::exchange(cell.next, kRemoved);
                ++m_removedCount;
                return std::exchange(cell.value, T{});
            }
        }
        return T{};
    }

    /// The key of every entry, in an order that depends only on the keys and their history.
    [[nodiscard]] std::vector<std::string> keys() const
    {
        std::vector<std::string> keys;
        for (const SG_TableEntry& entry : listEntries())
            keys.push_back(*entry.key);
        return keys;
    }

    void clear() { *this = {}; }

    /// Gives back the room that the entries have grown into, once they are at least twice as many as
    /// `sizeBefore`: a table that grows by a few at a time is not copied each time.
    void compactAfterGrowingFrom(size_t sizeBefore)
    {
        if (size() >= 2 * sizeBefore && m_cells.capacity() - m_cells.size() > m_cells.size() / 8)
            m_cells.shrink_to_fit();
    }

    /// Lists the table on standard output.
    void dump(bool showEmptyBuckets) const { SG_dumpTableEntries(listEntries(), size(), showEmptyBuckets); }

private:
    using Index = uint32_t;

    static constexpr Index kNone = UINT32_MAX;
    static constexpr Index kRemoved = kNone - 1;

    struct Cell {
        std::string key;
        T value;
        uint32_t hash;
        Index next = kNone;
    };

    static uint32_t hashOf(std::string_view key)
    {
        return static_cast<uint32_t>(std::hash<std::string_view>()(key));
    }

    [[nodiscard]] size_t bucketOf(uint32_t hash) const { return hash & (m_heads.size() - 1); }

    [[nodiscard]] Index find(std::string_view key) const
    {
        Index index = m_cells.empty() ? kNone : m_heads[bucketOf(hashOf(key))];
        while (index != kNone && m_cells[index].key != key)
            index = m_cells[index].next;
        return index;
    }

    void link(size_t index)
    {
        Cell& cell = m_cells[index];
        cell.next = std::exchange(m_heads[bucketOf(cell.hash)], static_cast<Index>(index));
    }

    /// Drops the removed cells and makes room for at least half as many again as remain.
    void rebuild()
    {
        std::vector<Index> heads(std::bit_ceil(3 * size() + 8), kNone);
        m_heads.swap(heads);
        std::erase_if(m_cells, [](const Cell& cell) { return cell.next == kRemoved; });
        m_removedCount = 0;
        for (size_t index = 0; index < m_cells.size(); ++index)
            link(index);
    }

    static const void* addressOf(const T& value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value;
        else
            return value.get();
    }

    [[nodiscard]] std::vector<SG_TableEntry> listEntries() const
    {
        std::vector<SG_TableEntry> entries;
        for (const Cell& cell : m_cells)
            if (cell.next != kRemoved)
                entries.push_back({&cell.key, addressOf(cell.value), entries.size()});
        SG_sortTableEntries(entries);
        return entries;
    }

    std::vector<Cell> m_cells;
    std::vector<Index> m_heads; // Of the chains, newest first; a power of two of them.
    size_t m_removedCount = 0;
};
