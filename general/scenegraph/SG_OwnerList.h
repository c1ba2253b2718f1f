#pragma once

#include <cstddef>
#include <span>
#include <vector>

class SG_Field;

/// The fields that hold one node, oldest first, once for each place.
///
/// One Appearance may have a hundred thousand owners, and these go in the order of their coming or
/// in reverse. So removal looks, and closes its gap, from the nearer end.
class SG_OwnerList {
public:
    [[nodiscard]] std::span<SG_Field* const> getFields() const
    {
        return std::span(m_fields).subspan(m_first);
    }
    [[nodiscard]] bool isEmpty() const { return m_first == m_fields.size(); }

    void add(SG_Field& field) { m_fields.push_back(&field); }

    /// Takes out one entry of the field; false when it has none.
    bool remove(const SG_Field& field);

private:
    std::vector<SG_Field*> m_fields;
    size_t m_first = 0;
};
