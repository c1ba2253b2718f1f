#pragma once

#include "player/presenter/AV_Object.h"

#include <set>

class ES_ScriptNode;

/// Presents a Script node: hands its events to a script host, and replaces the host when the url changes.
class AV_Script final : public AV_Object {
public:
    using AV_Object::AV_Object;

    void update(SG_Field* field) override;
    void tick(double time) override;
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer&) override { return true; }

private:
    OS_Status init() override;
    OS_Status destroy() override;

    void startHost();
    void stopHost();
    void postEvent(SG_Field* field);

    SG_MFString* m_url = nullptr;
    /// Every call holds a share, since what a script sends may replace the host or remove this object.
    std::shared_ptr<ES_ScriptNode> m_host;
    /// The fields whose events wait for the host's thread. Ends with destroy, which the posted work can tell.
    std::shared_ptr<std::set<SG_Field*>> m_posted = std::make_shared<std::set<SG_Field*>>();
    double m_time = 0;
    bool m_eventsPending = false;
};
