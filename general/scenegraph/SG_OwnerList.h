#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class SG_Field;

/// The fields that hold one node, oldest first, once for each place.
///
/// One Appearance may have a hundred thousand owners, and these go in the order of their coming or
/// in reverse. So removal looks, and closes its gap, from the nearer end. Most nodes have one owner,
/// which the list keeps in place of an array: that one would be a heap block of its own for each node,
/// and the array's own record is made only for a node that has several.
class SG_OwnerList {
public:
    [[nodiscard]] std::span<SG_Field* const> getFields() const
    {
        if (!m_many)
            return {&m_single, m_single ? size_t{1} : size_t{0}};
        return std::span(m_many->fields).subspan(m_many->first);
    }
    [[nodiscard]] bool isEmpty() const { return !m_many && !m_single; }

    void add(SG_Field& field);

    /// Takes out one entry of the field; false when it has none.
    bool remove(const SG_Field& field);

private:
    struct Many {
        std::vector<SG_Field*> fields;
        size_t first = 0;
    };

    // Either there is no array and the single slot holds the owner if there is one, or the slot is
    // empty and the array holds at least one owner from `first` on.
    SG_Field* m_single = nullptr;
    std::unique_ptr<Many> m_many;
};
