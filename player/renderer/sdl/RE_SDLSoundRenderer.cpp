#include "player/renderer/sdl/RE_SDLSoundRenderer.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

/// Closing waits for a device that takes the sound left as long as it keeps asking, and gives up on one that
/// has not asked for this long, or that is this much later than the sound would last.
constexpr std::chrono::seconds kStalledDevice{1};
constexpr double kLatestPlayOut = 5;
constexpr double kLongestPausedPlayOut = 0.25;
/// The device has taken the last sound when it has asked once more without being given any; a device that
/// plays one buffer while it is given the next has played it when it asks again, and a driver that writes a
/// buffer only as it asks for the one after has then written the silence after it.
constexpr int kQuietRequestsAtTheEnd = 3;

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
    m_endings.clear();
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
    dropPlayedOut();
    return m_channels.emplace_back(std::move(channel)).get();
}

void RE_SDLSoundRenderer::deleteChannel(RE_SoundChannel* channel)
{
    bool silent = false;
    {
        const RE_SDLAudioLock lock;
        dropPlayedOut();
        const auto found =
            std::ranges::find_if(m_channels, [channel](const auto& owned) { return owned.get() == channel; });
        if (found == m_channels.end())
            return;
        // Its stream and its node are going: it reads nothing more, and only mixes what it holds.
        if ((*found)->hasEnded() && (*found)->hasSound())
            m_endings.push_back(std::move(*found));
        m_channels.erase(found);
        silent = m_channels.empty() && m_endings.empty();
    }
    if (silent && m_deviceOpen)
        SDL_PauseAudio(1);
}

void RE_SDLSoundRenderer::dropPlayedOut()
{
    std::erase_if(m_endings, [](const auto& channel) { return !channel->hasSound(); });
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

/// Waits until the device has played all the sound that there is to hear, judged by its requests and not by
/// the clock, which runs on while a busy machine keeps the audio thread waiting.
void RE_SDLSoundRenderer::playOut()
{
    if (SDL_GetAudioStatus() != SDL_AUDIO_PLAYING)
        return playOutPaused();
    double sounding = 0;
    {
        const RE_SDLAudioLock lock;
        sounding = std::max(m_soundUntil - now(), 0.0);
        for (const auto& channel : m_endings)
            sounding += channel->queuedSeconds();
    }
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(sounding + kLatestPlayOut);
    std::unique_lock lock(m_requestMutex);
    m_quietRequests = 0;
    for (uint64_t seen = m_requests; m_quietRequests < kQuietRequestsAtTheEnd; seen = m_requests) {
        const bool asked = m_requested.wait_for(lock, kStalledDevice, [&] { return m_requests != seen; });
        if (!asked || std::chrono::steady_clock::now() > giveUp)
            return;
    }
}

/// A paused device asks for nothing and plays silence after what it holds, which is then at most a buffer:
/// it is given the time that lasts.
void RE_SDLSoundRenderer::playOutPaused() const
{
    double wait = 0;
    {
        const RE_SDLAudioLock lock;
        wait = m_soundUntil + (m_device.next() - m_device.current()) - now();
    }
    if (wait > 0)
        OS_sleep(static_cast<uint32_t>(std::ceil(std::min(wait, kLongestPausedPlayOut) * 1000)));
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
    for (const auto& channel : m_endings)
        sounding |= channel->mix(output, m_device.current());
    if (sounding)
        m_soundUntil = m_device.next();
    {
        const std::scoped_lock lock(m_requestMutex);
        m_quietRequests = sounding ? 0 : m_quietRequests + 1;
        ++m_requests;
    }
    m_requested.notify_all();
}
