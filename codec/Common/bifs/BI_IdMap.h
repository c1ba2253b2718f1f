#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

/// The names that a stream's node, route or PROTO identifiers stand for.
class BI_IdMap {
public:
    /// Gives the identifier, or without one the next free one, this name from now on.
    uint32_t add(std::string name, std::optional<uint32_t> id = {})
    {
        if (!id)
            id = m_nextId++;
        else if (*id > m_nextId)
            m_nextId = *id + 1;
        m_names.insert_or_assign(*id, std::move(name));
        return *id;
    }

    /// Null for an unknown identifier.
    [[nodiscard]] const std::string* find(uint32_t id) const
    {
        const auto entry = m_names.find(id);
        return entry != m_names.end() ? &entry->second : nullptr;
    }

    void clear() { *this = {}; }

    /// The names in a stream that carries none.
    [[nodiscard]] static std::string makeNodeName(uint32_t id) { return "ID_" + std::to_string(id); }
    [[nodiscard]] static std::string makeRouteName(uint32_t id) { return "ROUTE_" + std::to_string(id); }

private:
    std::unordered_map<uint32_t, std::string> m_names;
    uint32_t m_nextId = 0;
};
