#pragma once

#include "player/presenter/AV_Object.h"

/// Presents a Script node. However often the node is used, it is one script: the node's objects share a
/// runner, which owns the script host, hands it the node's events and replaces it when the url changes.
class AV_Script final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    void endCascade(double time) override;
    bool needRender(RE_Renderer&) override { return true; }

private:
    class Runner;

    OS_Status init() override;
    OS_Status destroy() override;

    /// Kept until the object is freed, as a call of the runner may be on the stack when the object goes.
    std::shared_ptr<Runner> m_runner;
};
