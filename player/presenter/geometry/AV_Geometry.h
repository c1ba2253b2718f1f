#pragma once

#include "player/presenter/AV_Object.h"

/// The geometry of a Shape. A kind says where it lies, draws itself in the colour and texture that the
/// appearance has set, and tells whether a point hits it. Its update() calls markChanged().
///
/// The base turns that into the frame's bookkeeping: it repaints the old and the new place of a geometry that
/// changed, and skips one that lies outside the clip or behind opaque objects.
class AV_Geometry : public AV_Object {
public:
    using AV_Object::AV_Object;

    void setFilled(bool filled);
    void setTransparency(float transparency);

    /// Whether opaque objects that are drawn later hide this one. Ask exactly once between prepare() and
    /// render(): an occluder leaves the clip list here.
    [[nodiscard]] bool isHidden(RE_GraphicRenderer& graphics);

    /// Whether the geometry lies exactly on the frame.
    [[nodiscard]] virtual bool coversFrame(RE_GraphicRenderer& /*graphics*/) { return false; }

    /// What a Shape asks in place of needRender(renderer), which must not be called.
    [[nodiscard]] bool needRender(RE_Renderer& renderer, bool force) const;
    bool needRender(RE_Renderer& renderer) final;

    void prepare(RE_Renderer& renderer, bool parentChanged) final;
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return m_bounds; }
    OS_Status render(RE_Renderer& renderer, double time) final;
    OS_Status processEvent(AV_Event& event) final;
    void setTexture(AV_Texture* /*texture*/) override {}

protected:
    /// The bounds of a geometry that draws nothing.
    static constexpr RE_Rectangle kNowhere{4096, 4096, -1, -1};
    /// In pixels, of an outline without line properties.
    static constexpr float kOwnLineWidth = 1;

    /// Called whenever the first pass reaches the geometry, and ends in setBounds(). `force` says that the
    /// geometry, its appearance or an ancestor has changed. True if it has called occlude() and that gave
    /// true.
    virtual bool computeBounds(RE_GraphicRenderer& graphics, bool force) = 0;
    virtual void fill(RE_GraphicRenderer& graphics) = 0;
    virtual void outline(RE_GraphicRenderer& graphics) = 0;
    /// The event's local position is in this geometry's coordinates.
    [[nodiscard]] virtual bool isHit(const AV_Event& event) = 0;

    /// Takes the frame pixels that the geometry may touch, its outline included. Both the old and the new
    /// place are repainted when `force` is set or they differ.
    void setBounds(RE_GraphicRenderer& graphics, const RE_Rectangle& bounds, bool force);
    /// The same for a geometry with corners. The mitres of a wide outline can have any length, so this has
    /// outline() traced whenever the geometry has changed, and adds what sticks out of `area`.
    void setMitredBounds(RE_GraphicRenderer& graphics, const RE_Rectangle& area, bool force);
    [[nodiscard]] const RE_Rectangle& getBounds() const { return m_bounds; }

    /// Declares the part of `area` inside the clip opaque; false if there is no such part.
    [[nodiscard]] static bool occlude(RE_GraphicRenderer& graphics, const RE_Rectangle& area);

    /// `area` with so many more pixels on every side.
    [[nodiscard]] static RE_Rectangle widen(const RE_Rectangle& area, int margin);
    /// The pixels by which an outline that is wider than one pixel may stick out.
    [[nodiscard]] int getLineMargin(const RE_GraphicRenderer& graphics) const;

    /// The Shape's material, if it has line properties.
    [[nodiscard]] AV_Material* getLineMaterial() const;

    [[nodiscard]] bool isFilled() const { return m_filled; }
    [[nodiscard]] float getTransparency() const { return m_transparency; }
    [[nodiscard]] bool isInvisible() const { return m_transparency == 1.0f; }

private:
    RE_Rectangle m_bounds = kNowhere;
    RE_Rectangle m_boundsWithoutMitres = kNowhere;
    float m_transparency = 0;
    bool m_filled = false;
    bool m_linesTooLarge = false; ///< Its lines have been left out for want of room, and it has said so.
    // One more than the number of the pass in which the geometry recorded an occluder, or 0: the first pass
    // may leave it out, and the second must then not take back what it recorded in an earlier one.
    uint64_t m_occluderPass = 0;
};

/// Stands in for a geometry node that is missing or not presented.
class AV_EmptyGeometry final : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;

private:
    bool computeBounds(RE_GraphicRenderer&, bool) override { return false; }
    void fill(RE_GraphicRenderer&) override {}
    void outline(RE_GraphicRenderer&) override {}
    bool isHit(const AV_Event&) override { return false; }
};
