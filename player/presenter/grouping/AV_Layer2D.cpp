/*
 * Sets the layer up as a small frame of its own inside the renderer's. prepare works out the
 * placement, marks what must be repainted, then walks the background and the children; render
 * draws both again in that order. prepare, render and needRender each hold an Inside, which puts
 * the outer viewport, clip and matrix back when it goes out of scope. render and the pointer test
 * use the placement and clip that the last prepare left, so a prepare has to come first.
 */
#include "player/presenter/grouping/AV_Layer2D.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

/// Gives the renderer the layer's viewport, clip and coordinates for the length of a pass.
class AV_Layer2D::Inside {
public:
    Inside(const AV_Layer2D& layer, RE_GraphicRenderer& graphics)
        : m_graphics(graphics),
          m_viewport(graphics.getViewport()),
          m_clip(graphics.getClip()),
          m_hidingNothing(graphics.doOccludersHideNothing())
    {
        // Cut down against the clip that is still in force, so this has to come before setClip
        // replaces it.
        const RE_Rectangle clip = graphics.clampToClip(layer.getClip());
        graphics.setViewport(layer.getPlacement());
        graphics.setClip(clip.isInverted() ? kEmpty : clip);
        graphics.pushMatrix();
        // The outer transforms have already gone into the placement, which is why prepare calls
        // computePlacement before it makes an Inside.
        graphics.loadIdentity();
        if (const std::optional<RE_Matrix>& turn = layer.getTurn()) {
            // Multiplied in before the scale, so that the turn's translation, a fraction of a
            // pixel, is not scaled up with the content.
            graphics.multMatrix(*turn);
            // An upright rectangle inside may still be cut by the slanted edges.
            graphics.setOccludersHideNothing(m_hidingNothing || layer.getTurnedClip());
        }
        if (!layer.getScene().isPixelMetric()) {
            // Half the width serves both axes, which keeps units square: a layer of 400 by 300
            // pixels gets 200 pixels to the unit, and shows x from -1 to 1 and y from -0.75 to
            // 0.75.
            const float halfWidth = static_cast<float>(layer.getPlacement().width) / 2;
            graphics.scale(halfWidth, halfWidth, 1);
        }
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    ~Inside()
    {
        m_graphics.setOccludersHideNothing(m_hidingNothing);
        m_graphics.popMatrix();
        m_graphics.setClip(m_clip);
        m_graphics.setViewport(m_viewport);
    }

private:
    RE_GraphicRenderer& m_graphics;
    RE_Viewport m_viewport;
    RE_Rectangle m_clip;
    bool m_hidingNothing;
};

void AV_Layer2D::fetchParts(int depth) const
{
    if (depth == 1) {
        fetchRest(this);
        fetchLines<sizeof(AV_Background2D)>(m_activeBackground);
    }
    fetchOrder(depth);
}

OS_Status AV_Layer2D::init()
{
    OS_TRY(AV_Layer::init());
    if (observe(m_backgroundField, "background"))
        m_ownBackground = create<AV_Background2D>(*this, m_backgroundField->getValue(), this);
    // A background that fails to initialise does not fail the layer. Which background is drawn is
    // settled in updateBindable, not here.
    if (m_ownBackground)
        std::ignore = m_ownBackground->initialise();
    return kOk;
}

OS_Status AV_Layer2D::destroy()
{
    // Declared first so that it lasts until AV_Layer::destroy has returned.
    const AV_BindableManager::TearDown tearDown(*getBindableManager());
    m_ownBackground.reset();
    return AV_Layer::destroy();
}

void AV_Layer2D::update(SG_Field* field)
{
    markChanged();
    if (field == m_backgroundField)
        backgroundChanged(m_backgroundField->getValue());
    else
        AV_Layer::update(field);
}

/// A new node is only told that it is bound; it gets no object here, and does not join the layer's stack.
void AV_Layer2D::backgroundChanged(SG_Node* node)
{
    if (!node) {
        if (m_activeBackground)
            m_activeBackground->setBound(false);
    } else if (AV_Bindable* bindable = AV_Bindable::of(*node)) {
        bindable->setBound(true);
    } else {
        OS_LOG_WARNING("update", "no implementation for Background2D %s", node->getDEFName().c_str());
    }
    // Also true when the field is emptied. The object is made in init alone, so it does not come
    // back if the field gets its first node again.
    if (m_ownBackground && m_ownBackground->getNode() != node) {
        m_ownBackground.reset();
        getScene().invalidate();
    }
}

void AV_Layer2D::updateBindable(AV_BindableType type)
{
    if (type != AV_BindableType::kBackground2D)
        return;
    m_activeBackground = AV_Background2D::getActive(*getBindableManager());
    markChanged();
}

AV_Vector2 AV_Layer2D::getAreaSize() const
{
    return AV_Background2D::areaSize(getScene().isPixelMetric(), getPlacement().width, getPlacement().height);
}

void AV_Layer2D::prepareBackground(RE_Renderer& renderer)
{
    // Recorded even when there is no background, so that render cannot take up a pointer from an
    // earlier frame.
    m_preparedFrame = getScene().getFrameNumber();
    m_preparedBackground = m_activeBackground;
    if (m_preparedBackground)
        m_preparedBackground->prepareArea(renderer, getAreaSize());
}

void AV_Layer2D::prepare(RE_Renderer& renderer, bool parentChanged)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    const bool moved = computePlacement(graphics);
    // takeChanged stands first because a true operand before it would skip the call and leave the
    // mark for the next pass.
    const bool changed = takeChanged() || moved || parentChanged;

    const Inside inside(*this, graphics);
    // The background and the clip belong to no geometry, so the layer repaints its old and new place itself.
    for (const RE_Rectangle& area : {std::exchange(m_bounds, graphics.getClip()), graphics.getClip()}) {
        // A layer that moves from columns 0-99 to 50-149 marks both areas, or columns 0-49 would
        // keep its old picture. Before the first pass the old area is kEmpty, which is skipped as
        // inverted.
        if (changed && !area.isInverted())
            graphics.addDirtyRect(area);
    }
    prepareBackground(renderer);
    AV_Group::prepare(renderer, changed);
}

OS_Status AV_Layer2D::render(RE_Renderer& renderer, double time)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    const Inside inside(*this, graphics);
    const RE_Rectangle area = graphics.getClip();
    const std::span<uint32_t> frame = graphics.getMutableFrameBuffer();
    const bool turned = getTurnedClip() && !area.isInverted() && !frame.empty();
    // The clip in force is upright, so drawing also reaches the corners outside the parallelogram.
    // Their pixels are kept here and put back once the children have drawn, even if one of them
    // failed.
    if (turned)
        keepUnder(frame, graphics.getWidth(), area);

    if (m_preparedBackground && m_preparedFrame == getScene().getFrameNumber())
        m_preparedBackground->draw(renderer, getAreaSize());
    const OS_Status status = AV_Group::render(renderer, time);

    if (turned)
        getTurnedClip()->restoreOutside(frame, graphics.getWidth(), area, m_under);
    return status;
}

void AV_Layer2D::keepUnder(std::span<const uint32_t> frame, int width, const RE_Rectangle& area)
{
    m_under.clear();
    // The area must lie inside the frame and not be inverted, as render checks for the latter. Its
    // right and bottom edges belong to it: columns 10 to 12 of rows 5 and 6 make 3 x 2 = 6 pixels.
    m_under.reserve(static_cast<size_t>(area.right() - area.left() + 1)
                    * static_cast<size_t>(area.bottom() - area.top() + 1));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto row = frame.begin() + ptrdiff_t{y} * width;
        m_under.insert(m_under.end(), row + area.left(), row + area.right() + 1);
    }
}

bool AV_Layer2D::needRender(RE_Renderer& renderer)
{
    const Inside inside(*this, graphicsOf(renderer));
    // Marks the background as prepared in this frame, without which render would leave it out.
    prepareBackground(renderer);
    return AV_Group::needRender(renderer);
}

/// What the layer does not show cannot be pointed at. (A group that holds the pointer since a press has its
/// events all the same: the scene hands them to it past the walk.)
bool AV_Layer2D::isOutside(const AV_Event& event) const
{
    // m_bounds brings in the outer clip of the last prepare, and shows adds the slanted edges of a
    // turned layer.
    return event.isPointerEvent() && (!m_bounds.contains(event.getPosition()) || !shows(event.getPosition()));
}

OS_Status AV_Layer2D::processEvent(AV_Event& event)
{
    if (isOutside(event))
        return kOk;
    const AV_Vector2 outerPosition = event.getScenePosition();
    // With the placement centred on (200, 150), a pointer at (250, 100) becomes (50, 50). The
    // outer position is put back afterwards, since whoever gets the event next counts from another
    // origin.
    event.setScenePosition(toScene(event.getPosition()));
    const OS_Status status = AV_Group::processEvent(event);
    event.setScenePosition(outerPosition);
    return status;
}
