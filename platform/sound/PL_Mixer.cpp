/*
 * Opens SDL's audio device on demand and feeds it the sum of all registered sources. SDL's thread
 * enters through renderForSDL(), and render() has each source add to a float sum before converting
 * it to 16 bits. Device handles count the users, and the last one to go stops SDL. Sources, render
 * count and device state have a mutex each.
 */
#include "platform/sound/PL_Mixer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

void renderForSDL(void* mixer, Uint8* output, int bytes)
{
    static_cast<PL_Mixer*>(mixer)->render(
        {reinterpret_cast<int16_t*>(output), static_cast<size_t>(bytes) / sizeof(int16_t)});
}

bool startSDLAudio(PL_Mixer& mixer)
{
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) < 0)
        return false;

    SDL_AudioSpec wanted{};
    wanted.freq = PL_Mixer::kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = PL_Mixer::kChannels;
    wanted.samples = PL_Mixer::kStepFrames;
    wanted.callback = renderForSDL;
    wanted.userdata = &mixer;
    // With no place given for the obtained format, SDL converts as needed, and the callback gets
    // exactly what was asked for.
    if (SDL_OpenAudio(&wanted, nullptr) < 0)
        return false;
    // SDL opens the device paused; the callbacks start here.
    SDL_PauseAudio(0);
    return true;
}

void stopSDLAudio()
{
    // The host may have shut SDL down first.
    if (SDL_WasInit(SDL_INIT_AUDIO)) {
        // Waits for a running callback to end, so the caller must not hold the mutex that render()
        // takes.
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

int16_t toSample(float sum)
{
    // Adding half away from zero makes the truncating cast round: -2.6 becomes -3.1, then -3. The
    // clamp comes first because casting a float out of range is undefined.
    return static_cast<int16_t>(std::clamp(sum + (sum < 0 ? -0.5f : 0.5f), -32768.0f, 32767.0f));
}

} // namespace

/// One user of the device. Made under the device mutex.
class PL_Mixer::Device {
public:
    explicit Device(PL_Mixer& mixer) : m_mixer(mixer) { ++m_mixer.m_deviceUsers; }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    ~Device()
    {
        const std::scoped_lock lock(m_mixer.m_deviceMutex);
        // After takeOverDevice() the flag is false, so SDL is left alone.
        if (--m_mixer.m_deviceUsers == 0 && std::exchange(m_mixer.m_realDevice, false))
            stopSDLAudio();
    }

private:
    PL_Mixer& m_mixer;
};

PL_Mixer& PL_Mixer::get()
{
    // Never destroyed: the audio thread may outlive main().
    static PL_Mixer& mixer = *new PL_Mixer;
    return mixer;
}

PL_Mixer::DeviceHandle PL_Mixer::openDevice()
{
    const std::scoped_lock lock(m_deviceMutex);
    // Users without a real device mean that somebody took it over, and the new handle just joins
    // them. A failed start counts no user, so the next call tries again.
    if (m_deviceUsers == 0 && !m_realDevice) {
        m_realDevice = startSDLAudio(*this);
        if (!m_realDevice)
            return nullptr;
    }
    return std::make_shared<Device>(*this);
}

PL_Mixer::DeviceHandle PL_Mixer::takeOverDevice()
{
    const std::scoped_lock lock(m_deviceMutex);
    return m_realDevice ? nullptr : std::make_shared<Device>(*this);
}

void PL_Mixer::add(PL_SoundSource& source)
{
    const std::scoped_lock lock(m_mutex);
    m_sources.push_back(&source);
}

void PL_Mixer::remove(PL_SoundSource& source)
{
    const std::scoped_lock lock(m_mutex);
    std::erase(m_sources, &source);
}

void PL_Mixer::render(std::span<int16_t> output)
{
    {
        const std::scoped_lock lock(m_mutex);
        while (!output.empty()) {
            // Zeroed for each step, because sources add to it. An output of 1500 samples is done
            // as 1024 and then 476.
            std::array<float, kStepFrames * kChannels> step{};
            const std::span sum = std::span(step).first(std::min(step.size(), output.size()));
            for (PL_SoundSource* source : m_sources)
                source->mixInto(sum);
            std::ranges::transform(sum, output.begin(), toSample);
            output = output.subspan(sum.size());
        }
    }
    {
        const std::scoped_lock lock(m_renderMutex);
        ++m_renders;
    }
    m_rendered.notify_all();
}

uint64_t PL_Mixer::renders()
{
    const std::scoped_lock lock(m_renderMutex);
    return m_renders;
}

bool PL_Mixer::waitForRender(uint64_t seen, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_renderMutex);
    // Comparing counts ignores spurious wakeups, and returns at once if a render came between
    // renders() and this call.
    return m_rendered.wait_for(lock, timeout, [&] { return m_renders != seen; });
}
