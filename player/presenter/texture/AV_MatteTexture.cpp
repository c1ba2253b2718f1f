/*
 * Runs the matte operation in the node's primary object and draws the outcome for whichever object
 * is being drawn. In a frame, needRender() comes first: it takes over a node that can be claimed,
 * lets the primary step its sources, and recomputes if a source or a field has changed. render()
 * then sets up a source and puts the result over it if there is a current one, and endDraw() ends
 * both. The other objects own no sources and read the primary's state.
 */
#include "player/presenter/texture/AV_MatteTexture.h"

#include "player/presenter/AV_Scene.h"
#include "player/presenter/texture/AV_MatteOperation.h"

OS_Status AV_MatteTexture::init()
{
    return claimNode() ? becomePrimary() : kOk;
}

OS_Status AV_MatteTexture::becomePrimary()
{
    // A MatteTexture has no url of its own: its sources are its surface fields.
    auto& [a, b, alpha] = m_surfaces;
    if (!follow(a.field, "surfaceA"))
        return missingField("surface1", "MatteTexture");
    if (!follow(b.field, "surfaceB"))
        return missingField("surface2", "MatteTexture");
    if (!follow(alpha.field, "alphaSurface"))
        return kInternalError;
    if (!follow(m_operation, "operation"))
        return missingField("operationField", "MatteTexture");
    if (SG_SFBool* overwrite = nullptr; !find(overwrite, "overwrite"))
        return missingField("overwriteField", "MatteTexture");
    if (!follow(m_fraction, "fraction"))
        return missingField("fraction", "MatteTexture");
    // Followed last, so that step() can take m_parameters as the sign that the operation and the
    // fraction were found as well.
    return follow(m_parameters, "parameter") ? kOk : missingField("parameter", "MatteTexture");
}

OS_Status AV_MatteTexture::destroy()
{
    for (Surface& surface : m_surfaces)
        surface.source.reset();
    return AV_Texture::destroy();
}

void AV_MatteTexture::update(SG_Field* field)
{
    markChanged();
    for (Surface& surface : m_surfaces) {
        if (field == surface.field)
            createSource(surface);
    }
}

// The old source is stopped before it is released. If no new one can be created, the surface stays
// without a source and counts as absent.
void AV_MatteTexture::createSource(Surface& surface)
{
    if (surface.source && surface.source->isStarted())
        std::ignore = surface.source->stop();
    surface.source.reset();
    if (isRemoved())
        return;
    // A source lies directly under the appearance, where a texture expects to be.
    surface.source = create<AV_Texture>(*getParent(), surface.field->getValue(), getLayer());
    if (surface.source)
        std::ignore = surface.source->initialise();
}

OS_Status AV_MatteTexture::start(double time)
{
    for (const Surface& surface : m_surfaces) {
        if (surface.source)
            std::ignore = surface.source->start(time);
    }
    return kOk;
}

OS_Status AV_MatteTexture::stop()
{
    for (const Surface& surface : m_surfaces) {
        if (surface.source)
            std::ignore = surface.source->stop();
    }
    return kOk;
}

AV_Image AV_MatteTexture::getImage() const
{
    const auto* primary = getPrimary<AV_MatteTexture>();
    return primary ? primary->m_result : AV_Image();
}

bool AV_MatteTexture::needRender(RE_Renderer& renderer)
{
    if (claimNode())
        std::ignore = becomePrimary();
    auto* primary = getPrimary<AV_MatteTexture>();
    if (!primary)
        return false;
    // The step belongs to the frame, not to the object that asks: m_newImage stays until the next
    // step, so each object of the node gets the same answer.
    primary->step(renderer);
    // Each source has just spoken for itself, and only to the primary's Shape.
    if (std::exchange(m_reportedTransparent, primary->m_transparent) != primary->m_transparent
        || primary->m_newImage)
        reportTransparency(primary->m_transparent);
    return primary->m_newImage;
}

void AV_MatteTexture::step(RE_Renderer& renderer)
{
    const uint64_t frame = getScene().getFrameNumber();
    const uint64_t lastStep = std::exchange(m_lastStep, frame);
    if (lastStep == frame)
        return;
    // In a frame without a step, a video that is also shown elsewhere may have moved on.
    m_newImage = takeChanged() || lastStep + 1 != frame;
    // Each source is asked even when a new image is already certain, since asking is what makes a
    // movie fetch its picture.
    for (const Surface& surface : m_surfaces) {
        if (surface.source && surface.source->needRender(renderer))
            m_newImage = true;
    }
    if (m_newImage && m_parameters)
        applyOperation();
}

void AV_MatteTexture::applyOperation()
{
    const auto& [a, b, alpha] = m_surfaces;
    const AV_MatteInput input{a.getImage(), b.getImage(), alpha.getImage(), m_fraction->getValue(),
                              m_parameters->getValues()};
    // Set even if the operation then fails, because a source is drawn in place of the result.
    m_transparent = input.a.transparent || input.b.transparent || input.alpha.transparent;
    const AV_Image result = AV_applyMatteOperation(m_operation->getValue(), input, m_texels);
    // A failure leaves m_texels and m_result as they were, so getImage() goes on giving the last
    // good result while render() shows a source.
    m_resultIsCurrent = !result.texels.empty();
    if (m_resultIsCurrent) {
        m_result = result;
        m_result.transparent = m_transparent;
    }
}

AV_Texture* AV_MatteTexture::getLastSource() const
{
    // Later surfaces win: with images in both A and the alpha surface, the alpha surface is
    // chosen.
    AV_Texture* last = nullptr;
    for (const Surface& surface : m_surfaces) {
        if (surface.source && surface.source->hasImage())
            last = surface.source.get();
    }
    return last;
}

OS_Status AV_MatteTexture::render(RE_Renderer& renderer, double time)
{
    const auto* primary = getPrimary<AV_MatteTexture>();
    if (!primary)
        return kOk;
    // The source also decides whether the result is smoothed.
    m_drawnSource = primary->getLastSource();
    if (m_drawnSource)
        renderPart(*m_drawnSource, renderer, time);
    if (primary->m_resultIsCurrent) {
        upload(graphicsOf(renderer), primary->m_result);
        // The source may have switched modulation on for its own texels, as a PixelTexture of grey
        // and alpha does, and the result must not inherit that.
        graphicsOf(renderer).setModulatedTexture(false);
    }
    return kOk;
}

void AV_MatteTexture::endDraw(RE_GraphicRenderer& graphics)
{
    // Exchanged for null, so that no pointer is kept to a source that createSource() may replace
    // before the next draw.
    if (AV_Texture* source = std::exchange(m_drawnSource, nullptr))
        source->endDraw(graphics);
    AV_Texture::endDraw(graphics);
}
