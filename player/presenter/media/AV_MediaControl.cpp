/*
 * Turns a node's fields into play requests on a shared media context. A new URL reopens the media
 * and asks them to play; a change to the range, speed, preroll or enabled field reaches them only
 * while the control is enabled. When another control takes the context, disable() switches this
 * node's enabled field off.
 */
#include "player/presenter/media/AV_MediaControl.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

OS_Status AV_MediaControl::init()
{
    // The URL comes before the range, so that only "enabled" makes the first request to play.
    follow(m_url, "url");
    observe(m_speed, "mediaSpeed");
    observe(m_startTime, "mediaStartTime");
    observe(m_stopTime, "mediaStopTime");
    observe(m_preRoll, "preRoll");
    follow(m_mute, "mute");
    follow(m_enabled, "enabled");
    find(m_isPreRolled, "isPreRolled");
    return kOk;
}

OS_Status AV_MediaControl::destroy()
{
    releaseMedia();
    return kOk;
}

void AV_MediaControl::update(SG_Field* field)
{
    if (field == m_url) {
        openMedia();
        requestPlay();
    } else if (field == m_mute) {
        if (m_context)
            m_context->setMute(m_mute->getValue());
    } else if (m_context && isEnabled()) {
        if (field == m_enabled)
            m_context->setMediaControl(*this);
        requestPlay();
    }
}

void AV_MediaControl::disable()
{
    if (!m_enabled)
        OS_LOG_WARNING(nullptr, "Can't get the enabled field of a MediaControl node");
    else if (m_enabled->getValue())
        send(m_enabled, false);
}

OS_Status AV_MediaControl::render(RE_Renderer& /*renderer*/, double /*time*/)
{
    // checkPreRolled() is asked last because its single true is used up by asking; a disabled
    // control must not consume it.
    if (isEnabled() && m_context && m_preRoll && m_preRoll->getValue() && m_context->checkPreRolled())
        send(m_isPreRolled, true);
    return kOk;
}

void AV_MediaControl::openMedia()
{
    releaseMedia();
    if (m_url->getCount() > 0)
        getScene().createMediaObject(*m_url, 0, m_context);
    else
        OS_LOG_WARNING("update", "%s: url is NULL", getName());
}

void AV_MediaControl::releaseMedia()
{
    // Other nodes may keep the context alive, so it must drop its pointer to this control before
    // the reference goes.
    if (m_context)
        m_context->forgetMediaControl(*this);
    m_context.reset();
}

void AV_MediaControl::requestPlay()
{
    // During init() the URL arrives while the range fields are still null, and this test holds
    // that first request back.
    if (m_context && m_startTime && m_stopTime && m_speed && m_preRoll)
        m_context->play(m_startTime->getValue(), m_stopTime->getValue(), m_speed->getValue(),
                        m_preRoll->getValue());
}
