#pragma once

#include "player/presenter/sound/AV_SoundSource.h"

/// Streams the first of its URLs that holds sound. A URL that fails is not tried again.
class AV_AudioClip final : public AV_SoundSource {
public:
    using AV_SoundSource::AV_SoundSource;

    [[nodiscard]] AV_MediaContext* getMediaContext() const override { return m_context.get(); }

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    void tick(double time) override;

private:
    OS_Status readFields() override;
    OS_Status destroy() override;
    void openChannel(RE_SoundRenderer& sound, double time) override;

    [[nodiscard]] bool playsOnWhenInactive() const override { return m_stopping; }

    void followTimeRange(double time);
    [[nodiscard]] std::optional<double> placeLate(double since);
    void placeStop();
    [[nodiscard]] bool hasHeardItsStop();
    void finishStop();
    void openUrlFrom(int index);
    [[nodiscard]] bool openNextUrl();
    void releaseMedia();

    SG_MFString* m_url = nullptr;
    int m_urlIndex = 0;
    AV_ContextHandle m_context;
    /// The media time and the time in the scene from which the sound plays, since it last became active.
    double m_mediaOrigin = 0;
    double m_sceneOrigin = 0;
    /// The time of the change that brought it into the scene, or of its last start while inactive.
    double m_cameIn = 0;
    /// Past its stopTime, while the device plays what it holds up to the stop.
    bool m_stopping = false;
    /// Its media stopped with the whole scene, to go on when the scene plays.
    bool m_pausedMedia = false;
};

/// An AudioSource is an AudioClip without "loop" and "isActive".
using AV_AudioSource = AV_AudioClip;
