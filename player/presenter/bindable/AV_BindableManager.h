#pragma once

#include "player/presenter/AV_PointerArray.h"

#include <array>

class AV_Bindable;
class AV_Object;

/// Of MPEG-4's bindable nodes, only Background2D is presented.
enum class AV_BindableType { kBackground2D = 0 };

/// The bindable nodes of the scene or of one layer, which owns the manager and hears of every change of the
/// bound node through AV_Object::updateBindable().
///
/// Each type has a stack, as in ISO/IEC 14772-1 (4.6.10): the node on top is bound, and a node is on the
/// stack only from a set_bind TRUE, or from its start as the first of its type, to its set_bind FALSE. With
/// the stack empty no node is bound.
class AV_BindableManager {
public:
    /// While one lasts, the owner is going or its nodes are all replaced: nodes leave without binding the
    /// next one and without a word, and none is bound.
    class TearDown {
    public:
        explicit TearDown(AV_BindableManager& manager) : m_manager(manager) { ++m_manager.m_tearingDown; }
        TearDown(const TearDown&) = delete;
        TearDown& operator=(const TearDown&) = delete;
        ~TearDown() { --m_manager.m_tearingDown; }

    private:
        AV_BindableManager& m_manager;
    };

    explicit AV_BindableManager(AV_Object& owner) : m_owner(owner) {}

    /// A node joins when it starts. The first of its type, or one that comes when no other is bound, is
    /// bound at once.
    void bind(AV_Bindable& bindable);
    /// A node leaves when it goes. If it was bound, the next one on the stack is.
    void unbind(AV_Bindable& bindable);

    /// set_bind TRUE: puts the node on top of its stack, unless it is there already.
    void setActive(AV_Bindable& bindable);
    /// set_bind FALSE: takes the node off its stack, and binds the next one if it was bound.
    void setInactive(AV_Bindable& bindable);

    /// The bound node, or null.
    [[nodiscard]] AV_Bindable* getActive(AV_BindableType type) const { return typeOf(type).stack.get(0); }

private:
    struct Type {
        AV_PointerArray<AV_Bindable> members; ///< Every node that has joined, in the order they came.
        AV_PointerArray<AV_Bindable> stack;   ///< Those on the stack, the bound one first.
    };

    static constexpr size_t kTypeCount = 6;

    [[nodiscard]] Type& typeOf(AV_BindableType type) { return m_types[static_cast<size_t>(type)]; }
    [[nodiscard]] const Type& typeOf(AV_BindableType type) const
    {
        return m_types[static_cast<size_t>(type)];
    }
    /// Takes a node off its stack; if it was on top, the next one is bound.
    void pop(AV_Bindable& bindable);
    void announce(AV_BindableType type, AV_Bindable* previous);

    AV_Object& m_owner;
    std::array<Type, kTypeCount> m_types;
    int m_tearingDown = 0;
};
