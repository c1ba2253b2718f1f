#pragma once

#include "player/presenter/AV_Event.h"

class RE_GraphicRenderer;

/// Follows the pointer from group to group: tells each when it comes and goes, holds on to one from a press
/// to the release, and chooses the cursor.
class AV_PointerRouter {
public:
    /// Delivers an event that has been through the scene objects, and so knows what it hit.
    void deliver(AV_Event& event, RE_GraphicRenderer& graphics);

    /// Whether the pointer was over that group, and now is over none.
    bool forget(const AV_Object& group);

private:
    void deliverCaptured(AV_Event& event, RE_GraphicRenderer& graphics);
    void deliverFree(AV_Event& event, RE_GraphicRenderer& graphics);

    AV_Object* m_group = nullptr;
    bool m_capturing = false;
    bool m_inside = false; ///< Of the captured group.
};
