#pragma once

#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_TimeRange.h"
#include "player/presenter/sound/AV_AudioStreamAdapter.h"

#include <optional>

/// The source of a Sound2D. It follows its own time range and feeds a sound channel, both from render().
///
/// Only the node's primary object plays. The others pass their volume and pan on to it, and when it is
/// removed the next of them to be rendered takes over.
class AV_SoundSource : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// For the Sound2D. A source that has none, such as the child of an AudioBuffer, makes no channel.
    void setAudible() { m_audible = true; }
    /// 0 is silent and 1 full.
    void setVolume(float volume);
    /// 0 is left and 1 right.
    void setPan(float pan);

    /// Null while there are no media.
    [[nodiscard]] virtual AV_MediaContext* getMediaContext() const = 0;

    /// Follows "startTime", "stopTime" and "loop".
    void update(SG_Field* field) override;
    OS_Status render(RE_Renderer& renderer, double time) final;
    bool needRender(RE_Renderer&) final { return isPrimary(); }
    [[nodiscard]] bool changesUnasked() const override { return true; }

protected:
    OS_Status init() final;

    /// What init() is to other objects, for the one that becomes the node's primary.
    virtual OS_Status readFields();
    /// Makes the adapter and the channel, as far as that can be done. The source is active and has open
    /// media.
    virtual void openChannel(RE_SoundRenderer& sound, double time) = 0;
    /// Whether the channel is updated outside the time range too.
    [[nodiscard]] virtual bool playsOnWhenInactive() const { return false; }

    [[nodiscard]] bool isReady() const { return getMediaContext() && getMediaContext()->getStatus() == kOk; }
    [[nodiscard]] bool isActive() const { return m_active; }
    /// Also sends "isActive", so the media may be gone afterwards.
    void setActive(bool active);

    [[nodiscard]] const AV_TimeRange& getRange() const { return m_range; }
    [[nodiscard]] bool isLooping() const { return m_loop && m_loop->getValue(); }
    [[nodiscard]] bool isStartTime(const SG_Field* field) const { return field == m_startTime; }
    [[nodiscard]] bool isStopTime(const SG_Field* field) const { return field == m_stopTime; }

    [[nodiscard]] RE_SoundChannel* getChannel() const { return m_channel.get(); }
    [[nodiscard]] bool hasAdapter() const { return m_adapter != nullptr; }
    /// Makes the adapter on the media context, and opens the channel on it unless that is null.
    void connect(RE_SoundChannelHandle channel);
    void applyPanAndVolume();
    /// Where the adapter is to end the sound, in media time, now and for an adapter made later.
    void setMediaStop(std::optional<double> mediaTime);
    /// Lets the channel and the adapter go, and those of the AudioBuffers around this source, which may play
    /// the same media. It has to come before the media context is released.
    void disconnect();

private:
    SG_SFTime* m_startTime = nullptr;
    SG_SFTime* m_stopTime = nullptr;
    SG_SFBool* m_loop = nullptr;
    SG_SFBool* m_isActive = nullptr;
    AV_TimeRange m_range;

    std::unique_ptr<AV_AudioStreamAdapter> m_adapter;
    RE_SoundChannelHandle m_channel;
    std::optional<double> m_mediaStop;
    float m_volume = 1;
    float m_pan = 0.5f;
    bool m_audible = false;
    bool m_active = false;
};
