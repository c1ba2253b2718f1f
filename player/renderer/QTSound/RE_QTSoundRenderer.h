#pragma once

#include "player/renderer/RE_MixerPlayOut.h"
#include "player/renderer/RE_SoundRenderer.h"

#include <memory>
#include <vector>

class RE_QTStreamingSoundChannel;

/// The "QTSound" back-end: up to 100 channels over the Sound Manager. It has no master volume. A streaming
/// channel deleted while the device has the end of its stream still to play is kept until it has, and
/// close() waits for that.
class RE_QTSoundRenderer final : public RE_SoundRenderer {
public:
    RE_QTSoundRenderer();
    ~RE_QTSoundRenderer() override;

    OS_Status init() override { return kOk; }
    OS_Status close() override;
    RE_SoundChannel* createChannel(bool buffered) override;
    void deleteChannel(RE_SoundChannel* channel) override;
    void setVolume(float) override {}

private:
    const bool m_initialized;
    std::vector<std::unique_ptr<RE_SoundChannel>> m_channels;
    RE_MixerPlayOut<RE_QTStreamingSoundChannel> m_endings;
};
