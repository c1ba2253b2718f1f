#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

/// A list of views into texts that outlive it.
class StringPairList {
public:
    explicit StringPairList(bool ignoreCase) : m_ignoreCase(ignoreCase) {}

    void add(std::string_view text) { m_texts.push_back(text); }
    /// Removes the first equal element; false when there is none.
    bool remove(std::string_view text);
    void clear() { m_texts.clear(); }

    /// The index of the first equal element.
    [[nodiscard]] std::optional<size_t> find(std::string_view text) const;
    [[nodiscard]] std::string_view operator[](size_t index) const { return m_texts[index]; }
    [[nodiscard]] size_t size() const { return m_texts.size(); }

private:
    std::vector<std::string_view> m_texts;
    bool m_ignoreCase;
};

/// Names and values, as views into texts that outlive the map, in the order they were added. A name may
/// repeat; a lookup finds the first.
class StringPairMap {
public:
    explicit StringPairMap(bool ignoreCase = true) : m_keys(ignoreCase), m_values(ignoreCase) {}

    void add(std::string_view key, std::string_view value);
    void clear();

    [[nodiscard]] std::optional<std::string_view> lookup(std::string_view key) const;
    [[nodiscard]] std::pair<std::string_view, std::string_view> operator[](size_t index) const
    {
        return {m_keys[index], m_values[index]};
    }
    [[nodiscard]] size_t size() const { return m_values.size(); }

private:
    StringPairList m_keys;
    StringPairList m_values;
};
