#include "player/presenter/texture/AV_BasicTexture.h"

#include "general/os/OS_Debug.h"

OS_Status AV_BasicTexture::render(RE_Renderer& renderer, double /*time*/)
{
    if (!m_still) {
        m_still = fetchStillImage();
        recountChangesUnasked();
        if (!m_still)
            return kOk;
        // The frames after this one, which the scene may otherwise skip, show it too.
        markChanged();
        OS_LOG_WARNING("texture", "the new image %s has size %dx%d and trs=%d", getName(), getWidth(),
                       getHeight(), getImage().transparent);
    }
    upload(graphicsOf(renderer), m_still->getImage());
    graphicsOf(renderer).setBlending(m_still->getImage().transparent);
    return kOk;
}
