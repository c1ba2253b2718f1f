#pragma once

#include "general/scenegraph/SG_DeferredFree.h"
#include "general/scenegraph/SG_Scene.h"

/// Brackets a call from the host into the scene objects: holds the scene graph's mutex, and puts off freeing
/// what is removed until the call ends.
class AV_SceneAccess {
public:
    explicit AV_SceneAccess(const SG_Scene* sceneGraph) : m_lock(sceneGraph) {}

private:
    SG_SceneLock m_lock;
    SG_DeferredFree m_deferred; ///< Declared last, so that it frees under the lock.
};
