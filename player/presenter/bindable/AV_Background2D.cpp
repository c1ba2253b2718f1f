/*
 * Paints a rectangle centred on the origin in the background colour or with the image of a texture
 * it owns. In a frame prepareArea() comes first: it projects the rectangle, pushes it as an
 * occluder and stores the bounds that draw() tests. draw() renders the texture and copies its
 * state into flags, which the next prepareArea() reads, so an image that arrives during drawing
 * marks the area dirty one frame later.
 */
#include "player/presenter/bindable/AV_Background2D.h"

#include "player/presenter/AV_Scene.h"
#include "player/presenter/geometry/AV_Quad.h"

AV_Background2D* AV_Background2D::getActive(const AV_BindableManager& manager)
{
    return static_cast<AV_Background2D*>(manager.getActive(AV_BindableType::kBackground2D));
}

AV_Vector2 AV_Background2D::areaSize(bool pixelMetric, int width, int height)
{
    const AV_Vector2 pixels{static_cast<float>(width), static_cast<float>(height)};
    // Without pixel metrics the width is 2 units and the height keeps the proportions: 640 by 480
    // pixels give 2 by 1.5. A width of 0 gives a height of 0 instead of a division by zero.
    return pixelMetric ? pixels : AV_Vector2{2, width != 0 ? 2 * pixels.y / pixels.x : 0};
}

OS_Status AV_Background2D::init()
{
    if (!follow(m_backColor, "backColor"))
        return missingField("backColor", "Background2D");
    if (!observe(m_url, "url"))
        return missingField("url", "Background2D");
    std::ignore = AV_Bindable::init();
    m_texture = make<AV_BasicTexture>(*this, getNode(), getLayer());
    std::ignore = m_texture->initialise();
    m_fetching = true;
    return kOk;
}

OS_Status AV_Background2D::destroy()
{
    m_texture.reset();
    // These flags go with the texture, since draw() dereferences it whenever m_hasImage or
    // m_fetching is set.
    m_hasImage = m_imageTransparent = m_fetching = false;
    return AV_Bindable::destroy();
}

void AV_Background2D::update(SG_Field* field)
{
    markChanged();
    if (field == m_backColor) {
        m_color = m_backColor->getValue();
    } else if (field == m_url) {
        m_imageShown = m_hasImage = m_imageTransparent = false;
        m_fetching = m_texture != nullptr;
    } else {
        AV_Bindable::update(field);
    }
}

void AV_Background2D::prepareArea(RE_Renderer& renderer, AV_Vector2 size)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    const RE_Rectangle bounds = graphics.clampToClip(graphics.projectCorners(size.x, size.y));
    graphics.pushOccluder(bounds);

    // The exchange runs only once there is an image, so this is true in one frame for each image,
    // until update() clears m_imageShown.
    const bool imageArrived = m_hasImage && !std::exchange(m_imageShown, true);
    if ((takeChanged() || imageArrived) && !bounds.isInverted())
        graphics.addDirtyRect(bounds);
    m_bounds = bounds;
}

void AV_Background2D::draw(RE_Renderer& renderer, AV_Vector2 size)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    // The texture fetches as it renders, so it has to render even when hidden until the image is there.
    const bool skip = graphics.isInClipList(m_bounds) && m_hasImage;
    // Comes before the early return, so that a hidden background also takes back what
    // prepareArea() pushed.
    graphics.popClipRect();
    if (skip)
        return;

    const AV_Vector2 half{size.x / 2, size.y / 2};
    graphics.setColor(m_color[0], m_color[1], m_color[2], 1);
    // Nothing is cleared under an occluder, so an image with holes needs the colour beneath it.
    if (m_imageTransparent)
        AV_drawCentredQuad(graphics, half);
    if (m_hasImage || m_fetching) {
        renderPart(*m_texture, renderer, getScene().getTime());
        keepTextureState();
    }
    AV_drawCentredQuad(graphics, half);
    graphics.setTexturing(false);
    graphics.setBlending(false);
}

void AV_Background2D::keepTextureState()
{
    m_hasImage = m_texture->hasImage();
    m_imageTransparent = m_hasImage && m_texture->getImage().transparent;
    // A texture that has failed renders nothing until its URL changes.
    m_fetching = !m_hasImage && !m_texture->hasFailed();
}
