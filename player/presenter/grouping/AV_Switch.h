#pragma once

#include "player/presenter/grouping/AV_Group.h"

/// Shows one of its "choice" nodes, or none. A new choice takes effect at the next start or first pass.
class AV_Switch final : public AV_Group {
public:
    using AV_Group::AV_Group;

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    /// Only the chosen branch is walked, so marks below are never taken.
    [[nodiscard]] bool isPrepareIdleWhenClean() const override { return false; }
    /// Keeps no areas of its choices.
    [[nodiscard]] RE_Rectangle getDrawnArea() const override { return kDrawsEverywhere; }
    OS_Status render(RE_Renderer& renderer, double time) override;
    OS_Status processEvent(AV_Event& event) override;

private:
    static constexpr int kNone = -1;

    OS_Status init() override;
    OS_Status offerToChildren(AV_Event& event) override;

    void changeChoices();
    void applyChoice();
    void leaveBranch(RE_Renderer& renderer, AV_Object& branch);

    SG_MFNode* m_choice = nullptr;
    SG_SFInt32* m_whichChoice = nullptr;
    int m_requested = kNone;
    int m_current = kNone;
    int m_toStop = kNone;
    int m_toStart = kNone;
};
