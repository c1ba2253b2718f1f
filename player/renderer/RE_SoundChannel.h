#pragma once

#include "lumisto/status.h"

class RE_AudioStream;
class RE_SoundRenderer;

/// Plays one audio stream. A streaming channel is topped up every frame; a buffered one loads the whole
/// sound and plays it from its start.
///
/// Owned by the sound renderer that made it; host thread only. A channel that was never opened, or whose
/// open() failed, accepts every call and plays nothing. The times given are scene times.
class RE_SoundChannel {
public:
    RE_SoundChannel(const RE_SoundChannel&) = delete;
    RE_SoundChannel& operator=(const RE_SoundChannel&) = delete;
    virtual ~RE_SoundChannel() = default;

    /// Borrows the stream and prepares for its format; kInternalError when that cannot be played.
    virtual OS_Status open(RE_AudioStream& stream) = 0;
    virtual OS_Status start(double time) = 0;
    virtual OS_Status stop() = 0;
    /// Pulls blocks from the stream; to be called once a frame.
    virtual OS_Status update(double time) = 0;

    /// 0 is left, 0.5 the centre and 1 right.
    virtual OS_Status setPan(float pan) = 0;
    /// 0 is silent and 1 full.
    virtual OS_Status setVolume(float volume) = 0;
    /// Sizes a buffered channel, before open(). Streaming channels ignore it.
    virtual OS_Status setBufferLength(float seconds) = 0;

    /// Whether the stream has ended and the device has played all that it was given of it, so that a stop
    /// cuts nothing off the end of the sound. A channel that cannot tell answers true.
    [[nodiscard]] virtual bool hasPlayedItsEnd() { return true; }

    [[nodiscard]] RE_SoundRenderer& getOwner() const { return m_owner; }

protected:
    explicit RE_SoundChannel(RE_SoundRenderer& owner) : m_owner(owner) {}

private:
    RE_SoundRenderer& m_owner;
};
