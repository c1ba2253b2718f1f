/*
 * Turns a back-end's name into a running device: findFactory() finds the module and its factory
 * function, the load methods call that for a renderer, init() opens what was loaded, and the
 * release methods drop renderers before modules.
 */
#include "player/renderer/RE_Renderer.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/RE_BackEnds.h"

#include <tuple>

namespace {

/// Opens the library unless one is held already, and lets it go when it lacks the entry point.
template <typename Factory>
Factory* findFactory(OS_Library& library, const char* name, const char* entryPoint)
{
    // A library already held is used whatever `name` says; only the factory still sees the name.
    if (!library && OS_loadLibrary(name, library) != kOk)
        return nullptr;
    Factory* factory = nullptr;
    if (OS_getSymbol(library, entryPoint, factory) != kOk)
        library = {};
    return factory;
}

} // namespace

bool RE_Renderer::loadGraphicRenderer(const char* name, const char* option, void* window)
{
    if (m_graphicRenderer)
        m_graphicRenderer->close();
    m_graphicRenderer.reset();

    if (auto* factory = findFactory<RE_GraphicFactory>(m_graphicLibrary, name, kGraphicEntryPoint))
        m_graphicRenderer = factory(name, option, window);
    return m_graphicRenderer != nullptr;
}

bool RE_Renderer::loadSoundRenderer(const char* name, void* handle)
{
    // The old renderer goes without a close(), and before the module that holds its destructor's
    // code. The emptied library makes findFactory() load by the new name.
    m_soundRenderer.reset();
    m_soundLibrary = {};

    const char* entryPoint = RE_getSoundEntryPoint(name);
    if (!entryPoint)
        return false;
    if (auto* factory = findFactory<RE_SoundFactory>(m_soundLibrary, name, entryPoint))
        m_soundRenderer = factory(name, handle);
    return m_soundRenderer != nullptr;
}

OS_Status RE_Renderer::init()
{
    if (m_graphicRenderer)
        m_graphicRenderer->init();
    if (m_soundRenderer && m_soundRenderer->init() != kOk)
        OS_LOG_WARNING("RE_Renderer::init()", "an error occured while initializing SoundRenderer");
    return kOk;
}

void RE_Renderer::release()
{
    if (m_graphicRenderer)
        m_graphicRenderer->close();
    m_graphicRenderer.reset();
    if (m_soundRenderer)
        std::ignore = m_soundRenderer->close();
    // The display is null by now, so this deletes only the sound renderer, then drops both
    // modules.
    releaseNoClose();
}

void RE_Renderer::releaseNoClose()
{
    // Dropping a library first could leave these destructors without their code.
    m_graphicRenderer.reset();
    m_soundRenderer.reset();
    m_soundLibrary = {};
    m_graphicLibrary = {};
}
