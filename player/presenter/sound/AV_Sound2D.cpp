/*
 * Turns where a location falls across the frame into the pan that the base class asks for while
 * the sound is spatialized.
 */
#include "player/presenter/sound/AV_Sound2D.h"

#include "player/presenter/AV_Scene.h"

#include <algorithm>
#include <cmath>

OS_Status AV_Sound2D::init()
{
    find(m_location, "location");
    return AV_SoundNode::init();
}

// Once scaled, an x of -1 or less gives 0, 0 gives 0.5, and 1 or more gives 1.
float AV_Sound2D::computePan(const RE_GraphicRenderer& graphics) const
{
    const SG_SFVec2f::Value location = m_location ? m_location->getValue() : SG_SFVec2f::Value{};
    float x = graphics.transformPoint({location[0], location[1], 0}).x;
    if (!getScene().isPixelMetric())
        x /= static_cast<float>(graphics.getWidth()) / 2;
    // A presentation of sound alone has a frame of no width.
    return std::isnan(x) ? 0.5f : (std::clamp(x, -1.0f, 1.0f) + 1) / 2;
}
