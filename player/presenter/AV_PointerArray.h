#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/// A list of borrowed pointers in which no index is an error: what lies outside the list reads as null.
template <typename T>
class AV_PointerArray {
public:
    static constexpr int kNotFound = -1;

    AV_PointerArray() = default;
    explicit AV_PointerArray(size_t capacity) { m_items.reserve(capacity); }

    [[nodiscard]] int size() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

    [[nodiscard]] T* get(int index) const { return index >= 0 && index < size() ? begin()[index] : nullptr; }
    [[nodiscard]] T* last() const { return get(size() - 1); }

    /// Null is never found.
    [[nodiscard]] int indexOf(const T* item) const { return indexOfFrom(item, kNotFound); }
    [[nodiscard]] bool contains(const T* item) const { return indexOf(item) != kNotFound; }

    /// Searches the entries after `from`.
    [[nodiscard]] int indexOfFrom(const T* item, int from) const
    {
        if (!item || from >= size())
            return kNotFound;
        const auto found = std::find(begin() + std::max(from + 1, 0), end(), item);
        return found == end() ? kNotFound : static_cast<int>(found - begin());
    }

    /// Returns the new entry's index.
    int append(T* item)
    {
        m_items.push_back(item);
        return size() - 1;
    }

    void insertAt(int index, T* item) { m_items.insert(begin() + std::clamp(index, 0, size()), item); }

    /// An index past the end first pads the list with nulls.
    void set(int index, T* item)
    {
        if (index < 0)
            return;
        const auto position = static_cast<size_t>(index);
        m_items.resize(std::max(m_items.size(), position + 1));
        m_items[position] = item;
    }

    /// These return what they took out.
    T* removeAt(int index)
    {
        T* item = get(index);
        if (index >= 0 && index < size())
            m_items.erase(begin() + index);
        return item;
    }
    T* remove(const T* item) { return removeAt(indexOf(item)); }
    T* pop() { return removeAt(size() - 1); }

    void clear() { m_items.clear(); }

private:
    std::vector<T*> m_items;
};
