#pragma once

#include "player/renderer/DirectSound/RE_DDSoundRenderer.h"
#include "player/renderer/RE_AudioStream.h"
#include "player/renderer/RE_SoundChannel.h"

#include <memory>

/// What both kinds of DirectSound channel share: a secondary buffer of whole blocks, and its controls.
class RE_DDSoundChannel : public RE_SoundChannel {
public:
    ~RE_DDSoundChannel() override;

    OS_Status setPan(float pan) final;
    OS_Status setVolume(float volume) final;

protected:
    RE_DDSoundChannel(RE_DDSoundRenderer& owner, const char* logCategory);

    /// Leaves the channel without a buffer when it fails, and also, with kOk, when there is no device.
    OS_Status openBuffer(RE_AudioStream& stream, uint32_t flags);
    /// The size of the buffer for m_format.
    [[nodiscard]] virtual size_t blocksToHold() const = 0;

    PL_DSResult stopBuffer();
    bool fillWithSilence();
    /// Yields the result, and logs a failure after the text.
    PL_DSResult check(PL_DSResult result, const char* text) const;

    RE_AudioStream* m_stream = nullptr;
    RE_AudioFormat m_format;
    std::unique_ptr<PL_DSBuffer> m_buffer;
    size_t m_bufferBytes = 0;
    float m_volume = 1;
    const char* const m_logCategory;

private:
    RE_DDSoundRenderer& m_renderer;
};
