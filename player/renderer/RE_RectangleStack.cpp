#include "player/renderer/RE_RectangleStack.h"

#include "general/os/OS_Debug.h"

#include <algorithm>

namespace {

/// Whether the union of the two is a rectangle because they line up and touch.
bool canJoin(const RE_Rectangle& a, const RE_Rectangle& b)
{
    const bool sameColumns = a.left() == b.left() && a.right() == b.right();
    const bool sameRows = a.top() == b.top() && a.bottom() == b.bottom();
    return (sameColumns && a.top() <= b.bottom() && a.bottom() >= b.top())
           || (sameRows && a.left() <= b.right() && a.right() >= b.left());
}

} // namespace

void RE_RectangleStack::push(const RE_Rectangle& rectangle)
{
    if (!m_chains.empty())
        m_chains.back().end = m_rectangles.size();
    m_chains.push_back({m_rectangles.size()});
    m_rectangles.push_back(rectangle);
}

void RE_RectangleStack::duplicateTop()
{
    if (top().empty())
        return;
    m_chains.back().end = m_rectangles.size();
    m_chains.push_back({m_chains.back().start});
}

std::optional<RE_Rectangle> RE_RectangleStack::pop()
{
    if (m_chains.empty())
        return std::nullopt;
    const RE_Rectangle first = top().front();
    m_chains.pop_back();
    m_rectangles.resize(m_chains.empty() ? 0 : m_chains.back().end);
    return first;
}

void RE_RectangleStack::clear()
{
    m_rectangles.clear();
    m_chains.clear();
}

std::span<const RE_Rectangle> RE_RectangleStack::top() const
{
    return std::span(m_rectangles).subspan(m_chains.empty() ? 0 : m_chains.back().start);
}

bool RE_RectangleStack::expectTop() const
{
    if (m_chains.empty())
        OS_LOG_WARNING("ClipList", "Unexpected NULL current rectangle at pos %d", -1);
    return !m_chains.empty();
}

/// What merge() would do: nothing if a rectangle of the chain contains this one before any would be
/// swallowed or joined, nor if none would and the chain is full.
bool RE_RectangleStack::wouldChange(const RE_Rectangle& rectangle) const
{
    for (const RE_Rectangle& other : top()) {
        if (other.contains(rectangle))
            return false;
        if (rectangle.contains(other) || canJoin(other, rectangle))
            return true;
    }
    return top().size() < kMaxChainLength;
}

/// Gives the top chain a copy of its own, at the end of the array, where merges may change it.
void RE_RectangleStack::unshareTop()
{
    if (m_chains.size() < 2 || m_chains[m_chains.size() - 2].start != m_chains.back().start)
        return;
    const size_t start = m_chains.back().start;
    const size_t end = m_rectangles.size();
    m_rectangles.resize(end + (end - start));
    std::copy_n(&m_rectangles[start], end - start, &m_rectangles[end]);
    m_chains.back().start = end;
}

void RE_RectangleStack::mergeIntoTop(const RE_Rectangle& rectangle)
{
    if (!expectTop() || !wouldChange(rectangle))
        return;
    unshareTop();
    // A rectangle that grew has only met those after it, so the head gets another turn.
    for (bool grew = merge(rectangle); grew && top().size() > 1;) {
        const RE_Rectangle head = top().front();
        m_rectangles.erase(m_rectangles.end() - std::ssize(top()));
        grew = merge(head);
    }
}

/// Carries the rectangle down the top chain. It swallows those that it can, and ends up last in the chain
/// unless one of them contains it. Returns whether it swallowed any.
bool RE_RectangleStack::merge(RE_Rectangle rectangle)
{
    bool grew = false;
    for (auto other = m_rectangles.end() - std::ssize(top()); other != m_rectangles.end();) {
        if (other->contains(rectangle))
            return grew;
        if (!rectangle.contains(*other)) {
            if (!canJoin(*other, rectangle)) {
                ++other;
                continue;
            }
            rectangle.unionWith(*other);
            rectangle.setFlag(other->getFlag());
        }
        other = m_rectangles.erase(other);
        grew = true;
    }
    if (top().size() < kMaxChainLength)
        m_rectangles.push_back(rectangle);
    return grew;
}

void RE_RectangleStack::markFullFrame(int maxX, int maxY)
{
    if (!expectTop())
        return;
    const RE_Rectangle frame{0, 0, maxX, maxY};
    const auto changes = [&](const RE_Rectangle& rectangle) {
        return rectangle.getFlag() != rectangle.contains(frame);
    };
    if (std::ranges::any_of(top(), changes))
        unshareTop();
    for (RE_Rectangle& rectangle : std::span(m_rectangles).last(top().size())) {
        rectangle.setFlag(rectangle.contains(frame));
        if (rectangle.getFlag())
            return;
    }
}

bool RE_RectangleStack::isTopFull() const
{
    return std::ranges::any_of(top(), &RE_Rectangle::getFlag);
}

bool RE_RectangleStack::topContains(const RE_Rectangle& rectangle) const
{
    return std::ranges::any_of(top(), [&](const RE_Rectangle& other) { return other.contains(rectangle); });
}
