#include "player/renderer/ddbliter/RE_DirectDrawRenderer.h"

#include "player/renderer/RE_CursorImage.h"

#include <utility>

namespace {

/// The image in the top left corner of a cursor of the system's size, whose rest is transparent.
PL_Cursor createCursor(const RE_CursorImage& image)
{
    constexpr int kPadding = PL_Cursor::kSize - RE_CursorImage::kSize;
    PL_Cursor::Plane andPlane;
    PL_Cursor::Plane xorPlane{};
    andPlane.fill(~0u);
    for (size_t y = 0; y < image.mask.size(); ++y) {
        const uint32_t opaque = uint32_t{image.mask[y]} << kPadding;
        andPlane[y] = ~opaque;
        xorPlane[y] = opaque & ~(uint32_t{image.data[y]} << kPadding);
    }
    return PL_createCursor({image.hotSpot.x, image.hotSpot.y}, andPlane, xorPlane);
}

} // namespace

void RE_DirectDrawRenderer::setCursor(bool hand)
{
    if (std::exchange(m_hand, hand) != hand)
        refreshCursor();
}

void RE_DirectDrawRenderer::refreshCursor()
{
    if (m_window)
        m_window->setCursor(createCursor(m_hand ? kHandCursor : kArrowCursor));
}
