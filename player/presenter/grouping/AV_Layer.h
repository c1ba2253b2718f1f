#pragma once

#include "player/presenter/bindable/AV_BindableManager.h"
#include "player/presenter/grouping/AV_Group.h"
#include "player/presenter/scene/AV_TurnedClip.h"

#include <optional>

/// A group with a rectangle of the frame to itself, and with its own stacks of bindable nodes. The transforms
/// above it move and scale that rectangle, not what it shows; where they also turn, mirror or shear it, what
/// it shows turns with it, and it is clipped to that parallelogram.
class AV_Layer : public AV_Group {
public:
    /// A layer records the occluder of its background at every pass.
    [[nodiscard]] bool isPrepareIdleWhenClean() const override { return false; }
    /// A layer draws its background too, and may keep what lay outside a turned clip.
    [[nodiscard]] RE_Rectangle getDrawnArea() const override { return kDrawsEverywhere; }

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
    /// The part of the placement that the enclosing layers leave; where the layer is turned, around the part
    /// of the parallelogram that they leave.
    [[nodiscard]] const RE_Rectangle& getClip() const { return m_clip; }
    /// How the layer's axes lie in the frame, with y upwards, where they are not its own.
    [[nodiscard]] const std::optional<RE_Matrix>& getTurn() const { return m_turn; }
    [[nodiscard]] const std::optional<AV_TurnedClip>& getTurnedClip() const { return m_turnedClip; }
    /// Whether the pixel at that place shows what the layer draws.
    [[nodiscard]] bool shows(RE_Point framePosition) const;

private:
    /// A size that stands for the whole extent of the frame.
    static constexpr float kWhole = -1;

    /// In frame pixels, along the layer's own axes.
    [[nodiscard]] AV_Vector2 computeExactSize(const RE_GraphicRenderer& graphics) const;
    [[nodiscard]] RE_Viewport computeSize(const RE_GraphicRenderer& graphics) const;
    [[nodiscard]] static std::optional<RE_Matrix> computeTurn(const RE_GraphicRenderer& graphics);
    [[nodiscard]] AV_TurnedClip computeTurnedClip(AV_TurnedClip::Point centre, AV_Vector2 size) const;

    SG_SFVec2f* m_size = nullptr;
    AV_BindableManager m_bindables{*this};
    RE_Viewport m_placement;
    RE_Rectangle m_clip = kEmpty;
    std::optional<RE_Matrix> m_turn;
    std::optional<AV_TurnedClip> m_turnedClip;
};
