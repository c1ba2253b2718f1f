#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
template <typename T>
class SG_StringTable {
public:
    [[nodiscard]] size_t size() const { return m_size; }

    /// Replaces the key's newest value, or enters the key.
    void put(std::string_view key, T value)
    {
        if (const auto slot = m_slots.find(key); slot != m_slots.end())
            slot->second.newest.value = std::move(value);
        else
            add(key, std::move(value));
    }

    /// Enters the key in front of any older entry.
    void add(std::string_view key, T value)
    {
        const auto [slot, isNew] = m_slots.try_emplace(std::string(key));
        if (!isNew)
            slot->second.hidden.push_back(std::move(slot->second.newest));
        slot->second.newest = {std::move(value), m_nextSerial++};
        ++m_size;
    }

    /// The key's newest value, or an empty one.
    [[nodiscard]] T get(std::string_view key) const
    {
        const auto slot = m_slots.find(key);
        return slot != m_slots.end() ? slot->second.newest.value : T{};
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
        const auto slot = m_slots.find(key);
        if (slot == m_slots.end())
            return T{};
        Cell& newest = slot->second.newest;
        std::vector<Cell>& hidden = slot->second.hidden;

        T value{};
        if (matches(newest.value)) {
            value = std::move(newest.value);
            if (hidden.empty()) {
                m_slots.erase(slot);
            } else {
                newest = std::move(hidden.back());
                hidden.pop_back();
            }
        } else {
            const auto cell = std::ranges::find_if(hidden.rbegin(), hidden.rend(), matches, &Cell::value);
            if (cell == hidden.rend())
                return T{};
            value = std::move(cell->value);
            hidden.erase(std::next(cell).base());
        }
        --m_size;
        return value;
    }

    /// The key of every entry, in an order that depends only on the keys and their history.
    [[nodiscard]] std::vector<std::string> keys() const
    {
        std::vector<std::string> keys;
        for (const SG_TableEntry& entry : listEntries())
            keys.push_back(*entry.key);
        return keys;
    }

    void clear()
    {
        m_slots.clear();
        m_size = 0;
    }

    /// Lists the table on standard output.
    void dump(bool showEmptyBuckets) const { SG_dumpTableEntries(listEntries(), m_size, showEmptyBuckets); }

private:
    struct Cell {
        T value{};
        uint64_t serial = 0;
    };

    struct Slot {
        Cell newest;
        std::vector<Cell> hidden;
    };

    struct Hash : std::hash<std::string_view> {
        using is_transparent = void;
    };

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
        for (const auto& [key, slot] : m_slots) {
            entries.push_back({&key, addressOf(slot.newest.value), slot.newest.serial});
            for (const Cell& cell : slot.hidden)
                entries.push_back({&key, addressOf(cell.value), cell.serial});
        }
        SG_sortTableEntries(entries);
        return entries;
    }

    std::unordered_map<std::string, Slot, Hash, std::equal_to<>> m_slots;
    size_t m_size = 0;
    uint64_t m_nextSerial = 0;
};
