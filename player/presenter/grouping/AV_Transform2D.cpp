/*
 * Draws a group under a matrix made from its placement fields. update copies the field values and
 * marks the group, prepare rebuilds the matrix if marked, and render reuses it, so a field that
 * changes between the passes cannot pull them apart.
 */
#include "player/presenter/grouping/AV_Transform2D.h"

OS_Status AV_Transform2D::init()
{
    std::ignore = AV_Group::init();
    follow(m_translation, "translation");
    observe(m_scale, "scale");
    observe(m_center, "center");
    observe(m_rotationAngle, "rotationAngle");
    observe(m_scaleOrientation, "scaleOrientation");
    keepPlacement();
    // Makes the first prepare compute the matrix, even if no field ever changes.
    markChanged();
    return kOk;
}

void AV_Transform2D::update(SG_Field* field)
{
    if (field == m_translation) {
        // A notice that brings the same translation again costs neither a new matrix nor a
        // repaint.
        if (std::exchange(m_lastTranslation, m_translation->getValue()) != m_translation->getValue())
            markChanged();
    } else if (field == m_scale || field == m_center || field == m_rotationAngle
               || field == m_scaleOrientation) {
        keepPlacement();
        markChanged();
    } else {
        AV_Group::update(field);
    }
}

void AV_Transform2D::keepPlacement()
{
    // A field that is absent counts as no change of shape: scale 1, and zero for the rest.
    m_lastScale = m_scale ? m_scale->getValue() : SG_SFVec2f::Value{1, 1};
    m_lastCenter = m_center ? m_center->getValue() : SG_SFVec2f::Value{};
    m_lastRotationAngle = m_rotationAngle ? m_rotationAngle->getValue() : 0;
    m_lastScaleOrientation = m_scaleOrientation ? m_scaleOrientation->getValue() : 0;
}

/// T x C x R x SR x S x -SR x -C, as in ISO/IEC 14496-1. Without a scale, the two turns of its orientation
/// are left out: they would only add rounding errors.
RE_Matrix AV_Transform2D::computeMatrix() const
{
    constexpr SG_SFVec2f::Value kUnitScale{1, 1};
    const SG_SFVec2f::Value& center = m_lastCenter;
    const SG_SFVec2f::Value& scale = m_lastScale;
    const float orientation = m_lastScaleOrientation;

    RE_Matrix matrix;
    // The last factor acts on a point first. With translation (10, 0), centre (5, 0) and a quarter
    // turn, (6, 0) goes to (1, 0), (0, 1), (5, 1) and ends at (15, 1).
    matrix.translate(m_lastTranslation[0], m_lastTranslation[1], 0);
    matrix.translate(center[0], center[1], 0);
    matrix.rotate(0, 0, 1, m_lastRotationAngle);
    if (scale != kUnitScale) {
        matrix.rotate(0, 0, 1, orientation);
        matrix.scale(scale[0], scale[1], 1);
        matrix.rotate(0, 0, 1, -orientation);
    }
    matrix.translate(-center[0], -center[1], 0);
    return matrix;
}

void AV_Transform2D::prepare(RE_Renderer& renderer, bool parentChanged)
{
    const bool changed = takeChanged();
    if (changed)
        m_matrix = computeMatrix();
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    graphics.pushMatrix();
    graphics.multMatrix(m_matrix);
    // The children must hear of a new matrix, since it moves them though nothing in them has
    // changed.
    AV_Group::prepare(renderer, parentChanged || changed);
    graphics.popMatrix();
}

void AV_Transform2D::fetchParts(int depth) const
{
    if (depth == 1)
        fetchRest(this);
    fetchOrder(depth);
}

void AV_Transform2D::fetch(int depth) const
{
    if (depth == 1) {
        // Prefetching is only a hint, so it alters nothing in the object.
        __builtin_prefetch(&m_translation);
        __builtin_prefetch(&m_lastTranslation);
    }
}

OS_Status AV_Transform2D::render(RE_Renderer& renderer, double time)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    graphics.pushMatrix();
    graphics.multMatrix(m_matrix);
    // The status is held back so that the matrix is popped even when a child fails.
    const OS_Status status = AV_Group::render(renderer, time);
    graphics.popMatrix();
    return status;
}
