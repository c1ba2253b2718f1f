#pragma once

#include "player/presenter/AV_Object.h"

/// Hands the presentation's title and description to the host, once.
class AV_WorldInfo final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

private:
    OS_Status init() override;
};
