#pragma once

#include <memory>

/// The member through which an object tells its `SG_Weak` references that it is gone. The shared
/// flag is made for the first reference, so an object that nobody refers to pays no allocation; one that
/// ends before it has any shares a flag that is never set.
class SG_Lifetime {
public:
    using Flag = std::shared_ptr<const bool>;

    SG_Lifetime() = default;
    SG_Lifetime(const SG_Lifetime&) = delete;
    SG_Lifetime& operator=(const SG_Lifetime&) = delete;
    ~SG_Lifetime()
    {
        if (m_alive && *m_alive)
            *m_alive = false;
    }

    [[nodiscard]] bool hasEnded() const { return m_alive && !*m_alive; }

    [[nodiscard]] Flag getFlag() const
    {
        if (!m_alive)
            m_alive = std::make_shared<bool>(true);
        return m_alive;
    }

    void end()
    {
        if (!m_alive)
            m_alive = endedFlag();
        else if (*m_alive)
            *m_alive = false;
    }

private:
    /// False for good; every thread reads it, none writes it. It owns nothing, so that an object that ends
    /// while the library's statics are torn down, as in an exit from another thread, finds it whole.
    static std::shared_ptr<bool> endedFlag()
    {
        static bool ended = false;
        return {std::shared_ptr<bool>(), &ended};
    }

    mutable std::shared_ptr<bool> m_alive;
};

/// A pointer that turns null when its target is deleted, and keeps nothing alive.
/// Targets are nodes, fields of nodes, scenes, routes and frames.
template <typename T>
class SG_Weak {
public:
    SG_Weak() = default;

    SG_Weak(T* target) : m_target(target), m_alive(target ? target->getLifetime().getFlag() : nullptr) {}

    [[nodiscard]] T* get() const { return m_alive && *m_alive ? m_target : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    /// Tells a target that was deleted from one that was never given.
    [[nodiscard]] bool isExpired() const { return m_alive && !*m_alive; }

    /// Starts loading the flag and the target, which may be gone, into the cache; see SG_Observer::fetch.
    void fetch() const
    {
        __builtin_prefetch(m_alive.get());
        __builtin_prefetch(m_target);
    }

private:
    T* m_target = nullptr;
    SG_Lifetime::Flag m_alive;
};

class SG_Field;
class SG_Node;

using SG_WeakNode = SG_Weak<SG_Node>;

/// Turns null with the node that contains the field. A field outside any node is not tracked.
using SG_WeakField = SG_Weak<SG_Field>;
