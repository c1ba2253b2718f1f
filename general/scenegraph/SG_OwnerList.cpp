/*
 * Holds a node's owners in the single slot until a second one comes, then in an array that loses
 * entries from either end. An array that shrinks to one owner stays an array; only an empty one is
 * dropped.
 */
#include "general/scenegraph/SG_OwnerList.h"

#include <algorithm>
#include <utility>

void SG_OwnerList::add(SG_Field& field)
{
    if (m_many) {
        m_many->fields.push_back(&field);
    } else if (!m_single) {
        m_single = &field;
    } else {
        m_many = std::make_unique<Many>();
        m_many->fields.assign({std::exchange(m_single, nullptr), &field});
    }
}

bool SG_OwnerList::remove(const SG_Field& field)
{
    if (!m_many) {
        if (m_single != &field)
            return false;
        m_single = nullptr;
        return true;
    }
    std::vector<SG_Field*>& fields = m_many->fields;
    size_t& skipped = m_many->first;
    const auto first = fields.begin() + static_cast<ptrdiff_t>(skipped);
    for (auto front = first, back = fields.end(); front < back; ++front) {
        if (*--back == &field) {
            fields.erase(back);
        } else if (*front == &field) {
            // The entries before the found one move up a place, which keeps their order and leaves
            // one more dead slot in front.
            std::move_backward(first, front, front + 1);
            ++skipped;
        } else {
            continue;
        }
        if (skipped == fields.size()) {
            m_many.reset();
        } else if (2 * skipped > fields.size()) {
            // With 10 slots, the sixth removal at the front moves the remaining four down.
            fields.erase(fields.begin(), fields.begin() + static_cast<ptrdiff_t>(skipped));
            skipped = 0;
        }
        return true;
    }
    return false;
}
