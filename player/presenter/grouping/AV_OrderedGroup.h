#pragma once

#include "player/presenter/grouping/AV_Group.h"

/// A group that draws its children by ascending "order". Those without a value come last, and equal values
/// keep the children's order.
class AV_OrderedGroup final : public AV_Group {
public:
    using AV_Group::AV_Group;

    void update(SG_Field* field) override;
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    OS_Status processEvent(AV_Event& event) override;
    [[nodiscard]] bool canBlitDirectly() const override;

private:
    OS_Status init() override;
    void sortChildren(std::span<int> positions) const override;

    SG_MFFloat* m_order = nullptr;
};
