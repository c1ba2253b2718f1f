/*
 * Stands in for the root of its body scene: it builds one object for that root and passes start,
 * stop, both passes and events on to it. update alone makes and replaces that object, so init
 * calls it for the first one.
 */
#include "player/presenter/grouping/AV_ProtoInstance.h"

#include "general/scenegraph/SG_Proto.h"
#include "player/presenter/AV_Scene.h"

OS_Status AV_ProtoInstance::init()
{
    SG_Scene& body = getNode()->asProto()->getBodyScene();
    body.addObserver(*this);
    update(&body.getRootField());
    return kOk;
}

OS_Status AV_ProtoInstance::destroy()
{
    m_body.reset();
    return kOk;
}

void AV_ProtoInstance::update(SG_Field* field)
{
    if (m_body) {
        std::ignore = m_body->stop();
        m_body.reset();
        getScene().invalidate();
    }
    // The notice with a null field ends here, with the old body already stopped and dropped.
    if (!field || isRemoved())
        return;
    m_body = create(*getParent(), getNode()->asProto()->getBodyScene().getRootNode(), getLayer());
    if (m_body)
        std::ignore = m_body->initialise();
    // A body that arrives while the instance is running has missed start, so it is started here.
    if (m_body && isStarted())
        std::ignore = m_body->start(getScene().getTime());
}

OS_Status AV_ProtoInstance::start(double time)
{
    if (m_body)
        std::ignore = m_body->start(time);
    return AV_Object::start(time);
}

OS_Status AV_ProtoInstance::stop()
{
    if (m_body)
        std::ignore = m_body->stop();
    return AV_Object::stop();
}

void AV_ProtoInstance::prepare(RE_Renderer& renderer, bool parentChanged)
{
    if (m_body)
        m_body->prepare(renderer, parentChanged);
}

OS_Status AV_ProtoInstance::render(RE_Renderer& renderer, double time)
{
    if (m_body)
        renderPart(*m_body, renderer, time);
    return kOk;
}

OS_Status AV_ProtoInstance::processEvent(AV_Event& event)
{
    if (m_body)
        std::ignore = m_body->processEvent(event);
    return kOk;
}
