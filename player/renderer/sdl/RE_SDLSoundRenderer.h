#pragma once

#include "player/renderer/RE_SoundRenderer.h"
#include "player/renderer/sdl/RE_SDLDeviceClock.h"
#include "player/renderer/sdl/RE_SDLStreamingSoundChannel.h"

#include <memory>
#include <tuple>
#include <vector>

/// The "SDLAudio" back-end: streaming channels, mixed on SDL's audio thread. SDL 1.2 has one device for the
/// whole process, so a second renderer fails to init() and then leaves the device alone.
class RE_SDLSoundRenderer final : public RE_SoundRenderer {
public:
    ~RE_SDLSoundRenderer() override { std::ignore = close(); }

    OS_Status init() override;
    OS_Status close() override;
    RE_SoundChannel* createChannel(bool buffered) override;
    void deleteChannel(RE_SoundChannel* channel) override;
    void setVolume(float volume) override;

    /// Starts the device, which is paused while there is nothing to play.
    void resume() const;

    /// Mixes every channel into a buffer of silence that the device asks for at `now`. SDL's callback calls
    /// it, and a test may in the device's place.
    void render(std::span<uint8_t> output, double now);
    /// Read under the audio lock.
    [[nodiscard]] const RE_SDLDeviceClock& deviceClock() const { return m_device; }
    /// The system clock in seconds, as the device and the channels read it.
    [[nodiscard]] static double now();

private:
    static void mixChannels(void* renderer, uint8_t* output, int length);
    void playOut() const;

    bool m_deviceOpen = false;
    /// Changed under the audio lock: the device's clock, and when it will have heard the last sound it got.
    RE_SDLDeviceClock m_device;
    double m_soundUntil = 0;
    /// Changed under the audio lock.
    std::vector<std::unique_ptr<RE_SDLStreamingSoundChannel>> m_channels;
};
