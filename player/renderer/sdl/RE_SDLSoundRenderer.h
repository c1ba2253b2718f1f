#pragma once

#include "player/renderer/RE_SoundRenderer.h"
#include "player/renderer/sdl/RE_SDLDeviceClock.h"
#include "player/renderer/sdl/RE_SDLStreamingSoundChannel.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

/// The "SDLAudio" back-end: streaming channels, mixed on SDL's audio thread. SDL 1.2 has one device for the
/// whole process, so a second renderer fails to init() and then leaves the device alone.
///
/// A channel whose stream has ended holds the end of its sound, which the device may not have taken yet when
/// the presentation closes, above all on a busy machine: deleteChannel() lets it play that out, and close()
/// waits until the device has taken all there is to hear.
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
    void playOut();
    void playOutPaused() const;
    /// Lets go of the channels that have played out their end. Under the audio lock.
    void dropPlayedOut();

    bool m_deviceOpen = false;
    /// Changed under the audio lock: the device's clock, and when it will have heard the last sound it got.
    RE_SDLDeviceClock m_device;
    double m_soundUntil = 0;
    /// Changed under the audio lock.
    std::vector<std::unique_ptr<RE_SDLStreamingSoundChannel>> m_channels;
    /// Deleted channels that still play the end of their stream. Changed under the audio lock.
    std::vector<std::unique_ptr<RE_SDLStreamingSoundChannel>> m_endings;

    /// The device's requests, and those in a row in which nothing sounded, which playOut() waits for.
    std::mutex m_requestMutex;
    std::condition_variable m_requested;
    uint64_t m_requests = 0;
    int m_quietRequests = 0;
};
