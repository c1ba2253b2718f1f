#pragma once

#include "player/presenter/bindable/AV_BindableManager.h"
#include "player/presenter/grouping/AV_Group.h"

/// A group with an upright rectangle of the frame to itself, and with its own stacks of bindable nodes. The
/// transforms above it move and scale that rectangle, not what it shows.
class AV_Layer : public AV_Group {
public:
    /// A layer records the occluder of its background at every pass.
    [[nodiscard]] bool isPrepareIdleWhenClean() const override { return false; }

    using AV_Group::AV_Group;

    void update(SG_Field* field) override;
    [[nodiscard]] AV_Object* getLayer() final { return this; }
    [[nodiscard]] AV_BindableManager* getBindableManager() final { return &m_bindables; }

    /// A point of the frame, in pixels from the centre of the layer's rectangle with y upwards: where what
    /// the layer shows is drawn from.
    [[nodiscard]] AV_Vector2 toScene(RE_Point framePosition) const;

protected:
    /// A rectangle that holds no pixel and overlaps nothing.
    static constexpr RE_Rectangle kEmpty{4096, 4096, -1, -1};

    OS_Status init() override;

    /// Works out both of the following from the top matrix, and tells whether they have changed.
    bool computePlacement(const RE_GraphicRenderer& graphics);
    /// In frame pixels.
    [[nodiscard]] const RE_Viewport& getPlacement() const { return m_placement; }
    /// The part of the placement that the enclosing layers leave.
    [[nodiscard]] const RE_Rectangle& getClip() const { return m_clip; }

private:
    /// A size that stands for the whole extent of the frame.
    static constexpr float kWhole = -1;

    [[nodiscard]] RE_Viewport computeSize(const RE_GraphicRenderer& graphics) const;

    SG_SFVec2f* m_size = nullptr;
    AV_BindableManager m_bindables{*this};
    RE_Viewport m_placement;
    RE_Rectangle m_clip = kEmpty;
};
