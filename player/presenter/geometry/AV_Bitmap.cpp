/*
 * Shows the texture's image at a size in frame pixels that computeBounds() works out and keeps in
 * m_size. fill() draws at that size and isHit() tests against it, so both depend on the last
 * computeBounds(). If that found no image, m_size is empty and nothing is drawn or hit.
 */
#include "player/presenter/geometry/AV_Bitmap.h"

#include "general/util/UT_Numbers.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/texture/AV_Texture.h"

#include <algorithm>

namespace {

/// Leaves room in an int for the position of the picture and for margins.
constexpr int kMaxPixels = 1 << 28;

} // namespace

OS_Status AV_Bitmap::init()
{
    return follow(m_scaleField, "scale") ? kOk : missingField("scale", "Bitmap");
}

void AV_Bitmap::update(SG_Field* /*field*/)
{
    m_scale = {m_scaleField->getValue()[0], m_scaleField->getValue()[1]};
    markChanged();
}

void AV_Bitmap::setTexture(AV_Texture* texture)
{
    m_texture = texture;
    markChanged();
}

bool AV_Bitmap::hasImage() const
{
    return m_texture && m_texture->hasImage();
}

AV_Bitmap::Size AV_Bitmap::computeSize(const RE_GraphicRenderer& graphics) const
{
    const RE_Vector3 zoom = graphics.getMatrix().extractScale();
    // The scene's own scale, which makes half the frame one unit, does not enlarge pictures.
    const float unit = getScene().isPixelMetric() ? 1 : static_cast<float>(graphics.getWidth()) / 2;
    // In a frame 640 pixels wide without pixel metrics, unit is 320. With a zoom of 320 the factor
    // is 1, so 100 pixels at a scale of 1.5 become 150; at kNative they stay 100 whatever the
    // zoom.
    const auto scaled = [](int pixels, float scale, float factor) {
        if (scale == kNative)
            return pixels;
        // A negative scale other than kNative ends as 0, which leaves no picture on that axis.
        return std::clamp(UT_saturate<int>(static_cast<float>(pixels) * scale * factor), 0, kMaxPixels);
    };
    const AV_Image image = m_texture->getImage();
    return {scaled(image.width, m_scale.x, zoom.x / unit), scaled(image.height, m_scale.y, zoom.y / unit)};
}

bool AV_Bitmap::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    if (!hasImage()) {
        m_size.reset();
        setBounds(graphics, kNowhere, force);
        return false;
    }
    m_size = computeSize(graphics);
    const RE_Point centre = graphics.projectPoint(0, 0);
    const int left = centre.x - m_size->width / 2;
    const int top = centre.y - m_size->height / 2;
    setBounds(graphics, {left, top, centre.x + m_size->width / 2 + 1, centre.y + m_size->height / 2 + 1},
              force);
    // The occluder is tighter than the bounds: with the centre at 10 and a width of 4, the bounds
    // run from 8 to 13, the occluder from 8 to 11.
    return getTransparency() == 0
           && occlude(graphics, {left, top, left + m_size->width - 1, top + m_size->height - 1});
}

void AV_Bitmap::fill(RE_GraphicRenderer& graphics)
{
    // The image is asked for again because setTexture() leaves m_size as it was.
    if (m_size && !isInvisible() && hasImage())
        graphics.drawImage(m_size->width, m_size->height);
}

bool AV_Bitmap::isHit(const AV_Event& event)
{
    if (!m_size)
        return false;
    const double unit = getScene().isPixelMetric() ? 1 : event.getFrameWidth() * 0.5;
    const auto isInside = [unit](float position, int pixels) {
        // Position 0 is the middle of the picture. With 100 pixels and a unit of 320, 0.1 gives
        // 82, a hit, and 0.2 gives 114, a miss.
        const int pixel = UT_saturate<int>(pixels * 0.5 + position * unit);
        return pixel >= 0 && pixel < pixels;
    };
    return isInside(event.getLocalPosition().x, m_size->width)
           && isInside(event.getLocalPosition().y, m_size->height);
}
