/*
 * Keeps names and values in two parallel lists of borrowed views, so that the index of a name also
 * finds its value.
 */
#include "player/dmif/net/StringPairMap.h"

#include "general/os/OS_Text.h"

bool StringPairList::remove(std::string_view text)
{
    const std::optional<size_t> index = find(text);
    if (index)
        m_texts.erase(m_texts.begin() + static_cast<ptrdiff_t>(*index));
    return index.has_value();
}

std::optional<size_t> StringPairList::find(std::string_view text) const
{
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (m_ignoreCase ? OS_equalsIgnoreCase(m_texts[i], text) : m_texts[i] == text)
            return i;
    }
    return std::nullopt;
}

void StringPairMap::add(std::string_view key, std::string_view value)
{
    m_keys.add(key);
    m_values.add(value);
}

void StringPairMap::clear()
{
    m_keys.clear();
    m_values.clear();
}

std::optional<std::string_view> StringPairMap::lookup(std::string_view key) const
{
    // The index fits both lists because add and clear change them together; a scan from the front
    // makes the first duplicate win.
    const std::optional<size_t> index = m_keys.find(key);
    if (!index)
        return std::nullopt;
    return m_values[*index];
}
