#include "player/presenter/grouping/AV_Layer.h"

#include "general/util/UT_Numbers.h"
#include "player/presenter/AV_Scene.h"

namespace {

/// Truncates, and keeps so far inside the range of an int that a few such numbers can be added.
int toPixels(double value)
{
    constexpr int kLimit = 1 << 24;
    return std::clamp(UT_saturate<int>(value), -kLimit, kLimit);
}

} // namespace

OS_Status AV_Layer::init()
{
    follow(m_size, "size");
    std::ignore = AV_Group::init();
    return kOk;
}

void AV_Layer::update(SG_Field* field)
{
    if (field == m_size)
        markChanged();
    else
        AV_Group::update(field);
}

RE_Viewport AV_Layer::computeSize(const RE_GraphicRenderer& graphics) const
{
    const bool pixelMetric = getScene().isPixelMetric();
    const double frameWidth = graphics.getWidth();
    const double frameHeight = graphics.getHeight();
    const auto extent = [&](size_t axis, double scale, double whole) {
        const double size = m_size ? m_size->getValue()[axis] : kWhole;
        return toPixels(scale * (size == kWhole ? whole : size) + (pixelMetric ? 0 : 0.5));
    };
    const RE_Vector3 scale = graphics.getMatrix().extractScale();
    return {.width = extent(0, scale.x, pixelMetric ? frameWidth : 2),
            .height = extent(1, scale.y, pixelMetric ? frameHeight : 2 * frameHeight / frameWidth)};
}

AV_Vector2 AV_Layer::toScene(RE_Point framePosition) const
{
    const RE_Point centre{m_placement.x + (m_placement.width >> 1),
                          m_placement.y + (m_placement.height >> 1)};
    return {static_cast<float>(int64_t{framePosition.x} - centre.x),
            static_cast<float>(int64_t{centre.y} - framePosition.y)};
}

bool AV_Layer::computePlacement(const RE_GraphicRenderer& graphics)
{
    const RE_Viewport frame{0, 0, graphics.getWidth(), graphics.getHeight()};
    const auto* parentLayer = dynamic_cast<const AV_Layer*>(getParentLayer());
    // A nested layer is centred in its parent, in either metric, as a clip inside a clip is.
    const RE_Viewport& parent = parentLayer ? parentLayer->m_placement : frame;
    const RE_Vector3 translation = graphics.getMatrix().getTranslation();

    RE_Viewport place = computeSize(graphics);
    place.x = toPixels(parent.x + ((parent.width - place.width) >> 1) + toPixels(translation.x));
    place.y = toPixels(parent.y + ((parent.height - place.height) >> 1) - toPixels(translation.y));

    // A clip holds its last column and row.
    RE_Rectangle clip =
        parentLayer ? parentLayer->m_clip : RE_Rectangle(0, 0, frame.width - 1, frame.height - 1);
    clip = clip.intersection({place.x, place.y, place.x + place.width - 1, place.y + place.height - 1});
    if (place.width <= 0 || place.height <= 0 || clip.isInverted())
        clip = kEmpty;

    const bool changed = place != m_placement || clip != m_clip;
    m_placement = place;
    m_clip = clip;
    return changed;
}
