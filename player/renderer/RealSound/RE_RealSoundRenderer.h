#pragma once

#include "player/renderer/RE_SoundRenderer.h"
#include "player/renderer/RealSound/RE_RealSoundChannel.h"

#include <vector>

/// The "RealSound" back-end: the sound goes to the audio services of a RealPlayer host, which also has the
/// master volume.
class RE_RealSoundRenderer final : public RE_SoundRenderer {
public:
    explicit RE_RealSoundRenderer(PL_RealStream* hostStream) : m_hostStream(hostStream) {}
    ~RE_RealSoundRenderer() override;

    OS_Status init() override { return kOk; }
    OS_Status close() override { return kOk; }
    /// One kind of channel serves both requests.
    RE_SoundChannel* createChannel(bool buffered) override;
    void deleteChannel(RE_SoundChannel* channel) override;
    void setVolume(float) override {}

private:
    PL_RealStream* m_hostStream;
    std::vector<PL_RealRef<RE_RealSoundChannel>> m_channels;
};
