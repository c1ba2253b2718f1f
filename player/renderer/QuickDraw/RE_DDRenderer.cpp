#include "player/renderer/QuickDraw/RE_DDRenderer.h"

#include "general/os/OS_Debug.h"

bool RE_DDRenderer::init()
{
    selectPlainWhite();
    return RE_BliterRenderer::init();
}

bool RE_DDRenderer::flush(const RE_Rectangle& area)
{
    followPort();
    return m_bliter.flush(area);
}

std::optional<RE_ScreenFormat> RE_DDRenderer::hasDirectScreenAccess()
{
    // Nothing is flushed during a direct blit, which would otherwise go on drawing into a port that is gone.
    followPort();
    return m_bliter.hasDirectScreenAccess();
}

void RE_DDRenderer::followPort()
{
    PL_Window* port = PL_getPort();
    if (m_window || port == m_boundPort)
        return;
    OS_LOG_TRACE("DirectX", "the graphic port has changed %p %p", static_cast<void*>(port),
                 static_cast<void*>(m_boundPort));
    m_boundPort = port;
    m_bliter.setWindow(port);
}
