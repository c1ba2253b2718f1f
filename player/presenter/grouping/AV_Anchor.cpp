/*
 * Opens a link through the host's shell when pressed. By registering as a sensor of its own group
 * it becomes the hit object for events on its children, and its own consumeEvent then replaces the
 * group's round of the sensors.
 */
#include "player/presenter/grouping/AV_Anchor.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/media/AV_MediaCreator.h"

OS_Status AV_Anchor::init()
{
    const OS_Status status = AV_Group::init();
    find(m_url, "url");
    find(m_parameter, "parameter");
    addSensor(*this);
    return status;
}

OS_Status AV_Anchor::destroy()
{
    removeSensor(*this);
    return AV_Group::destroy();
}

void AV_Anchor::consumeEvent(const AV_Event& event)
{
    if (event.getType() != AV_Event::Type::kPress || !m_url || m_url->getCount() == 0)
        return;
    // Just the first URL is tried.
    const std::string* url = m_url->getString(0);
    const std::string link = url ? AV_MediaCreator::resolveLink(*url, getMediaOwner().getLinkBase()) : "";
    openUrl(link.c_str(), getTarget());
}

const char* AV_Anchor::getTarget() const
{
    constexpr std::string_view kPrefix = "target=";
    const std::string* parameter = m_parameter ? m_parameter->getString(0) : nullptr;
    if (!parameter)
        return nullptr;
    // Both "target=_blank" and "_blank" give "_blank". The result points into the field's string,
    // so it must be used before that changes.
    return parameter->c_str() + (parameter->starts_with(kPrefix) ? kPrefix.size() : 0);
}

void AV_Anchor::openUrl(const char* url, const char* target) const
{
    if (CL_Shell* shell = getScene().getShell())
        shell->openURL(url, target);
    else
        OS_LOG_WARNING("sensor", "An Anchor's link is not followed: the host took no part");
}
