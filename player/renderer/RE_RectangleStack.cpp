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
    m_rectangles.push_back(rectangle);
    m_chainStarts.push_back(m_rectangles.size() - 1);
}

void RE_RectangleStack::duplicateTop()
{
    const size_t length = top().size();
    if (length == 0)
        return;
    const size_t start = m_rectangles.size();
    m_rectangles.resize(start + length);
    std::copy_n(&m_rectangles[start - length], length, &m_rectangles[start]);
    m_chainStarts.push_back(start);
}

std::optional<RE_Rectangle> RE_RectangleStack::pop()
{
    if (m_chainStarts.empty())
        return std::nullopt;
    const RE_Rectangle first = top().front();
    m_rectangles.resize(m_chainStarts.back());
    m_chainStarts.pop_back();
    return first;
}

void RE_RectangleStack::clear()
{
    m_rectangles.clear();
    m_chainStarts.clear();
}

std::span<const RE_Rectangle> RE_RectangleStack::top() const
{
    return std::span(m_rectangles).subspan(m_chainStarts.empty() ? 0 : m_chainStarts.back());
}

bool RE_RectangleStack::expectTop() const
{
    if (m_chainStarts.empty())
        OS_LOG_WARNING("ClipList", "Unexpected NULL current rectangle at pos %d", -1);
    return !m_chainStarts.empty();
}

void RE_RectangleStack::mergeIntoTop(const RE_Rectangle& rectangle)
{
    if (!expectTop())
        return;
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
    for (RE_Rectangle& rectangle : std::span(m_rectangles).last(top().size())) {
        rectangle.setFlag(rectangle.contains({0, 0, maxX, maxY}));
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
