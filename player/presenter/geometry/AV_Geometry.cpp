/*
 * Does the frame bookkeeping that the kinds of geometry share. In the first pass prepare() has the
 * kind compute its bounds, and setBounds() marks the old and new places for repainting; render()
 * later fills and outlines what meets the clip. An occluder recorded in the first pass is taken
 * back by isHidden(), which recognises it by the pass number. Pointer events go to the first
 * geometry that reports a hit.
 */
#include "player/presenter/geometry/AV_Geometry.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Reservation.h"
#include "general/util/UT_Numbers.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/appearance/AV_Material.h"
#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <limits>
#include <tuple>
#include <utility>

namespace {

void addDirtyPart(RE_GraphicRenderer& graphics, const RE_Rectangle& area, const RE_Rectangle& limit)
{
    // An inverted rectangle is an empty one, so kNowhere adds nothing to repaint.
    if (const RE_Rectangle part = area.intersection(limit); !part.isInverted())
        graphics.addDirtyRect(part);
}

} // namespace

void AV_Geometry::setFilled(bool filled)
{
    m_filled = filled;
    markChanged();
}

void AV_Geometry::setTransparency(float transparency)
{
    m_transparency = transparency;
    markChanged();
}

bool AV_Geometry::needRender(RE_Renderer& /*renderer*/, bool force) const
{
    return force || isChanged();
}

bool AV_Geometry::needRender(RE_Renderer& /*renderer*/)
{
    OS_ASSERT_TEXT(false, "0");
    return true;
}

void AV_Geometry::prepare(RE_Renderer& renderer, bool parentChanged)
{
    // This clears the mark, so it is read once and passed on as part of the force flag.
    const bool changed = takeChanged();
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    if (graphics.getMatrix().flattensPlane()) {
        // Scaled to nothing: neither drawn nor pointed at.
        m_occluderPass = 0;
        // Moving to kNowhere still repaints the place where the geometry was last seen.
        setBounds(graphics, kNowhere, changed || parentChanged);
        return;
    }
    m_occluderPass = computeBounds(graphics, changed || parentChanged) ? getScene().countPasses() + 1 : 0;
}

void AV_Geometry::setBounds(RE_GraphicRenderer& graphics, const RE_Rectangle& bounds, bool force)
{
    if (force || bounds != m_bounds) {
        // The old place is not cut to the clip: the layer may have been elsewhere then.
        addDirtyPart(graphics, m_bounds, {0, 0, graphics.getWidth() - 1, graphics.getHeight() - 1});
        addDirtyPart(graphics, bounds, graphics.getClip());
    }
    m_bounds = bounds;
}

void AV_Geometry::setMitredBounds(RE_GraphicRenderer& graphics, const RE_Rectangle& area, bool force)
{
    // The plain area is compared, not m_bounds, which may include mitres. The exchange comes first
    // so that the area is remembered even when force is set.
    if (std::exchange(m_boundsWithoutMitres, area) == area && !force)
        return;
    AV_Material* material = getLineMaterial();
    if (!material || graphics.getLineWidth() <= 1)
        return setBounds(graphics, area, force);
    material->applyLineProperties(graphics);
    // Smoothed edges touch the next pixel too.
    const RE_Rectangle traced = graphics.measureWideLines(widen(area, -1), [&] { outline(graphics); });
    graphics.setWideLines(false);
    setBounds(graphics, widen(traced, 1), force);
}

bool AV_Geometry::occlude(RE_GraphicRenderer& graphics, const RE_Rectangle& area)
{
    const RE_Rectangle visible = graphics.clampToClip(area);
    if (visible.isInverted())
        return false;
    graphics.pushOccluder(visible);
    return true;
}

RE_Rectangle AV_Geometry::widen(const RE_Rectangle& area, int margin)
{
    return {area.left() - margin, area.top() - margin, area.right() + margin, area.bottom() + margin};
}

int AV_Geometry::getLineMargin(const RE_GraphicRenderer& graphics) const
{
    const int width = getLineMaterial() ? UT_saturate<int16_t>(graphics.getLineWidth()) : 1;
    return width == 1 ? 0 : 2 * width;
}

AV_Material* AV_Geometry::getLineMaterial() const
{
    AV_Material* material = getParent()->getMaterial();
    return material && material->hasLineProperties() ? material : nullptr;
}

bool AV_Geometry::isHidden(RE_GraphicRenderer& graphics)
{
    // Clearing the mark keeps a second call in the same pass from popping a rectangle that belongs
    // to another geometry.
    if (std::exchange(m_occluderPass, 0) != getScene().countPasses() + 1)
        return false;
    const bool hidden = graphics.isInClipList(m_bounds);
    graphics.popClipRect();
    return hidden && !getScene().isInvalidated();
}

OS_Status AV_Geometry::render(RE_Renderer& renderer, double /*time*/)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    if (!graphics.isInClip(m_bounds))
        return kOk;

    // What drawing its lines takes counts against scene.maxMemory while they are drawn.
    RZ_Rasterizer& rasterizer = graphics.getRasterizer();
    // Drops a report left by an earlier drawing, which would otherwise be blamed on this geometry.
    std::ignore = rasterizer.takeLinesTooLarge();
    rasterizer.setLineStorageLimit(SG_NodeMemory::getRoom());
    AV_Material* lineMaterial = getLineMaterial();
    graphics.setWideLines(false);
    if (m_filled)
        fill(graphics);
    if (lineMaterial) {
        lineMaterial->applyLineProperties(graphics);
    } else if (!m_filled) {
        // An outline of its own is a line a pixel wide, with as much ink at any slope, and not one of the
        // width that some other shape left.
        graphics.setLineWidth(kOwnLineWidth);
        graphics.setWideLines(true);
    }
    if (lineMaterial || !m_filled)
        outline(graphics);
    graphics.setWideLines(false);
    // The limit belongs to this geometry's drawing alone and must not stay on the shared
    // rasterizer.
    rasterizer.setLineStorageLimit(std::numeric_limits<size_t>::max());
    // The report is taken each time, but the exchange lets each geometry call refuse() once at
    // most.
    if (rasterizer.takeLinesTooLarge() && !std::exchange(m_linesTooLarge, true))
        SG_NodeMemory::refuse();
    return kOk;
}

OS_Status AV_Geometry::processEvent(AV_Event& event)
{
    if (!event.isPointerEvent())
        return kOk;
    // Once some geometry has been hit, the others are not tested. The one that was hit also
    // consumes later calls with the same event, without a new test.
    if (!event.getHitGeometry() && isHit(event))
        event.setHitGeometry(this);
    if (event.getHitGeometry() == this)
        event.setConsumed();
    return kOk;
}
