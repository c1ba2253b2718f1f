/*
 * Draws a circle as a polygon with as many corners as its size on the screen calls for.
 * computeBounds() takes the radius from the field and sets the bounds, from which getCorners()
 * derives the count. fill() and outline() scale the kept unit corners by that radius, and isHit()
 * uses the same one, so a changed field takes effect with the next computeBounds().
 */
#include "player/presenter/geometry/AV_Circle.h"

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr size_t kFewestCorners = 12;
/// For a radius of some 50,000 pixels; a circle that large is rarely all on the screen.
constexpr size_t kMostCorners = 2048;
/// How far a side may lie inside the circle, in pixels.
constexpr double kSagitta = 0.1;

/// So many that each side lies within the sagitta of the circle.
size_t cornersFor(double radius)
{
    // For a radius under half the sagitta, acos() below would get less than -1 and return NaN.
    if (!(radius > kSagitta))
        return kFewestCorners;
    // A side that spans an angle of 2a lies r * (1 - cos a) inside the circle at its middle, so a
    // is acos(1 - kSagitta / r) and pi / a corners suffice. A radius of 100 gives 70.2, hence 71.
    const double corners = std::ceil(std::numbers::pi / std::acos(1 - kSagitta / radius));
    // The minimum is taken as a double, because a huge radius rounds the cosine to 1 and makes the
    // count infinite, which must not be cast.
    return std::clamp(static_cast<size_t>(std::min(corners, double{kMostCorners})), kFewestCorners,
                      kMostCorners);
}

} // namespace

OS_Status AV_Circle::init()
{
    return follow(m_radiusField, "radius") ? kOk : missingField("radius", "Circle");
}

void AV_Circle::update(SG_Field* field)
{
    if (field == m_radiusField)
        markChanged();
    else
        OS_LOG_WARNING("update", "Circle update: unknown field %s",
                       field ? field->getName().c_str() : "null");
}

bool AV_Circle::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    m_radius = m_radiusField ? m_radiusField->getValue() : 0;
    // A negative radius covers the same area as its positive counterpart, and isHit() squares it.
    const float diameter = 2 * std::abs(m_radius);
    setBounds(graphics, widen(graphics.projectBounds(diameter, diameter), 1 + getLineMargin(graphics)),
              force);
    return false;
}

std::span<const AV_Vector2> AV_Circle::getCorners()
{
    const RE_Rectangle& bounds = getBounds();
    const int pixels = std::max(bounds.right() - bounds.left(), bounds.bottom() - bounds.top());
    const size_t count = cornersFor(pixels / 2.0);
    // The corners are for a radius of 1, so a new radius needs new ones only if the count differs.
    if (m_corners.size() != count) {
        m_corners.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
            m_corners[i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
    }
    return m_corners;
}

void AV_Circle::fill(RE_GraphicRenderer& graphics)
{
    if (isInvisible())
        return;
    const auto addCorner = [&](AV_Vector2 corner) {
        graphics.texCoord((corner.x + 1) / 2, (1 - corner.y) / 2);
        graphics.flaggedVertex(m_radius * corner.x, m_radius * corner.y, graphics.getAntiAliasing());
    };
    graphics.setMode(RE_Mode::kTriangleFan);
    graphics.texCoord(0.5f, 0.5f);
    graphics.vertex(0, 0);
    std::ranges::for_each(getCorners(), addCorner);
    // A fan does not close itself: without the first corner again, the last wedge would be
    // missing. The line loop in outline() needs no such repeat.
    addCorner({1, 0});
    graphics.end();
}

void AV_Circle::outline(RE_GraphicRenderer& graphics)
{
    if (isInvisible())
        return;
    graphics.setMode(RE_Mode::kLineLoop);
    for (const AV_Vector2 corner : getCorners())
        graphics.flaggedVertex(m_radius * corner.x, m_radius * corner.y, graphics.getAntiAliasing());
    graphics.end();
}

bool AV_Circle::isHit(const AV_Event& event)
{
    const auto [x, y] = event.getLocalPosition();
    return m_radius * m_radius >= x * x + y * y;
}
