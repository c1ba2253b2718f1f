#include "player/presenter/appearance/AV_Shape.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/appearance/AV_Material.h"

namespace {

/// Stands for "partly transparent" where the texels hold the real values.
constexpr float kTextureTransparency = 0.5f;

} // namespace

OS_Status AV_Shape::init()
{
    if (!follow(m_appearanceField, "appearance"))
        return missingField("appearance", "Shape");
    if (!follow(m_geometryField, "geometry"))
        return missingField("geometry", "Shape");
    return kOk;
}

OS_Status AV_Shape::destroy()
{
    m_appearance.reset();
    m_geometry.reset();
    return kOk;
}

void AV_Shape::update(SG_Field* field)
{
    if (field == m_appearanceField)
        createAppearance(m_appearanceField->getValue());
    else if (field == m_geometryField)
        createGeometry(m_geometryField->getValue());
    else
        OS_LOG_WARNING("update", "Shape update: unknown field %s", field ? field->getName().c_str() : "null");
}

void AV_Shape::createAppearance(SG_Node* node)
{
    retire(m_appearance.get());
    m_appearance.reset();
    const bool isAppearance = node && node->getTypeName() == "Appearance";
    m_appearance = make<AV_Appearance>(*this, isAppearance ? node : nullptr, getLayer());
    std::ignore = m_appearance->initialise();
}

void AV_Shape::createGeometry(SG_Node* node)
{
    retire(m_geometry.get());
    m_geometry.reset();
    m_geometry = create<AV_Geometry>(*this, node, getLayer());
    if (!m_geometry)
        m_geometry = make<AV_EmptyGeometry>(*this, nullptr, getLayer());
    std::ignore = m_geometry->initialise();
    passSettingsOn();
    if (m_texture)
        m_geometry->setTexture(m_texture);
}

/// Stops a part that is about to be replaced, and has its pixels painted over.
void AV_Shape::retire(AV_Object* part)
{
    if (!part)
        return;
    std::ignore = part->stop();
    getScene().invalidate();
}

void AV_Shape::setFilled(bool filled)
{
    m_filled = filled;
    passSettingsOn();
}

void AV_Shape::setMaterialTransparency(float transparency)
{
    m_materialTransparency = transparency;
    passSettingsOn();
}

void AV_Shape::setTransparency(bool textureTransparent)
{
    // A Shape makes its appearance before its geometry, which takes the flag when it comes: a texture whose
    // pixels are known at once, as a PixelTexture's, reports to a Shape without geometry in every scene.
    if (!m_geometry)
        OS_LOG_TRACE("shape", "A Shape without geometry keeps whether its texture is transparent for it");
    m_textureTransparent = textureTransparent;
    passSettingsOn();
}

void AV_Shape::setTexture(AV_Texture* texture)
{
    if (texture != m_texture)
        m_textureTransparent = false;
    m_texture = texture;
    if (m_geometry)
        m_geometry->setTexture(texture);
    passSettingsOn();
}

void AV_Shape::passSettingsOn()
{
    markChanged();
    if (m_geometry) {
        // A texture without a Material2D is shown on the whole face, as in VRML97, where a shape without a
        // material is unlit; with one, the material's filled field decides.
        AV_Material* material = getMaterial();
        const bool unlit = !material || dynamic_cast<AV_DefaultMaterial*>(material) != nullptr;
        m_geometry->setFilled(m_filled || (m_texture && unlit));
        m_geometry->setTransparency(getTransparency());
    }
}

float AV_Shape::getTransparency() const
{
    if (m_materialTransparency > 0)
        return m_materialTransparency;
    return m_textureTransparent ? kTextureTransparency : 0;
}

void AV_Shape::fetchParts(int depth) const
{
    fetchPart(m_appearance.get(), depth);
    fetchPart(m_geometry.get(), depth);
}

AV_Material* AV_Shape::getMaterial()
{
    return m_appearance ? m_appearance->getMaterial() : nullptr;
}

OS_Status AV_Shape::start(double time)
{
    if (m_appearance)
        OS_TRY(m_appearance->start(time));
    return m_geometry ? m_geometry->start(time) : kOk;
}

OS_Status AV_Shape::stop()
{
    if (m_appearance)
        OS_TRY(m_appearance->stop());
    return m_geometry ? m_geometry->stop() : kOk;
}

void AV_Shape::prepare(RE_Renderer& renderer, bool parentChanged)
{
    if (!m_appearance)
        return;
    // A video fetches its picture here, and its outputs may take the geometry away.
    const bool repainted = m_appearance->needRender(renderer);
    if (m_geometry)
        m_geometry->prepare(renderer, repainted || parentChanged);
}

OS_Status AV_Shape::render(RE_Renderer& renderer, double time)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    if (!m_appearance || !m_geometry || m_geometry->isHidden(graphics))
        return kOk;
    AV_Appearance& appearance = *m_appearance;
    renderPart(appearance, renderer, time);
    if (getTransparency() > 0)
        graphics.setBlending(true);
    if (m_geometry)
        renderPart(*m_geometry, renderer, time);
    appearance.postRender(graphics);
    return kOk;
}

bool AV_Shape::needRender(RE_Renderer& renderer)
{
    const bool changed = takeChanged();
    if (m_appearance ? m_appearance->needRender(renderer) : changed)
        return true;
    return m_geometry && m_geometry->needRender(renderer, false);
}

OS_Status AV_Shape::processEvent(AV_Event& event)
{
    return m_geometry ? m_geometry->processEvent(event) : kOk;
}

bool AV_Shape::canBlitDirectly() const
{
    return (!m_appearance || m_appearance->canBlitDirectly())
           && (!m_geometry || m_geometry->canBlitDirectly());
}

RE_Rectangle AV_Shape::getDrawnArea() const
{
    if (!m_appearance || !m_geometry)
        return kDrawsNothing;
    return !m_texture || m_texture->onlySetsUp() ? m_geometry->getDrawnArea() : kDrawsEverywhere;
}
