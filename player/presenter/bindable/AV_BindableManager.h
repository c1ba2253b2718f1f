#pragma once

#include "player/presenter/AV_PointerArray.h"

#include <array>

class AV_Bindable;
class AV_Object;

/// Of MPEG-4's bindable nodes, only Background2D is presented.
enum class AV_BindableType { kBackground2D = 0 };

/// The stacks of bindable nodes of the scene or of one layer, which owns the manager and hears of every
/// change through AV_Object::updateBindable(). The node on top of a stack is the bound one.
class AV_BindableManager {
public:
    explicit AV_BindableManager(AV_Object& owner) : m_owner(owner) {}

    /// Puts a node at the bottom of its stack; the first of its type is thereby bound.
    void bind(AV_Bindable& bindable);
    /// Takes a node out of its stack; if it was bound, the next one is.
    void unbind(AV_Bindable& bindable);

    /// Moves a node to the top or, for null, the top node to the bottom.
    void setActive(AV_Bindable* bindable, AV_BindableType type);
    [[nodiscard]] AV_Bindable* getActive(AV_BindableType type) const
    {
        return m_stacks[static_cast<size_t>(type)].get(0);
    }

private:
    using Stack = AV_PointerArray<AV_Bindable>;

    static constexpr size_t kTypeCount = 6;

    [[nodiscard]] Stack& stackOf(AV_BindableType type) { return m_stacks[static_cast<size_t>(type)]; }
    void announce(AV_BindableType type, AV_Bindable* previous);

    AV_Object& m_owner;
    std::array<Stack, kTypeCount> m_stacks;
};
