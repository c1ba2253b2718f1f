#pragma once

#include "general/os/OS_Library.h"
#include "player/renderer/RE_GraphicRenderer.h"
#include "player/renderer/RE_SoundRenderer.h"

#include <memory>

/// Owns the display back-end and the sound back-end of a client, and the modules that they came from.
/// RE_registerBackEnds() makes the built-in ones available. Owned by the client; host thread only.
class RE_Renderer {
public:
    RE_Renderer() = default;
    /// Over back-ends that come from no module; either may be null.
    RE_Renderer(std::unique_ptr<RE_GraphicRenderer> graphics, std::unique_ptr<RE_SoundRenderer> sound)
        : m_soundRenderer(std::move(sound)), m_graphicRenderer(std::move(graphics))
    {}

    /// Closes and replaces the display back-end: "SDLVideo", "DirectDraw", or "QuickDraw" with the option
    /// "fast" or "secure". The module found by the first call serves the later ones too.
    [[nodiscard]] bool loadGraphicRenderer(const char* name, const char* option, void* window);

    /// Loads "SDLAudio", "DirectSound", "QTSound" or "RealSound". `handle` is the host's window, or for
    /// "RealSound" its audio services.
    [[nodiscard]] bool loadSoundRenderer(const char* name, void* handle);

    /// Opens both devices. Always kOk: a player without sound is still of use, and a display that failed
    /// shows it at the first flush.
    OS_Status init();

    /// Closes both back-ends, then deletes them and lets their modules go.
    void release();
    /// The same without closing first.
    void releaseNoClose();

    /// Null while none is loaded.
    [[nodiscard]] RE_GraphicRenderer* getGraphicRenderer() const { return m_graphicRenderer.get(); }
    [[nodiscard]] RE_SoundRenderer* getSoundRenderer() const { return m_soundRenderer.get(); }

private:
    // The libraries hold the back-ends' code, so they are declared first and destroyed last.
    OS_Library m_graphicLibrary;
    OS_Library m_soundLibrary;
    std::unique_ptr<RE_SoundRenderer> m_soundRenderer;
    std::unique_ptr<RE_GraphicRenderer> m_graphicRenderer;
};
