#include "player/presenter/ScriptNode/AV_Script.h"

#include "player/presenter/ScriptNode/ES_ScriptNode.h"

OS_Status AV_Script::init()
{
    if (!find(m_url, "url"))
        return missingField("url", "Script");
    for (const char* name : {"mustEvaluate", "directOutput"}) {
        if (!getNode()->getFieldByName(name))
            std::ignore = missingField(name, "Script");
    }
    for (int i = 0; i < getNode()->getFieldCount(); ++i) {
        if (SG_Field* field = getNode()->getField(i); field && SG_receivesEvents(field->getScope()))
            field->addObserver(*this);
    }
    if (getScene().getHostThread().isCurrent() && ES_Engine::hasFrameTime())
        startHost();
    else
        postEvent(m_url);
    return kOk;
}

OS_Status AV_Script::destroy()
{
    m_posted.reset();
    stopHost();
    return kOk;
}

void AV_Script::startHost()
{
    const auto host = std::make_shared<ES_ScriptNode>(AV_ScriptLink(getScene()), *getNode());
    m_host = host;
    host->initialize();
    if (m_host == host && host->hasEventsProcessed())
        getScene().addPreActivable(*this);
}

void AV_Script::stopHost()
{
    getScene().removePreActivable(*this);
    if (!m_host)
        return;
    auto shutDown = [host = std::move(m_host)] { host->shutdown(); };
    if (AV_HostThread& thread = getScene().getHostThread(); thread.isCurrent())
        shutDown();
    else
        thread.post(std::move(shutDown));
}

/// The script will see the field as it is then, so one event stands for all that came meanwhile.
void AV_Script::postEvent(SG_Field* field)
{
    if (!m_posted || !m_posted->insert(field).second)
        return;
    getScene().getHostThread().post([this, field, waiting = std::weak_ptr(m_posted)] {
        if (const auto posted = waiting.lock()) {
            posted->erase(field);
            update(field);
        }
    });
}

void AV_Script::update(SG_Field* field)
{
    if (getNode()->isDeleted())
        return;
    // Once the scripts of a frame have had their time, the event waits for the next.
    if (!getScene().getHostThread().isCurrent() || !ES_Engine::hasFrameTime())
        return postEvent(field);
    if (field == m_url) {
        const auto engine = ES_Engine::acquire(); // It need not restart between the two scripts.
        stopHost();
        if (!m_host && !isRemoved())
            startHost();
    } else if (const auto host = m_host) {
        host->processEvent(*field, m_time);
    }
    m_eventsPending = true;
}

void AV_Script::tick(double time)
{
    m_time = time;
    if (const auto host = m_host; host && m_eventsPending && ES_Engine::hasFrameTime()) {
        host->eventsProcessed(time);
        m_eventsPending = false;
    }
}

OS_Status AV_Script::render(RE_Renderer&, double time)
{
    m_time = time;
    return kOk;
}
