#pragma once

#include <memory>
#include <vector>

class SG_Node;

/// Puts off freeing until the outermost such scope of this thread ends.
///
/// Any field setter may run routes, commands and scripts, and these may delete the very node whose
/// code is on the stack. Inside a scope a deleted node leaves the scene at once, but every pointer
/// to it and to its fields stays valid. Open one around each frame and each input event:
///
///     std::scoped_lock lock(scene);
///     SG_DeferredFree deferred;
///     for (SG_Node* sensor : sensors)
///         if (!sensor->isDeleted())
///             fire(*sensor);
///
/// Scopes nest and allocate nothing. Every change notification runs inside one.
class SG_DeferredFree {
public:
    SG_DeferredFree();
    SG_DeferredFree(const SG_DeferredFree&) = delete;
    SG_DeferredFree& operator=(const SG_DeferredFree&) = delete;
    ~SG_DeferredFree();

    /// Frees any other object by the same rule: at once when no scope is open. Objects go in the
    /// order given and before the nodes, so their destructors may still look at their node.
    template <typename T>
    static void dispose(std::unique_ptr<T> object)
    {
        if (object)
            disposeObject(std::move(object));
    }

private:
    friend class SG_Node;

    static void disposeObject(std::shared_ptr<const void> object);
    static void disposeNode(SG_Node& node);
    void drain();

    // Filled by calls further down the stack, also when the scope is declared const.
    mutable std::vector<std::shared_ptr<const void>> m_objects;
    mutable SG_Node* m_nodes = nullptr;
};
