#pragma once

#include "player/presenter/AV_Object.h"

/// Holds encoded scene commands, and applies them inside the notification that triggers it. They may remove
/// anything, this object included.
class AV_Conditional final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    void update(SG_Field* field) override;

private:
    class Execution;

    OS_Status init() override;

    void execute();

    SG_SFBool* m_activate = nullptr;
    SG_SFBool* m_reverseActivate = nullptr;
    SG_SFString* m_buffer = nullptr;
    SG_SFBool* m_isActive = nullptr;
    bool m_executing = false;
};
