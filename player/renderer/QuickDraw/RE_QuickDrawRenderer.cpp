/*
 * Draws into an array of 32-bit pixels and shows it through a decompression sequence aimed at the
 * current port. resize() must succeed before flush() has a world to show; flush() then makes or
 * renews the sequence as needed. The display matrix is kept in fixed point, both for the sequence
 * and for windowToFrame(), which maps pointer positions back.
 */
#include "player/renderer/QuickDraw/RE_QuickDrawRenderer.h"

#include "general/util/UT_Numbers.h"
#include "player/renderer/RE_CursorImage.h"

#include <utility>

bool RE_QuickDrawRenderer::init()
{
    selectPlainWhite();
    return true;
}

void RE_QuickDrawRenderer::selectPlainWhite()
{
    setColor(1, 1, 1, 1);
    setTexturing(false);
}

void RE_QuickDrawRenderer::close()
{
    // The rasterizer has to let go of the pixels before they are freed below.
    setFrameBuffer({});
    m_sequence.reset();
    m_world.reset();
    m_frame = std::vector<uint32_t>();
}

bool RE_QuickDrawRenderer::resize(int width, int height)
{
    // A height of 0 counts as 1, so that the width alone is held to the limit and 4 * width below
    // cannot overflow.
    if (width < 0 || height < 0 || int64_t{width} * std::max(height, 1) > INT32_MAX / 4)
        return false;
    std::vector<uint32_t> frame(static_cast<size_t>(width * height));
    const auto world = PL_GraphicsWorld::create({0, 0, width - 1, height - 1}, frame, 4 * width);
    if (!world)
        return false;

    m_sequence.reset(); // it describes the old frame
    m_world = world;
    // Swapping keeps the new pixels at the address the world was created over. The old ones live
    // until this returns, when changeFrame() has already moved the rasterizer off them.
    m_frame.swap(frame);
    return changeFrame(m_frame, width, height);
}

bool RE_QuickDrawRenderer::flush(const RE_Rectangle& /*area*/)
{
    if (!m_world)
        return false;
    PL_Window* port = PL_getPort();
    if (std::exchange(m_lastPort, port) != port || !m_sequence)
        m_sequence.emplace(*m_world, port, m_matrix);
    if (std::exchange(m_matrixChanged, false))
        m_sequence->setMatrix(m_matrix);
    m_sequence->decompressFrame();
    return true;
}

bool RE_QuickDrawRenderer::setDisplayMatrix(std::span<const float, 9> matrix)
{
    std::ranges::transform(matrix, m_matrix.entries.begin(),
                           [](double entry) { return UT_saturate<int32_t>(entry * PL_FixedMatrix::kOne); });
    m_matrixChanged = true;
    return RE_GraphicRenderer::setDisplayMatrix(matrix);
}

RE_Point RE_QuickDrawRenderer::windowToFrame(int x, int y) const
{
    // With a scale of 2 and a translation of 10, window position 30 gives (30 - 10) / 2 = 10. The
    // limit lets two results be added without overflowing an int.
    const auto undo = [](double position, int32_t scale, int32_t translation) {
        constexpr int kLimit = 1 << 29;
        return std::clamp(UT_saturate<int>((position * PL_FixedMatrix::kOne - translation) / scale), -kLimit,
                          kLimit);
    };
    return {undo(x, m_matrix.scaleX(), m_matrix.translationX()),
            undo(y, m_matrix.scaleY(), m_matrix.translationY())};
}

void RE_QuickDrawRenderer::setCursor(bool hand)
{
    if (std::exchange(m_hand, hand) != hand)
        refreshCursor();
}

void RE_QuickDrawRenderer::refreshCursor()
{
    const RE_CursorImage& image = m_hand ? kHandCursor : kArrowCursor;
    PL_setPortCursor(image.data, image.mask, {image.hotSpot.x, image.hotSpot.y});
}
