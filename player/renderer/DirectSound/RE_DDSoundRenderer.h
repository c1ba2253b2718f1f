#pragma once

#include "platform/sound/PL_DirectSound.h"
#include "player/renderer/RE_MixerPlayOut.h"
#include "player/renderer/RE_SoundRenderer.h"

#include <memory>
#include <vector>

struct PL_HiddenWindow;

class RE_DDStreamingSoundChannel;

/// The "DirectSound" back-end: a primary buffer, and for each channel a secondary one in the stream's own
/// format. A DirectSound error code is passed on as the status. A streaming channel deleted while the device
/// has the end of its stream still to play is kept until it has, and close() waits for that.
class RE_DDSoundRenderer final : public RE_SoundRenderer {
public:
    /// Given no window, init() makes a hidden one.
    explicit RE_DDSoundRenderer(void* window);
    ~RE_DDSoundRenderer() override;

    OS_Status init() override;
    OS_Status close() override;
    RE_SoundChannel* createChannel(bool buffered) override;
    void deleteChannel(RE_SoundChannel* channel) override;
    /// Linear in decibels, unlike a channel's volume.
    void setVolume(float volume) override;

    /// Null when there is no device.
    [[nodiscard]] PL_DirectSound* getDirectSound() const { return m_directSound.get(); }
    [[nodiscard]] const PL_SoundFormat& getPrimaryFormat() const { return m_primaryFormat; }
    PL_DSResult setPrimaryFormat(const PL_SoundFormat& format);

    [[nodiscard]] static const char* errorName(PL_DSResult result);

private:
    OS_Status makeHiddenWindow();
    PL_DSResult makePrimaryBuffer();

    void* m_window;
    std::unique_ptr<PL_HiddenWindow> m_hiddenWindow;
    std::unique_ptr<PL_DirectSound> m_directSound;
    std::unique_ptr<PL_DSBuffer> m_primary; ///< Null unless init() got that far.
    PL_SoundFormat m_primaryFormat;
    std::vector<std::unique_ptr<RE_SoundChannel>> m_channels;
    RE_MixerPlayOut<RE_DDStreamingSoundChannel> m_endings;
};

constexpr OS_Status RE_toStatus(PL_DSResult result)
{
    return static_cast<OS_Status>(result);
}

/// Yields the result of a DirectSound call, and logs a failure as "<text>: <name of the error>".
PL_DSResult RE_logDSFailure(PL_DSResult result, const char* category, const char* text);
