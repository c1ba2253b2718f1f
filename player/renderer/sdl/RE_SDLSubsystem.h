#pragma once

#include <SDL.h>

/// Starts a subsystem of SDL unless it runs already. The host's signal handlers are left alone.
[[nodiscard]] inline bool RE_startSDL(Uint32 subsystem)
{
    return SDL_WasInit(subsystem) != 0 || SDL_Init(subsystem | SDL_INIT_NOPARACHUTE) >= 0;
}

/// Keeps SDL's audio callback from running for its lifetime.
class RE_SDLAudioLock {
public:
    RE_SDLAudioLock() { SDL_LockAudio(); }
    ~RE_SDLAudioLock() { SDL_UnlockAudio(); }
    RE_SDLAudioLock(const RE_SDLAudioLock&) = delete;
    RE_SDLAudioLock& operator=(const RE_SDLAudioLock&) = delete;
};
