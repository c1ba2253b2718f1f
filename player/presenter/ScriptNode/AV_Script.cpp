#include "player/presenter/ScriptNode/AV_Script.h"

#include "player/presenter/ScriptNode/ES_ScriptNode.h"
#include "player/presenter/media/AV_MediaCreator.h"

#include <set>

/// The script of a Script node, for every object that presents the node. The first of these objects is the
/// node's primary, and the one that the scene tells of the end of each cascade while the script has
/// eventsProcessed; when it goes, the next takes its place, and the last one shuts the script down.
///
/// Calls come on the host's thread, or under the scene graph's mutex; events that come otherwise, or when
/// the scripts of a frame have had their time, wait for the host's thread.
class AV_Script::Runner final : public SG_Observer, public std::enable_shared_from_this<Runner> {
public:
    Runner(AV_Script& first, SG_MFString& url)
        : m_scene(first.getScene()), m_node(first.getNode()), m_url(url)
    {
        m_objects.push_back(&first);
    }

    /// Observes the node's inputs, its url among them, and starts the script.
    void start();
    void join(AV_Script& object) { m_objects.push_back(&object); }
    void leave(AV_Script& object);

    void update(SG_Field* field) override;
    /// Runs eventsProcessed once in a cascade, when events have come.
    void endCascade(double time);

private:
    void startWhenAllowed();
    void startHost();
    void stopHost();
    void postEvent(SG_Field* field);
    void noteEvents();
    [[nodiscard]] int64_t getCascade() const;
    /// Null for none.
    void tickWith(AV_Script* object);

    AV_Scene& m_scene;
    SG_NodePin m_node;
    SG_MFString& m_url;
    std::vector<AV_Script*> m_objects; ///< Empty once the script has been shut down for good.
    AV_Script* m_ticked = nullptr;     ///< The first object, while the script has eventsProcessed.
    /// Every call holds a share, since what a script sends may replace the host or remove every object.
    std::shared_ptr<ES_ScriptNode> m_host;
    /// The fields whose events wait for the host's thread. The script will see each field as it is then, so
    /// one event stands for all that came meanwhile.
    std::set<SG_Field*> m_posted;
    bool m_eventsPending = false;
    bool m_startPending = false; ///< Until the first start, which waits for the objects that are being made.
    /// Of the last eventsProcessed. Events that come after it in the same cascade wait for the next one.
    int64_t m_processedCascade = -1;
};

void AV_Script::Runner::start()
{
    for (int i = 0; i < m_node->getFieldCount(); ++i) {
        if (SG_Field* field = m_node->getField(i); field && SG_receivesEvents(field->getScope()))
            field->addObserver(*this);
    }
    // The events that initialize() sends must find the objects of the nodes after this one, which are being
    // made; and a script that takes an event before its own initialize() has run, runs that first.
    m_startPending = true;
    m_scene.afterInitialising([runner = weak_from_this()] {
        if (const auto self = runner.lock(); self && self->m_startPending)
            self->startWhenAllowed();
    });
}

void AV_Script::Runner::startWhenAllowed()
{
    if (m_scene.getHostThread().isCurrent() && ES_Engine::hasFrameTime())
        startHost();
    else
        postEvent(&m_url);
}

void AV_Script::Runner::leave(AV_Script& object)
{
    const bool wasTicked = m_ticked == &object;
    if (wasTicked)
        tickWith(nullptr);
    std::erase(m_objects, &object);
    // An object that the script makes as it shuts down is a new start.
    object.handNodeTo(m_objects.empty() ? nullptr : m_objects.front());
    if (m_objects.empty()) {
        stopObserving();
        m_posted.clear();
        stopHost();
    } else if (wasTicked) {
        tickWith(m_objects.front());
    }
}

void AV_Script::Runner::startHost()
{
    m_startPending = false;
    AV_MediaCreator* owner = m_objects.empty() ? nullptr : &m_objects.front()->getMediaOwner();
    const auto host =
        std::make_shared<ES_ScriptNode>(AV_ScriptLink(m_scene, owner ? owner->getLinkBase() : ""), *m_node,
                                        owner ? owner->getSourceURL() : "");
    m_host = host;
    host->initialize();
    if (m_host == host && host->hasEventsProcessed() && !m_objects.empty())
        tickWith(m_objects.front());
}

void AV_Script::Runner::stopHost()
{
    tickWith(nullptr);
    if (!m_host)
        return;
    auto shutDown = [host = std::move(m_host)] { host->shutdown(); };
    if (AV_HostThread& thread = m_scene.getHostThread(); thread.isCurrent())
        shutDown();
    else
        thread.post(std::move(shutDown));
}

void AV_Script::Runner::tickWith(AV_Script* object)
{
    if (m_ticked == object)
        return;
    if (m_ticked)
        m_scene.removePreActivable(*m_ticked);
    m_ticked = object;
    if (object)
        m_scene.addPreActivable(*object);
}

void AV_Script::Runner::postEvent(SG_Field* field)
{
    if (m_objects.empty() || !m_posted.insert(field).second)
        return;
    m_scene.getHostThread().post([field, runner = weak_from_this()] {
        const auto self = runner.lock();
        if (self && self->m_posted.erase(field) > 0)
            self->update(field);
    });
}

void AV_Script::Runner::update(SG_Field* field)
{
    if (m_node->isDeleted() || m_objects.empty())
        return;
    // Once the scripts of a frame have had their time, the event waits for the next.
    if (!m_scene.getHostThread().isCurrent() || !ES_Engine::hasFrameTime())
        return postEvent(field);
    if (field == &m_url) {
        const auto engine = ES_Engine::acquire(); // It need not restart between the two scripts.
        stopHost();
        if (!m_host && !m_objects.empty())
            startHost();
    } else {
        if (m_startPending && !m_objects.empty())
            startHost();
        const auto host = m_host;
        if (!host)
            return noteEvents();
        // An event is stamped with the time at which it was sent: that of the frame, or of the input event,
        // in which the cascade that carries it began (ISO/IEC 14772-1, 4.10.3).
        host->processEvent(*field, m_scene.getTime());
    }
    noteEvents();
}

void AV_Script::Runner::noteEvents()
{
    m_eventsPending = true;
    if (m_ticked && m_processedCascade < getCascade())
        m_scene.awaitCascadeEnd();
}

int64_t AV_Script::Runner::getCascade() const
{
    const SG_Scene* sceneGraph = m_scene.getSceneGraph();
    return sceneGraph ? sceneGraph->getCascade() : 0;
}

void AV_Script::Runner::endCascade(double time)
{
    const auto host = m_host;
    if (!host || !m_eventsPending || m_processedCascade >= getCascade() || !ES_Engine::hasFrameTime())
        return;
    m_eventsPending = false;
    m_processedCascade = getCascade();
    host->eventsProcessed(time);
}

OS_Status AV_Script::init()
{
    if (auto* primary = getPrimary<AV_Script>(); primary && primary != this) {
        if (!primary->m_runner)
            return kInternalError; // The primary has said why.
        m_runner = primary->m_runner;
        m_runner->join(*this);
        return kOk;
    }
    SG_MFString* url = nullptr;
    if (!find(url, "url"))
        return missingField("url", "Script");
    for (const char* name : {"mustEvaluate", "directOutput"}) {
        if (!getNode()->getFieldByName(name))
            std::ignore = missingField(name, "Script");
    }
    claimNode();
    m_runner = std::make_shared<Runner>(*this, *url);
    m_runner->start();
    return kOk;
}

OS_Status AV_Script::destroy()
{
    if (m_runner)
        m_runner->leave(*this);
    return kOk;
}

void AV_Script::endCascade(double time)
{
    if (m_runner)
        m_runner->endCascade(time);
}
