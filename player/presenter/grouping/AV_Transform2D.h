#pragma once

#include "player/presenter/grouping/AV_Group.h"

/// A group that scales, rotates and moves its children.
class AV_Transform2D final : public AV_Group {
public:
    using AV_Group::AV_Group;

    void update(SG_Field* field) override;
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    /// Its own members with the group's.
    void fetchParts(int depth) const override;
    /// The translation and its copy, which a route moves in each frame.
    void fetch(int depth) const override;

private:
    OS_Status init() override;

    /// Copies the values of the fields other than the translation.
    void keepPlacement();
    [[nodiscard]] RE_Matrix computeMatrix() const;

    SG_SFVec2f* m_translation = nullptr;
    SG_SFVec2f* m_scale = nullptr;
    SG_SFVec2f* m_center = nullptr;
    SG_SFFloat* m_rotationAngle = nullptr;
    SG_SFFloat* m_scaleOrientation = nullptr;
    /// The fields' values, copied as they change: a moving transform is recomputed in every frame, and
    /// reading the fields would then visit an object of the scene graph for each of them.
    SG_SFVec2f::Value m_lastTranslation{};
    SG_SFVec2f::Value m_lastScale{1, 1};
    SG_SFVec2f::Value m_lastCenter{};
    float m_lastRotationAngle = 0;
    float m_lastScaleOrientation = 0;
    RE_Matrix m_matrix; ///< As of the last first pass.
};
