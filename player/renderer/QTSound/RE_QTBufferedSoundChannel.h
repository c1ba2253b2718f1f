#pragma once

#include "platform/sound/PL_SoundMemory.h"
#include "player/renderer/QTSound/RE_QTSoundChannel.h"

#include <tuple>
#include <vector>

/// Loads a whole sound and queues it for each start(), which does nothing before the load has ended.
///
/// All buffered channels of the process share one Sound Manager channel: their sounds play one after the
/// other, at the gains that were set last.
class RE_QTBufferedSoundChannel final : public RE_QTSoundChannel {
public:
    explicit RE_QTBufferedSoundChannel(RE_SoundRenderer& owner);
    ~RE_QTBufferedSoundChannel() override { std::ignore = stop(); }

    OS_Status open(RE_AudioStream& stream) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    OS_Status update(double time) override;
    OS_Status setBufferLength(float seconds) override;

private:
    float m_bufferLength = 0;
    std::unique_ptr<PL_SoundMemory> m_memory;
    std::vector<uint8_t> m_samples;
    size_t m_frames = 0; ///< To be played.
    size_t m_blocksRead = 0;
    double m_readTime = 0;
    bool m_loaded = false;
};
