#include "player/renderer/sdl/RE_SDLSoundRenderer.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <tuple>
#include <utility>

OS_Status RE_SDLSoundRenderer::init()
{
    if (!RE_startSDL(SDL_INIT_AUDIO)) {
        OS_LOG_ERROR("sdlsound", "Unable to init audio: %s", SDL_GetError());
        return kInternalError;
    }

    SDL_AudioSpec wanted{};
    wanted.freq = kSDLOutputFormat.rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = kSDLOutputFormat.channels;
    wanted.samples = kSDLOutputFormat.framesPerBlock;
    wanted.callback = mixChannels;
    wanted.userdata = this;
    // With no place for the format obtained, SDL converts to whatever the device needs.
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        OS_LOG_ERROR("sdlsound", "Unable to open audio: %s\n", SDL_GetError());
        return kInternalError;
    }
    m_deviceOpen = true;
    return kOk;
}

OS_Status RE_SDLSoundRenderer::close()
{
    if (std::exchange(m_deviceOpen, false) && SDL_WasInit(SDL_INIT_AUDIO)) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_channels.clear();
    return kOk;
}

RE_SoundChannel* RE_SDLSoundRenderer::createChannel(bool buffered)
{
    if (buffered) {
        OS_LOG_ERROR("SDL_AUDIO", "buffer channel is not implememnted");
        return nullptr;
    }
    auto channel = std::make_unique<RE_SDLStreamingSoundChannel>(*this);
    const RE_SDLAudioLock lock;
    return m_channels.emplace_back(std::move(channel)).get();
}

void RE_SDLSoundRenderer::deleteChannel(RE_SoundChannel* channel)
{
    {
        const RE_SDLAudioLock lock;
        std::erase_if(m_channels, [channel](const auto& owned) { return owned.get() == channel; });
    }
    if (m_channels.empty() && m_deviceOpen)
        SDL_PauseAudio(1);
}

void RE_SDLSoundRenderer::setVolume(float volume)
{
    for (const auto& channel : m_channels)
        std::ignore = channel->setVolume(volume);
}

void RE_SDLSoundRenderer::resume() const
{
    if (m_deviceOpen && SDL_GetAudioStatus() == SDL_AUDIO_PAUSED)
        SDL_PauseAudio(0);
}

// SDL hands the buffer over filled with silence.
void RE_SDLSoundRenderer::mixChannels(void* renderer, uint8_t* output, int length)
{
    for (const auto& channel : static_cast<RE_SDLSoundRenderer*>(renderer)->m_channels)
        channel->mix({output, static_cast<size_t>(length)});
}
