#pragma once

#include "general/scenegraph/SG_Weak.h"

#include <cstdint>
#include <memory>

class SG_Scene;

/// The changes to a scene that share one time stamp. A frame owns the frames chained after it.
/// A decoder builds frames; the presenter applies them while it holds the scene's mutex.
class SG_Frame {
public:
    enum class Kind : uint8_t { kAnimation = 0, kUpdate = 1 };

    SG_Frame(const SG_Frame&) = delete;
    SG_Frame& operator=(const SG_Frame&) = delete;
    virtual ~SG_Frame();

    /// Seconds.
    [[nodiscard]] double getTime() const { return m_time; }

    /// `kUpdate` is an `SG_UpdateFrame`.
    [[nodiscard]] Kind getKind() const { return m_kind; }

    [[nodiscard]] SG_Frame* getNext() const { return m_next.get(); }

    /// Adds a frame, or a chain, at the end of this frame's chain.
    void append(std::unique_ptr<SG_Frame> frame);

    /// Applies this frame only, not those after it. False when any of its changes failed.
    virtual bool apply(SG_Scene& scene) = 0;

    /// For `SG_Weak`.
    [[nodiscard]] const SG_Lifetime& getLifetime() const { return m_lifetime; }

protected:
    SG_Frame(double time, Kind kind);

    void deleteFollowingFrames();

private:
    std::unique_ptr<SG_Frame> m_next;
    SG_Weak<SG_Frame> m_lastKnown; // Where `append` resumes its search for the end.
    SG_Lifetime m_lifetime;
    double m_time;
    Kind m_kind;
};
