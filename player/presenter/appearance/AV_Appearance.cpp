/*
 * Owns the material and the texture of a shape and replaces either when its scene field changes. A
 * new part is made by first stopping and removing the old one, and the parent is told of the
 * change before the new part is initialised. Starting, stopping and drawing go to the material
 * first and then to the texture, if there is one.
 */
#include "player/presenter/appearance/AV_Appearance.h"

#include "player/presenter/appearance/AV_Shape.h"

namespace {

template <typename Kind>
void stopAndRemove(AV_Owned<Kind>& part)
{
    // Only a started part is stopped, and its status is dropped, since the part goes away in any
    // case.
    if (part && part->isStarted())
        std::ignore = part->stop();
    part.reset();
}

} // namespace

OS_Status AV_Appearance::init()
{
    // Without a node no field is observed, and both parts are then created from null.
    if (getNode() && !observe(m_materialField, "material"))
        return missingField("material", "Appearance");
    if (getNode() && !observe(m_textureField, "texture"))
        return missingField("texture", "Appearance");
    createMaterial(m_materialField ? m_materialField->getValue() : nullptr);
    createTexture(m_textureField ? m_textureField->getValue() : nullptr);
    return kOk;
}

OS_Status AV_Appearance::destroy()
{
    m_material.reset();
    m_texture.reset();
    // Comes after the reset because setTexture ignores its argument and passes on m_texture, which
    // must be null by now.
    setTexture(nullptr);
    return kOk;
}

void AV_Appearance::update(SG_Field* field)
{
    markChanged();
    if (field == m_materialField)
        createMaterial(m_materialField->getValue());
    else if (field == m_textureField)
        createTexture(m_textureField->getValue());
}

void AV_Appearance::createMaterial(SG_Node* node)
{
    stopAndRemove(m_material);
    // Puts the Shape back to its defaults before the new material is initialised, so that nothing
    // set for the old one lasts.
    if (auto* shape = getParentAs<AV_Shape>()) {
        shape->setFilled(false);
        shape->setMaterialTransparency(0);
    }
    m_material = create<AV_Material>(*this, node, getLayer());
    // A missing or unusable material node still gives a material, so the call below has an object
    // to work on.
    if (!m_material)
        m_material = make<AV_DefaultMaterial>(*this, nullptr, getLayer());
    std::ignore = m_material->initialise();
}

void AV_Appearance::createTexture(SG_Node* node)
{
    stopAndRemove(m_texture);
    m_texture = create<AV_Texture>(*this, node, getLayer());
    // Comes before the null check so that the parent also hears when the texture has gone and does
    // not keep the removed one.
    setTexture(m_texture.get());
    if (!m_texture)
        return;
    // The key may have been set before this texture existed, so each new one gets it here.
    m_texture->setKey(m_key);
    std::ignore = m_texture->initialise();
}

/// The sources of a matte announce themselves here too, but the Shape only ever hears of the texture that
/// this object owns, and so of its end.
void AV_Appearance::setTexture(AV_Texture* /*texture*/)
{
    AV_Object::setTexture(m_texture.get());
}

void AV_Appearance::setKey(const AV_ColorKey* key)
{
    m_key = key;
    markChanged();
    if (m_texture)
        m_texture->setKey(key);
}

OS_Status AV_Appearance::start(double time)
{
    // If the material fails to start, the texture is not started.
    if (m_material)
        OS_TRY(m_material->start(time));
    return m_texture ? m_texture->start(time) : kOk;
}

OS_Status AV_Appearance::stop()
{
    if (m_material)
        OS_TRY(m_material->stop());
    return m_texture ? m_texture->stop() : kOk;
}

bool AV_Appearance::needRender(RE_Renderer& renderer)
{
    // All three are asked before the results are joined, because a short circuit would leave the
    // later ones unasked in this frame.
    const bool changed = takeChanged();
    const bool materialChanged = m_material && m_material->needRender(renderer);
    const bool textureChanged = m_texture && m_texture->needRender(renderer);
    return changed || materialChanged || textureChanged;
}

OS_Status AV_Appearance::render(RE_Renderer& renderer, double time)
{
    if (m_material)
        OS_TRY(m_material->render(renderer, time));
    return m_texture ? m_texture->render(renderer, time) : kOk;
}

void AV_Appearance::postRender(RE_GraphicRenderer& graphics)
{
    if (m_texture)
        m_texture->endDraw(graphics);
    // Blending is turned off even when there is no texture.
    graphics.setBlending(false);
}

bool AV_Appearance::canBlitDirectly() const
{
    // Both parts must agree, so an appearance without a texture cannot blit directly.
    return m_material && m_material->canBlitDirectly() && m_texture && m_texture->canBlitDirectly();
}
