#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// The ordered children of an atom or descriptor, which the list owns. An array holds the links, so any item
/// is one step away, and an item keeps its address while others are added.
template <class Item>
class MP4LinkedList {
public:
    template <class Kind>
    Kind& append(std::unique_ptr<Kind> item)
    {
        Kind& added = *item;
        m_items.push_back(std::move(item));
        return added;
    }

    void clear() { m_items.clear(); }

    [[nodiscard]] uint32_t count() const { return static_cast<uint32_t>(m_items.size()); }

    /// The item at a 0-based index, or null. A 1-based index of 0, less one, is out of range as it should be.
    [[nodiscard]] Item* get(uint32_t index) const
    {
        return index < m_items.size() ? m_items[index].get() : nullptr;
    }

    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<Item>> m_items;
};
