#pragma once

#include "player/presenter/AV_Object.h"

/// Hands the values of a FontStyle node to its Text, once: later changes are not followed.
class AV_FontStyle final : public AV_Object {
public:
    using AV_Object::AV_Object;

private:
    OS_Status init() override;
};
