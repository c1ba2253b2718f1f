#pragma once

#include "general/util/UT_Vector.h"

/// A few pairs in the order in which they were added. Of several equal keys the first is found.
template <typename Key, typename Value>
class UT_KeyValueMap {
public:
    struct Entry {
        Key key;
        Value value;
    };

    void add(Key key, Value value) { m_entries.append({std::move(key), std::move(value)}); }

    /// Removes the first entry of the key and hands out its value.
    std::optional<Value> remove(const Key& key)
    {
        const size_t index = indexOf(key);
        if (index == size())
            return std::nullopt;
        return std::move(m_entries.removeAt(index)->value);
    }

    [[nodiscard]] const Value* find(const Key& key) const { return getValueAt(indexOf(key)); }
    [[nodiscard]] const Entry& getAt(size_t index) const { return m_entries.getAt(index); }
    [[nodiscard]] const Value* getValueAt(size_t index) const
    {
        return index < size() ? &getAt(index).value : nullptr;
    }

    [[nodiscard]] size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    [[nodiscard]] auto begin() const { return m_entries.begin(); }
    [[nodiscard]] auto end() const { return m_entries.end(); }

private:
    [[nodiscard]] size_t indexOf(const Key& key) const
    {
        return static_cast<size_t>(std::ranges::find(m_entries, key, &Entry::key) - begin());
    }

    UT_Vector<Entry> m_entries;
};
