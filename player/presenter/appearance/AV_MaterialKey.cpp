/*
 * Gathers the fields of a colour key as integers in one AV_ColorKey and lends it to the parent
 * appearance for its texture. update() writes each change into that same key, so the appearance's
 * pointer leads to the new values without another loan. The isKeyed field decides whether the key
 * is lent, and destroy() takes it back. Drawing sets no colour but switches blending on.
 */
#include "player/presenter/appearance/AV_MaterialKey.h"

#include "general/util/UT_Numbers.h"
#include "player/presenter/appearance/AV_Shape.h"

namespace {

/// Whatever the key's own transparency, its Shape is blended and hides nothing.
constexpr float kShapeTransparency = 0.5f;

int32_t scaled(float value, int32_t scale)
{
    // A fraction becomes an integer on the given scale: 0.5 on a scale of 200 gives 100.
    return UT_saturate<int32_t>(value * static_cast<float>(scale));
}

} // namespace

OS_Status AV_MaterialKey::init()
{
    follow(m_keyColor, "keyColor");
    follow(m_lowThreshold, "lowThreshold");
    follow(m_highThreshold, "highThreshold");
    follow(m_transparency, "transparency");
    follow(m_isKeyed, "isKeyed");
    follow(m_isRGB, "isRGB");
    return kOk;
}

OS_Status AV_MaterialKey::destroy()
{
    // The appearance holds the address of m_key, a member of this object, so the loan has to end
    // before the member goes.
    lendKey(false);
    return kOk;
}

void AV_MaterialKey::update(SG_Field* field)
{
    markChanged();
    if (field == m_keyColor) {
        m_key.red = scaled(m_keyColor->getValue()[0], AV_ColorKey::kChannelScale);
        m_key.green = scaled(m_keyColor->getValue()[1], AV_ColorKey::kChannelScale);
        m_key.blue = scaled(m_keyColor->getValue()[2], AV_ColorKey::kChannelScale);
    } else if (field == m_lowThreshold) {
        m_key.lowThreshold = scaled(m_lowThreshold->getValue(), AV_ColorKey::kThresholdScale);
    } else if (field == m_highThreshold) {
        m_key.highThreshold = scaled(m_highThreshold->getValue(), AV_ColorKey::kThresholdScale);
    } else if (field == m_transparency) {
        m_key.transparency = scaled(m_transparency->getValue(), AV_ColorKey::kChannelScale);
        if (auto* shape = getGrandparentAs<AV_Shape>())
            shape->setMaterialTransparency(kShapeTransparency);
    } else if (field == m_isKeyed) {
        lendKey(m_isKeyed->getValue());
    }
}

void AV_MaterialKey::lendKey(bool keyed)
{
    if (auto* appearance = getParentAs<AV_Appearance>())
        appearance->setKey(keyed ? &m_key : nullptr);
}

OS_Status AV_MaterialKey::render(RE_Renderer& renderer, double /*time*/)
{
    graphicsOf(renderer).setBlending(true);
    return kOk;
}
