#include "general/scenegraph/SG_OwnerList.h"

#include <algorithm>
#include <utility>

void SG_OwnerList::add(SG_Field& field)
{
    if (!m_fields.empty())
        m_fields.push_back(&field);
    else if (!m_single)
        m_single = &field;
    else
        m_fields.assign({std::exchange(m_single, nullptr), &field});
}

bool SG_OwnerList::remove(const SG_Field& field)
{
    if (m_fields.empty()) {
        if (m_single != &field)
            return false;
        m_single = nullptr;
        return true;
    }
    const auto first = m_fields.begin() + static_cast<ptrdiff_t>(m_first);
    for (auto front = first, back = m_fields.end(); front < back; ++front) {
        if (*--back == &field) {
            m_fields.erase(back);
        } else if (*front == &field) {
            std::move_backward(first, front, front + 1);
            ++m_first;
        } else {
            continue;
        }
        if (m_first == m_fields.size()) {
            m_fields.clear();
            m_first = 0;
        } else if (2 * m_first > m_fields.size()) {
            m_fields.erase(m_fields.begin(), m_fields.begin() + static_cast<ptrdiff_t>(m_first));
            m_first = 0;
        }
        return true;
    }
    return false;
}
