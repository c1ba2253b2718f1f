#pragma once

#include "platform/sound/PL_SoundManager.h"
#include "player/renderer/RE_AudioStream.h"
#include "player/renderer/RE_SoundChannel.h"

#include <memory>
#include <span>

/// What both kinds of Sound Manager channel share: the stream, and the commands that they send.
class RE_QTSoundChannel : public RE_SoundChannel {
public:
    OS_Status setPan(float pan) final;
    OS_Status setVolume(float volume) final;

protected:
    using RE_SoundChannel::RE_SoundChannel;

    /// Takes the stream's format; kInternalError when that cannot be played.
    OS_Status readFormat(RE_AudioStream& stream);
    [[nodiscard]] PL_SoundFormat getDeviceFormat() const;

    void sendGains();
    void sendQuiet();
    void queueSamples(std::span<const uint8_t> samples);

    /// Null when it could not be opened; commands then go nowhere.
    std::shared_ptr<PL_SMChannel> m_device;
    RE_AudioStream* m_stream = nullptr; ///< Null unless open() succeeded.
    RE_AudioFormat m_format;

private:
    float m_volume = 1;
    float m_pan = 0.5f;
};
