#pragma once

#include <concepts>
#include <utility>

/// What a handle on a node keeps.
enum class SG_Hold { kLife, kMemory };

/// A counted handle on a node. Like a field that holds the node, it keeps the node alive, and the
/// node is deleted when the last field or handle lets it go.
///
/// A handle cannot stop `SG_Node::destroy`. It then keeps only the memory: the node answers
/// `isDeleted`, and its fields can still be read and written without any effect on a scene.
template <typename T, SG_Hold Hold = SG_Hold::kLife>
class SG_Ref {
public:
    SG_Ref() = default;

    SG_Ref(T* node) : m_node(node)
    {
        if (m_node)
            m_node->retain(Hold);
    }

    SG_Ref(const SG_Ref& other) : SG_Ref(other.m_node) {}

    template <typename Derived>
    requires std::convertible_to<Derived*, T*> SG_Ref(const SG_Ref<Derived, Hold>& other)
        : SG_Ref(other.get())
    {}

    SG_Ref(SG_Ref&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}

    SG_Ref& operator=(SG_Ref other) noexcept
    {
        std::swap(m_node, other.m_node);
        return *this;
    }

    ~SG_Ref()
    {
        if (m_node)
            m_node->release(Hold);
    }

    [[nodiscard]] T* get() const { return m_node; }
    T* operator->() const { return m_node; }
    T& operator*() const { return *m_node; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const SG_Ref&) const = default;

    void reset() { *this = SG_Ref(); }

private:
    T* m_node = nullptr;
};

class SG_Node;

using SG_NodeRef = SG_Ref<SG_Node>;

/// Keeps only the memory of a node and its fields: the node is deleted as if the pin were not there.
using SG_NodePin = SG_Ref<SG_Node, SG_Hold::kMemory>;

/// The one way to construct a node of any class.
template <typename T, typename... Args>
[[nodiscard]] SG_Ref<T> SG_makeNode(Args&&... args)
{
    return SG_Ref<T>(new T(std::forward<Args>(args)...));
}
