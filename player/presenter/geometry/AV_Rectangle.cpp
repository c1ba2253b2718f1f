/*
 * Sizes, draws and hit-tests a centred rectangle. The first pass turns the size field into half
 * extents, which the fill and the outline then draw from, so the bounds must be computed before
 * either. A large, opaque, upright rectangle is also offered as an occluder. The hit test reads
 * the field's size instead.
 */
#include "player/presenter/geometry/AV_Rectangle.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/geometry/AV_Quad.h"

#include <cmath>

namespace {

constexpr float kWholeFrame = RE_GraphicRenderer::kFrameSize;

/// A rectangle that is no larger than this, in pixels, is not worth its place in the clip list.
constexpr int kSmallWidth = 128;
constexpr int kSmallHeight = 129;

bool isAxisAligned(const RE_Matrix& matrix)
{
    return matrix[1] == 0 && matrix[4] == 0;
}

} // namespace

OS_Status AV_Rectangle::init()
{
    return follow(m_sizeField, "size") ? kOk : missingField("size", "Rectangle");
}

void AV_Rectangle::update(SG_Field* field)
{
    if (field != m_sizeField) {
        OS_LOG_WARNING("update", "Rectangle update: unknown field %s",
                       field ? field->getName().c_str() : "null");
        return;
    }
    m_size = {m_sizeField->getValue()[0], m_sizeField->getValue()[1]};
    markChanged();
}

AV_Vector2 AV_Rectangle::computeHalfSize(const RE_GraphicRenderer& graphics) const
{
    AV_Vector2 half{m_size.x / 2, m_size.y / 2};
    const bool inPixels = getScene().isPixelMetric();
    // Each axis is resolved on its own: in pixel metric, a size of -1 by 100 on a frame 640 wide
    // gives halves of 320 and 50.
    if (m_size.x == kWholeFrame)
        half.x = inPixels ? static_cast<float>(graphics.getWidth()) / 2 : 1;
    if (m_size.y == kWholeFrame)
        half.y = inPixels ? static_cast<float>(graphics.getHeight()) / 2 : graphics.getAspectRatio();
    return half;
}

bool AV_Rectangle::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    m_half = computeHalfSize(graphics);
    const AV_Vector2 size{2 * m_half.x, 2 * m_half.y};
    setMitredBounds(graphics, widen(graphics.projectBounds(size.x, size.y), 1 + getLineMargin(graphics)),
                    force);

    // The bounds are set by now, so leaving here only gives up the occluder. An outline, a
    // see-through fill or a turned rectangle would not hide all the pixels of its box.
    if (!isFilled() || getTransparency() != 0 || !isAxisAligned(graphics.topMatrix()))
        return false;
    const RE_Rectangle corners = graphics.projectCorners(size.x, size.y);
    // Both limits are exclusive: a width of 128 is refused and 129 passes. The occluder is only
    // recorded once both tests hold.
    return corners.right() - corners.left() > kSmallWidth && corners.bottom() - corners.top() > kSmallHeight
           && occlude(graphics, opaquePixels(graphics));
}

// The rectangle covers the pixels from its top left corner up to, not including, its bottom right one. Where
// a corner lies within a pixel, smoothing paints that pixel's row and column in part.
RE_Rectangle AV_Rectangle::opaquePixels(const RE_GraphicRenderer& graphics) const
{
    constexpr int kFine = 4;
    const RE_Point topLeft = graphics.projectPointScaled(-m_half.x, m_half.y, kFine);
    const RE_Point bottomRight = graphics.projectPointScaled(m_half.x, -m_half.y, kFine);
    // In quarter pixels, a left edge at 41 is 10.25 and the first whole column is 11. A right edge
    // at 83 is 20.75 and the last whole column is 19. Dividing as a double lets floor round
    // negative positions downwards, where an integer division would round towards zero.
    const auto pixelBefore = [](int fine) { return static_cast<int>(std::floor(fine / double{kFine})) - 1; };
    const auto firstWhole = [](int fine) { return static_cast<int>(std::ceil(fine / double{kFine})); };
    return {firstWhole(topLeft.x), firstWhole(topLeft.y), pixelBefore(bottomRight.x),
            pixelBefore(bottomRight.y)};
}

bool AV_Rectangle::coversFrame(RE_GraphicRenderer& graphics)
{
    // Worked out afresh, so the answer does not depend on a first pass having stored the half
    // size.
    const AV_Vector2 half = computeHalfSize(graphics);
    return graphics.coversFrame(graphics.projectCorners(2 * half.x, 2 * half.y));
}

void AV_Rectangle::fill(RE_GraphicRenderer& graphics)
{
    if (!drawsNothing())
        AV_drawCentredQuad(graphics, m_half);
}

void AV_Rectangle::outline(RE_GraphicRenderer& graphics)
{
    if (drawsNothing())
        return;
    graphics.setMode(RE_Mode::kLineLoop);
    graphics.vertex(-m_half.x, m_half.y);
    graphics.vertex(m_half.x, m_half.y);
    graphics.vertex(m_half.x, -m_half.y);
    graphics.vertex(-m_half.x, -m_half.y);
    graphics.end();
}

/// The top edge is outside, the other three are inside.
bool AV_Rectangle::isHit(const AV_Event& event)
{
    const auto [x, y] = event.getLocalPosition();
    // The whole-frame test must come first: a size of -1 would otherwise ask for x from 0.5 to
    // -0.5, which nothing meets. With a height of 10, y = 5 misses and y = -5 hits.
    return (m_size.x == kWholeFrame || (x >= -m_size.x / 2 && x <= m_size.x / 2))
           && (m_size.y == kWholeFrame || (y >= -m_size.y / 2 && y < m_size.y / 2));
}
