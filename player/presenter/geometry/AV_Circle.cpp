#include "player/presenter/geometry/AV_Circle.h"

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

template <size_t Count>
std::span<const AV_Vector2> unitPolygon()
{
    static const auto corners = [] {
        constexpr double kStep = 6.283185307 / Count;
        std::array<AV_Vector2, Count> result;
        for (size_t i = 0; i < Count; ++i) {
            const double angle = static_cast<double>(i) * kStep;
            result[i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
        return result;
    }();
    return corners;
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
    const float diameter = 2 * std::abs(m_radius);
    setBounds(graphics, widen(graphics.projectBounds(diameter, diameter), 1 + getLineMargin(graphics)),
              force);
    return false;
}

std::span<const AV_Vector2> AV_Circle::getCorners() const
{
    const RE_Rectangle& bounds = getBounds();
    const int pixels = std::max(bounds.right() - bounds.left(), bounds.bottom() - bounds.top());
    if (pixels < 15)
        return unitPolygon<12>();
    if (pixels < 50)
        return unitPolygon<20>();
    return pixels < 100 ? unitPolygon<28>() : unitPolygon<36>();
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
