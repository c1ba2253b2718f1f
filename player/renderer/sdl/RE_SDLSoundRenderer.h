#pragma once

#include "player/renderer/RE_SoundRenderer.h"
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

private:
    static void mixChannels(void* renderer, uint8_t* output, int length);

    bool m_deviceOpen = false;
    /// Changed under the audio lock.
    std::vector<std::unique_ptr<RE_SDLStreamingSoundChannel>> m_channels;
};
