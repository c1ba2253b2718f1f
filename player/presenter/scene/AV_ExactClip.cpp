/*
 * Lets drawing spill over a rim of two pixels around the area and then undoes the spill. begin()
 * widens the clip and saves the rim before anything is drawn, and end() writes it back. Both walk
 * the rim with forEachRun(), so the saved pixels fit only while the frame's size and the two
 * rectangles stay the same.
 */
#include "player/presenter/scene/AV_ExactClip.h"

#include <algorithm>

namespace {

constexpr int kRim = 2;

} // namespace

template <typename Visit>
void AV_ExactClip::forEachRun(RE_GraphicRenderer& graphics, Visit visit) const
{
    const std::span<uint32_t> frame = graphics.getMutableFrameBuffer();
    if (m_clip == m_area || frame.empty())
        return;
    for (int y = m_clip.top(); y <= m_clip.bottom(); ++y) {
        const auto row = frame.begin() + ptrdiff_t{y} * graphics.getWidth();
        if (y < m_area.top() || y > m_area.bottom()) {
            visit(std::span(row + m_clip.left(), row + m_clip.right() + 1));
        } else {
            // For an area from 10 to 20 and a clip from 8 to 22, the runs are 8 to 9 and 21 to 22.
            visit(std::span(row + m_clip.left(), row + m_area.left()));
            visit(std::span(row + m_area.right() + 1, row + m_clip.right() + 1));
        }
    }
}

void AV_ExactClip::begin(RE_GraphicRenderer& graphics, const RE_Rectangle& area)
{
    const RE_Rectangle frame(0, 0, graphics.getWidth() - 1, graphics.getHeight() - 1);
    m_clip = m_area = area.intersection(frame);
    // An inverted area is not widened, since the rim could turn it into a real one.
    if (!m_area.isInverted()) {
        m_clip = frame.intersection(
            {m_area.left() - kRim, m_area.top() - kRim, m_area.right() + kRim, m_area.bottom() + kRim});
    }
    graphics.setClip(m_clip);

    m_rim.clear();
    m_rim.reserve(2 * kRim * static_cast<size_t>(graphics.getWidth() + graphics.getHeight()));
    forEachRun(graphics,
               [this](std::span<uint32_t> run) { m_rim.insert(m_rim.end(), run.begin(), run.end()); });
}

void AV_ExactClip::end(RE_GraphicRenderer& graphics)
{
    forEachRun(graphics, [saved = m_rim.cbegin()](std::span<uint32_t> run) mutable {
        saved = std::ranges::copy_n(saved, std::ssize(run), run.begin()).in;
    });
    graphics.setClip(m_area);
}
