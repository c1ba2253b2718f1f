/*
 * Turns the fields of a material node and of its line properties node into drawing state. Field
 * changes arrive in update(), which stores the colour and the alpha here and passes the
 * transparency and the fill on to the Shape two levels up. The line properties object keeps no
 * values itself: it hands them to its parent material, so that inside and outline share one alpha.
 * render() and applyLineProperties() later send the stored values to the renderer.
 */
#include "player/presenter/appearance/AV_Material2D.h"

#include "player/presenter/appearance/AV_Shape.h"

OS_Status AV_LineProperties::init()
{
    follow(m_color, "lineColor");
    follow(m_style, "lineStyle");
    follow(m_width, "width");
    return kOk;
}

void AV_LineProperties::update(SG_Field* field)
{
    auto* material = getParentAs<AV_Material2D>();
    if (!material)
        return;
    if (field == m_color)
        material->setLineColor(m_color->getValue());
    else if (field == m_style)
        material->setLineStyle(m_style->getValue());
    else if (field == m_width)
        material->setLineWidth(m_width->getValue());
}

OS_Status AV_Material2D::init()
{
    follow(m_emissiveColor, "emissiveColor");
    follow(m_transparency, "transparency");
    follow(m_filled, "filled");
    follow(m_lineProps, "lineProps");
    return kOk;
}

OS_Status AV_Material2D::destroy()
{
    m_lineProperties.reset();
    return kOk;
}

void AV_Material2D::update(SG_Field* field)
{
    markChanged();
    if (field == m_emissiveColor) {
        m_color = m_emissiveColor->getValue();
    } else if (field == m_transparency) {
        // The field counts 0 as opaque and alpha counts 1 as opaque: a transparency of 0.25 gives
        // an alpha of 0.75, while the Shape is told 0.25.
        m_alpha = 1 - m_transparency->getValue();
        if (auto* shape = getGrandparentAs<AV_Shape>())
            shape->setMaterialTransparency(m_transparency->getValue());
    } else if (field == m_filled) {
        if (auto* shape = getGrandparentAs<AV_Shape>())
            shape->setFilled(m_filled->getValue());
    } else if (field == m_lineProps) {
        createLineProperties(m_lineProps->getValue());
    }
}

void AV_Material2D::createLineProperties(SG_Node* node)
{
    // The old object goes first, so a null node leaves the material without line properties and
    // hasLineProperties() false. m_lineColor and m_lineWidth keep their last values.
    m_lineProperties.reset();
    if (!node)
        return;
    m_lineProperties = make<AV_LineProperties>(*this, node, getLayer());
    std::ignore = m_lineProperties->initialise();
}

void AV_Material2D::setLineColor(const Color& color)
{
    m_lineColor = color;
    markChanged();
}

void AV_Material2D::setLineWidth(float width)
{
    m_lineWidth = width;
    markChanged();
}

/// Also sets the line width, by which the geometry is about to widen its bounds.
bool AV_Material2D::needRender(RE_Renderer& renderer)
{
    if (m_lineProperties)
        graphicsOf(renderer).setLineWidth(m_lineWidth);
    return takeChanged();
}

OS_Status AV_Material2D::render(RE_Renderer& renderer, double /*time*/)
{
    graphicsOf(renderer).setColor(m_color[0], m_color[1], m_color[2], m_alpha);
    return kOk;
}

void AV_Material2D::applyLineProperties(RE_GraphicRenderer& graphics)
{
    graphics.setColor(m_lineColor[0], m_lineColor[1], m_lineColor[2], m_alpha);
    graphics.setLineWidth(m_lineWidth);
    graphics.setWideLines(true);
}
