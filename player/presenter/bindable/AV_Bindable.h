#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/bindable/AV_BindableManager.h"

/// A node of which one in each layer is bound. It is in the stack of its layer, or else of the scene, from
/// init() to destroy().
class AV_Bindable : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    [[nodiscard]] virtual AV_BindableType getBindableType() const = 0;

    /// Reports the state through "isBound"; it does not move the node in its stack.
    void setBound(bool bound);

    /// The primary object of a bindable node; null for any other node.
    [[nodiscard]] static AV_Bindable* of(const SG_Node& node);

    void update(SG_Field* field) override;

protected:
    OS_Status init() override;
    OS_Status destroy() override;

private:
    SG_SFBool* m_setBind = nullptr;
    SG_SFBool* m_isBound = nullptr;
    AV_BindableManager* m_manager = nullptr;
};
