#pragma once

#include "player/renderer/RE_Rectangle.h"

#include <cstdint>
#include <vector>

/// The drawn areas of a group's children by their position in its drawing order, kept compact so that the
/// second pass finds those that a small changed area touches by reading a few bytes for each child, rather
/// than each child itself. Owned by the group, and used on the host's thread.
///
/// The edges are kept in 16 bits, rounded outwards, so that an area that overlaps a rectangle still does so
/// here; an area beyond that range overlaps whatever reaches its edge.
class AV_ChildAreas {
public:
    /// Areas added by a resize are everywhere.
    void resize(size_t count);
    [[nodiscard]] size_t size() const { return m_left.size(); }

    void set(size_t position, const RE_Rectangle& area)
    {
        m_left[position] = narrow(area.left());
        m_top[position] = narrow(area.top());
        m_right[position] = narrow(area.right());
        m_bottom[position] = narrow(area.bottom());
    }
    [[nodiscard]] RE_Rectangle get(size_t position) const
    {
        return {m_left[position], m_top[position], m_right[position], m_bottom[position]};
    }

    /// Appends the positions whose area overlaps `clip`, ascending.
    void collectOverlapping(const RE_Rectangle& clip, std::vector<uint32_t>& positions);

private:
    [[nodiscard]] static int16_t narrow(int edge)
    {
        return static_cast<int16_t>(edge < INT16_MIN ? INT16_MIN : edge > INT16_MAX ? INT16_MAX : edge);
    }

    std::vector<int16_t> m_left;
    std::vector<int16_t> m_top;
    std::vector<int16_t> m_right;
    std::vector<int16_t> m_bottom;
    std::vector<uint8_t> m_hits; ///< Of the last call.
};
