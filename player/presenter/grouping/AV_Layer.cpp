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

AV_Vector2 AV_Layer::computeExactSize(const RE_GraphicRenderer& graphics) const
{
    const bool pixelMetric = getScene().isPixelMetric();
    const double frameWidth = graphics.getWidth();
    const double frameHeight = graphics.getHeight();
    const auto extent = [&](size_t axis, double scale, double whole) {
        const double size = m_size ? m_size->getValue()[axis] : kWhole;
        return static_cast<float>(scale * (size == kWhole ? whole : size));
    };
    const RE_Vector3 scale = graphics.getMatrix().extractScale();
    return {extent(0, scale.x, pixelMetric ? frameWidth : 2),
            extent(1, scale.y, pixelMetric ? frameHeight : 2 * frameHeight / frameWidth)};
}

RE_Viewport AV_Layer::computeSize(const RE_GraphicRenderer& graphics) const
{
    const double rounding = getScene().isPixelMetric() ? 0 : 0.5;
    const AV_Vector2 exact = computeExactSize(graphics);
    return {.width = toPixels(exact.x + rounding), .height = toPixels(exact.y + rounding)};
}

AV_Vector2 AV_Layer::toScene(RE_Point framePosition) const
{
    // Along the frame's axes: the groups inside map it through a turn as they draw with it.
    const RE_Point centre{m_placement.x + (m_placement.width >> 1),
                          m_placement.y + (m_placement.height >> 1)};
    return {static_cast<float>(int64_t{framePosition.x} - centre.x),
            static_cast<float>(int64_t{centre.y} - framePosition.y)};
}

bool AV_Layer::shows(RE_Point framePosition) const
{
    if (!m_clip.contains(framePosition))
        return false;
    constexpr double kMiddle = 0.5;
    return !m_turnedClip || m_turnedClip->contains({framePosition.x + kMiddle, framePosition.y + kMiddle});
}

/// The matrix's axes made one unit long, unless they are the frame's own.
std::optional<RE_Matrix> AV_Layer::computeTurn(const RE_GraphicRenderer& graphics)
{
    RE_Matrix axes = graphics.getMatrix();
    std::ignore = axes.extractScale();
    constexpr float kNear = 1e-5f;
    const auto near = [&](size_t index, float value) { return std::abs(axes[index] - value) < kNear; };
    const double determinant = double{axes[0]} * axes[5] - double{axes[4]} * axes[1];
    if ((near(0, 1) && near(1, 0) && near(4, 0) && near(5, 1)) || !(std::abs(determinant) > kNear))
        return std::nullopt;
    RE_Matrix turn;
    turn.copyFrom(
        std::array<float, 16>{axes[0], axes[1], 0, 0, axes[4], axes[5], 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return turn;
}

AV_TurnedClip AV_Layer::computeTurnedClip(AV_TurnedClip::Point centre, AV_Vector2 size) const
{
    // Frame y runs downwards.
    const RE_Matrix& turn = *m_turn;
    const double halfWidth = size.x / 2.0;
    const double halfHeight = size.y / 2.0;
    return {
        centre, {turn[0] * halfWidth, -turn[1] * halfWidth}, {turn[4] * halfHeight, -turn[5] * halfHeight}};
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

    const std::optional<RE_Matrix> turn = computeTurn(graphics);
    m_turn = turn;
    std::optional<AV_TurnedClip> turnedClip;
    if (turn && place.width > 0 && place.height > 0) {
        // Turned about the very point on which it is centred: the viewport takes the whole pixels of it, and
        // what the layer draws is moved by the rest.
        const AV_TurnedClip::Point centre{parent.x + (parent.width >> 1) + double{translation.x},
                                          parent.y + (parent.height >> 1) - double{translation.y}};
        const AV_TurnedClip::Point origin{std::floor(centre.x), std::floor(centre.y)};
        place.x = toPixels(origin.x - (place.width >> 1));
        place.y = toPixels(origin.y - (place.height >> 1));
        m_turn->setTranslation(static_cast<float>(centre.x - origin.x),
                               static_cast<float>(origin.y - centre.y), 0);
        turnedClip = computeTurnedClip(centre, computeExactSize(graphics));
    }

    // A clip holds its last column and row.
    RE_Rectangle clip =
        parentLayer ? parentLayer->m_clip : RE_Rectangle(0, 0, frame.width - 1, frame.height - 1);
    clip = clip.intersection(
        turnedClip ? turnedClip->getBounds()
                   : RE_Rectangle(place.x, place.y, place.x + place.width - 1, place.y + place.height - 1));
    if (place.width <= 0 || place.height <= 0 || clip.isInverted())
        clip = kEmpty;

    const bool changed = place != m_placement || clip != m_clip || turnedClip != m_turnedClip;
    m_placement = place;
    m_clip = clip;
    m_turnedClip = turnedClip;
    return changed;
}
