#pragma once

#include "lumisto/status.h"
#include "player/renderer/RE_SoundChannel.h"
#include "player/renderer/RE_SoundLead.h"

#include <memory>

/// The audio output of a client, and the owner of its channels. Owned by RE_Renderer; host thread only.
class RE_SoundRenderer {
public:
    RE_SoundRenderer(const RE_SoundRenderer&) = delete;
    RE_SoundRenderer& operator=(const RE_SoundRenderer&) = delete;
    virtual ~RE_SoundRenderer() = default;

    /// Opens the device. After a failure, channels can still be made and are silent.
    virtual OS_Status init() = 0;
    /// Releases the device; a back-end may delete its channels here. Closing again is harmless.
    virtual OS_Status close() = 0;

    /// A new channel, or null when the back-end has none of that kind to give.
    [[nodiscard]] virtual RE_SoundChannel* createChannel(bool buffered) = 0;
    /// Once this returns, no thread touches the channel or its stream. Null is ignored.
    virtual void deleteChannel(RE_SoundChannel* channel) = 0;

    /// The master volume, from 0 to 1.
    virtual void setVolume(float volume) = 0;

    /// Where the sounds of its channels stood when they stopped.
    [[nodiscard]] RE_StoppedSounds& stoppedSounds() { return m_stoppedSounds; }

protected:
    RE_SoundRenderer() = default;

private:
    RE_StoppedSounds m_stoppedSounds;
};

/// Gives a channel back to the renderer that made it.
struct RE_SoundChannelDeleter {
    void operator()(RE_SoundChannel* channel) const { channel->getOwner().deleteChannel(channel); }
};

/// A sound node's hold on its channel. It must go before the stream does, and before the renderer closes.
using RE_SoundChannelHandle = std::unique_ptr<RE_SoundChannel, RE_SoundChannelDeleter>;
