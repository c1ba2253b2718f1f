#pragma once

#include "player/renderer/DirectSound/RE_DDSoundChannel.h"

/// Loads a sound into a static buffer, as fast as the stream delivers it, and plays it once for each
/// start(). What has not been loaded by then is silence.
class RE_DDBufferedSoundChannel final : public RE_DDSoundChannel {
public:
    explicit RE_DDBufferedSoundChannel(RE_DDSoundRenderer& owner) : RE_DDSoundChannel(owner, "DirectSound") {}

    OS_Status open(RE_AudioStream& stream) override;
    OS_Status start(double time) override;
    /// Acts only once the sound is loaded.
    OS_Status stop() override;
    OS_Status update(double time) override;
    OS_Status setBufferLength(float seconds) override;

private:
    enum class State { kLoading, kLoaded, kFinished };

    [[nodiscard]] size_t blocksToHold() const override;
    void load();

    State m_state = State::kLoading;
    float m_bufferLength = 0;
    size_t m_loadedBytes = 0;
};
