#pragma once

#include "player/presenter/AV_Object.h"

/// Presents an instance of a PROTO through the root of its body. The body's parent is the instance's, so that
/// to everything in it the body stands where the instance does.
class AV_ProtoInstance final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// The body scene's notice before (null) and after its root node changes.
    void update(SG_Field* field) override;

    OS_Status start(double time) override;
    OS_Status stop() override;
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    /// The body's objects stand beside the instance and take their marks there.
    [[nodiscard]] bool isPrepareIdleWhenClean() const override { return false; }
    OS_Status render(RE_Renderer& renderer, double time) override;
    OS_Status processEvent(AV_Event& event) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    AV_Owned<> m_body;
};
