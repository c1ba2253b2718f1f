/*
 * Fills and strokes a path given by points and segment types, either with a path rasterizer or
 * from flattened polylines and the triangles made of them. update() drops the polylines and
 * triangles, which are built again when next needed. fill() tries the rasterizer first in high
 * quality, otherwise takes the triangles of the node's primary object, and turns to the rasterizer
 * if those are incomplete. outline() tries the rasterizer and then draws the polylines. Storage is
 * charged as it grows; once m_tooLarge is set, fill() and outline() return early until the next
 * update().
 */
#include "player/presenter/geometry/AV_Curve2D.h"

#include "general/os/OS_Interrupt.h"
#include "general/util/UT_Numbers.h"
#include "player/presenter/tesselator/AV_Tesselator.h"

OS_Status AV_Curve2D::init()
{
    observe(m_fineness, "fineness");
    observe(m_types, "type");
    follow(m_coord, "point");
    return kOk;
}

void AV_Curve2D::update(SG_Field* field)
{
    // The points belong to a node of their own, so a new node there means finding its field again
    // before the box and hull are computed from it.
    if (field == m_coord)
        observeIn(m_coord->getValue(), m_points, "point");
    m_box = AV_Box::around(AV_Points(m_points));
    m_hullSize = getPath().getHull().getCentredSize();
    m_filledAsPath = false;
    m_polylines.reset();
    m_triangles.reset();
    // Gives back the charge for the polylines and triangles just dropped. The rasterizer stays,
    // and so does its separate charge.
    m_charge.set(0);
    m_tooLarge = false;
    markChanged();
}

std::span<const int32_t> AV_Curve2D::getTypes() const
{
    return m_types ? m_types->getValues() : std::span<const int32_t>();
}

bool AV_Curve2D::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    RZ_BoundingBox margin(0, 0, 0, 0);
    // Without line properties, the renderer still has the width of some other shape.
    if (!getLineMaterial())
        graphics.setLineWidth(1);
    // A curve that is not filled is stroked even without line properties, at the width of 1 set
    // above; a filled one without them needs no margin.
    if (getLineMaterial() || !isFilled())
        RZ_PathRasterizer::growByLineWidth(graphics, margin);
    const RE_Rectangle hull = graphics.projectBounds(m_hullSize.x, m_hullSize.y);
    setMitredBounds(graphics, m_box.isEmpty() ? kNowhere : widen(hull, 2 + margin.xmax()), force);
    return false;
}

RZ_BoundingBox AV_Curve2D::projectBox(const RE_GraphicRenderer& graphics) const
{
    // The box starts at a projected corner, not at zero, which would draw the frame's origin into
    // it. All four corners are projected because under a rotation any of them may be the
    // outermost.
    const RE_Point first = graphics.projectPointScaled(m_box.min.x, m_box.min.y, 1);
    RE_Rectangle box(first.x, first.y, first.x, first.y);
    for (const float x : {m_box.min.x, m_box.max.x}) {
        for (const float y : {m_box.min.y, m_box.max.y}) {
            const RE_Point corner = graphics.projectPointScaled(x, y, 1);
            box.unionWith({corner.x, corner.y, corner.x, corner.y});
        }
    }
    return {box.left(), box.top(), box.right(), box.bottom()};
}

RZ_PathRasterizer& AV_Curve2D::getRasterizer(const RE_GraphicRenderer& graphics)
{
    if (!m_rasterizer)
        m_rasterizer.emplace();
    m_rasterizer->setAntialias(graphics.getAntiAliasing());
    m_rasterizer->setTextured(m_textured);
    // The room left does not count what this rasterizer already holds, so that is added back: with
    // 10 MB left and 2 MB charged, it may hold 12 MB in all.
    m_rasterizer->setStorageLimit(SG_NodeMemory::getRoom() + m_rasterCharge.get());
    return *m_rasterizer;
}

bool AV_Curve2D::chargeRasterizer()
{
    // Belongs after each fillPath() or strokePath() whose result is used, since the path's storage
    // is known only then.
    m_rasterCharge.set(m_rasterizer->getStorageBytes());
    if (!m_rasterizer->isTooLarge())
        return true;
    refuseAsTooLarge();
    return false;
}

void AV_Curve2D::refuseAsTooLarge()
{
    // The exchange reports a refusal once for each change of the curve, however many frames try it
    // again.
    if (!std::exchange(m_tooLarge, true))
        SG_NodeMemory::refuse();
}

const AV_Curve2D::Polylines& AV_Curve2D::getPolylines(const RE_GraphicRenderer& graphics)
{
    if (!m_polylines) {
        AV_CurvePath::Detail detail{.transparent = getTransparency() > 0};
        if (m_fineness)
            detail.fineness = std::clamp(m_fineness->getValue(), 0.0f, 1.0f);
        detail.mostPoints = SG_NodeMemory::getRoom() / sizeof(AV_Vector2);
        m_polylines = getPath().flatten(graphics, detail);
        if (!m_polylines) {
            refuseAsTooLarge();
            // An empty list is kept, so that the next call does not flatten the path again.
            m_polylines.emplace();
        }
        // Capacities are counted, not sizes, because they are what the vectors really occupy.
        size_t bytes = m_polylines->capacity() * sizeof(AV_CurvePath::Polyline);
        for (const AV_CurvePath::Polyline& polyline : *m_polylines)
            bytes += polyline.capacity() * sizeof(AV_Vector2);
        m_charge.set(bytes);
    }
    return *m_polylines;
}

AV_Curve2D::Triangles AV_Curve2D::getTriangles(const RE_GraphicRenderer& graphics)
{
    if (m_triangles)
        return m_triangles;
    const Polylines& polylines = getPolylines(graphics);
    size_t points = 0;
    for (const AV_CurvePath::Polyline& polyline : polylines)
        points += polyline.size();
    // About a triangle for each point, and as much again in the tesselator while it works.
    constexpr size_t kCornersPerTriangle = 3;
    m_partlyTesselated = false;
    // For 1,000 points this asks for room for 6,000 corners. If refused, an empty list is kept, so
    // nothing is tesselated until update() resets it.
    if (!m_charge.mayGrowTo(m_charge.get() + 2 * kCornersPerTriangle * points * sizeof(AV_Corner)))
        return m_triangles = std::make_shared<const std::vector<AV_Corner>>();
    AV_Tesselator tesselator;
    for (const AV_CurvePath::Polyline& polyline : polylines) {
        tesselator.newContour();
        for (const AV_Vector2 point : polyline)
            tesselator.addPoint(point, m_box.generateTexCoord(point));
        tesselator.endContour();
    }
    m_triangles = std::make_shared<const std::vector<AV_Corner>>(tesselator.tesselateQuietly());
    // fill() then tries the path rasterizer, and only what it refuses is filled in part.
    m_partlyTesselated = !tesselator.isComplete();
    // Logged only if the rasterizer cannot take the path either. If it is too large,
    // chargeRasterizer() has already reported that.
    if (m_partlyTesselated && !getRasterizer(graphics).fillPath(graphics, m_points->getValues(), getTypes())
        && chargeRasterizer())
        AV_Tesselator::logIncomplete();
    m_charge.set(m_charge.get() + m_triangles->capacity() * sizeof(AV_Corner));
    return m_triangles;
}

void AV_Curve2D::fill(RE_GraphicRenderer& graphics)
{
    if (m_box.isEmpty() || m_tooLarge)
        return;
    m_filledAsPath = graphics.getHighQuality() && paintPath(graphics);
    if (m_filledAsPath || m_tooLarge)
        return;
    claimNode();
    auto* primary = getPrimary<AV_Curve2D>();
    AV_Curve2D& owner = primary ? *primary : *this;
    // The list is shared, not copied, and it stays alive for this object's isHit() even when the
    // primary drops its own in update().
    m_triangles = owner.getTriangles(graphics);
    // The tesselator gives up on a path of some ten thousand lines, which the path rasterizer fills at once.
    if (owner.m_partlyTesselated && ((m_filledAsPath = paintPath(graphics)) || m_tooLarge))
        return;
    graphics.setMode(RE_Mode::kTriangles);
    for (const AV_Corner& corner : *m_triangles)
        AV_addCorner(graphics, corner, m_textured);
    graphics.end();
}

bool AV_Curve2D::paintPath(RE_GraphicRenderer& graphics)
{
    const bool prepared = getRasterizer(graphics).fillPath(graphics, m_points->getValues(), getTypes());
    // The charge is settled before the result is looked at, as a failed attempt may have left
    // storage behind too.
    if (!chargeRasterizer() || !prepared)
        return false;
    m_rasterizer->setBounds(graphics, projectBox(graphics));
    m_rasterizer->paint(graphics);
    return true;
}

void AV_Curve2D::outline(RE_GraphicRenderer& graphics)
{
    if (m_box.isEmpty() || isInvisible() || m_tooLarge)
        return;
    if (!getLineMaterial())
        graphics.setLineWidth(1);
    const bool prepared = getRasterizer(graphics).strokePath(graphics, m_points->getValues(), getTypes());
    if (!chargeRasterizer())
        return;
    if (prepared) {
        RZ_BoundingBox box = projectBox(graphics);
        // A stroke reaches beyond the path's own box, and without this its edges would be cut off.
        RZ_PathRasterizer::growByLineWidth(graphics, box);
        m_rasterizer->setBounds(graphics, box);
        m_rasterizer->paint(graphics);
        return;
    }
    // Wide lines of a million points take seconds, which a process that is asked to end does not wait for.
    constexpr size_t kPointsBetweenLooks = 4096;
    size_t drawn = 0;
    for (const AV_CurvePath::Polyline& polyline : getPolylines(graphics)) {
        if (polyline.size() < 2)
            continue;
        // A filled shape is closed, so its outline also joins the last point to the first.
        graphics.setMode(isFilled() ? RE_Mode::kLineLoop : RE_Mode::kLineStrip);
        for (const AV_Vector2 point : polyline) {
            // Leaves the loop rather than the method, so that end() still completes what setMode()
            // began.
            if (++drawn % kPointsBetweenLooks == 0 && OS_isInterruptRequested())
                break;
            graphics.vertex(point.x, point.y);
        }
        graphics.end();
    }
}

bool AV_Curve2D::isHit(const AV_Event& event)
{
    if (!isFilled())
        return false;
    // Before the first fill() there may be no triangles, and then nothing is hit.
    if (!m_filledAsPath)
        return m_triangles && AV_isInTriangles(event.getLocalPosition(), *m_triangles);
    // The rasterizer has the path where it was last drawn, which it may since have left for good.
    const RE_Point pixel = event.getPosition();
    // Converts frame pixels to the rasterizer's grid: at a scale of 4, pixel 10 becomes 40. The
    // factor 1.0 makes the product a double, so it cannot overflow an int before it is saturated.
    const auto scaled = [this](int position) {
        return UT_saturate<int>(1.0 * position * m_rasterizer->getScale());
    };
    return getBounds().contains(pixel) && m_rasterizer->contains(scaled(pixel.x), scaled(pixel.y));
}
