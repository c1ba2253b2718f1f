#pragma once

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

/// An ordered list with search and removal by value, and with room that can be reserved ahead of a
/// sequence of steps that must not fail halfway.
template <typename T>
class UT_Vector {
public:
    void append(T value) { insertAt(size(), std::move(value)); }

    void insertAt(size_t index, T value)
    {
        if (!OS_ASSERT_TEXT(index <= size(), "index <= m_size"))
            return;
        grow(1);
        m_data.insert(m_data.begin() + static_cast<ptrdiff_t>(index), std::move(value));
    }

    /// Reserves room for that many calls of appendPreflighted, which then allocate nothing.
    void preflight(size_t count)
    {
        grow(count);
        m_preflighted += count;
    }

    void appendPreflighted(T value)
    {
        if (OS_ASSERT(m_preflighted > 0))
            --m_preflighted;
        m_data.push_back(std::move(value));
    }

    /// Removes the first equal entry.
    bool remove(const T& value)
    {
        const ptrdiff_t index = indexOf(value);
        return index >= 0 && removeAt(static_cast<size_t>(index)).has_value();
    }

    std::optional<T> removeAt(size_t index)
    {
        if (!OS_ASSERT_TEXT(index < size(), "index < m_size"))
            return std::nullopt;
        T value = std::move(m_data[index]);
        m_data.erase(m_data.begin() + static_cast<ptrdiff_t>(index));
        return value;
    }

    /// The index of the first equal entry, or -1.
    [[nodiscard]] ptrdiff_t indexOf(const T& value) const
    {
        const auto found = std::find(begin(), end(), value);
        return found == end() ? -1 : found - begin();
    }

    [[nodiscard]] bool contains(const T& value) const { return indexOf(value) >= 0; }
    [[nodiscard]] T& getAt(size_t index) { return m_data[index]; }
    [[nodiscard]] const T& getAt(size_t index) const { return m_data[index]; }
    [[nodiscard]] size_t size() const { return m_data.size(); }
    [[nodiscard]] bool empty() const { return m_data.empty(); }
    void clear() { m_data.clear(); }

    [[nodiscard]] auto begin() { return m_data.begin(); }
    [[nodiscard]] auto end() { return m_data.end(); }
    [[nodiscard]] auto begin() const { return m_data.begin(); }
    [[nodiscard]] auto end() const { return m_data.end(); }

private:
    void grow(size_t count)
    {
        const size_t needed = size() + m_preflighted + count;
        if (needed > m_data.capacity())
            m_data.reserve(std::max(needed, m_data.capacity() * 3 / 2 + 1));
    }

    std::vector<T> m_data;
    size_t m_preflighted = 0;
};
