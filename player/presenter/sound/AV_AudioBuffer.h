#pragma once

#include "player/presenter/sound/AV_SoundSource.h"

#include <vector>

/// Loads the beginning of its first child's sound into a buffered channel, and plays it from there whenever
/// "startTime" is set. The children only hold their media.
class AV_AudioBuffer final : public AV_SoundSource {
public:
    using AV_SoundSource::AV_SoundSource;

    [[nodiscard]] AV_MediaContext* getMediaContext() const override;

    void update(SG_Field* field) override;
    void tick(double time) override;

private:
    OS_Status readFields() override;
    OS_Status destroy() override;
    void openChannel(RE_SoundRenderer& sound, double time) override;
    [[nodiscard]] bool playsOnWhenInactive() const override { return true; }

    [[nodiscard]] bool takeLength();
    OS_Status createSources();

    SG_SFFloat* m_lengthField = nullptr;
    SG_MFNode* m_children = nullptr;
    float m_length = 0; ///< The last length that was allowed.
    std::vector<AV_Owned<AV_SoundSource>> m_sources;
};
