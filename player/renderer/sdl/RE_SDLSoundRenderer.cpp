#include "player/renderer/sdl/RE_SDLSoundRenderer.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

/// The longest that closing waits for the device to play what it holds.
constexpr double kLongestPlayOut = 0.25;

} // namespace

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
        playOut();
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

/// Lets the device play the sound that it was given last, and then a buffer more, which a device that plays
/// one buffer while it is given the next may still hold.
void RE_SDLSoundRenderer::playOut() const
{
    double wait = 0;
    {
        const RE_SDLAudioLock lock;
        wait = m_soundUntil + (m_device.next() - m_device.current()) - now();
    }
    if (wait > 0)
        OS_sleep(static_cast<uint32_t>(std::ceil(std::min(wait, kLongestPlayOut) * 1000)));
}

double RE_SDLSoundRenderer::now()
{
    return static_cast<double>(OS_getMilliseconds()) / 1000;
}

// SDL hands the buffer over filled with silence.
void RE_SDLSoundRenderer::mixChannels(void* renderer, uint8_t* output, int length)
{
    static_cast<RE_SDLSoundRenderer*>(renderer)->render({output, static_cast<size_t>(length)}, now());
}

void RE_SDLSoundRenderer::render(std::span<uint8_t> output, double now)
{
    m_device.tick(now, static_cast<int>(output.size() / kSDLOutputFormat.frameBytes()));
    bool sounding = false;
    for (const auto& channel : m_channels)
        sounding |= channel->mix(output, m_device.current());
    if (sounding)
        m_soundUntil = m_device.next();
}
