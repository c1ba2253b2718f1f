#pragma once

#include "player/presenter/media/AV_MediaContext.h"
#include "player/renderer/RE_AudioStream.h"

#include <optional>

/// Lets a sound channel pull its samples from a media context, which must outlive it.
///
/// A sound that loops is one time line to the channel: the times that it is given run on across the loops,
/// each loop's from where the last ended, so that the channel plays the loops back to back as it plays one
/// sound.
class AV_AudioStreamAdapter final : public RE_AudioStream {
public:
    explicit AV_AudioStreamAdapter(AV_MediaContext& context) : m_context(context) {}

    OS_Status read(std::span<uint8_t> block, double time, double& timeStamp) override;
    OS_Status getFormat(RE_AudioFormat& format) override;
    void setLoop(bool loop) override { m_loop = loop; }
    /// The media time at which the sound is to stop, as a stopTime places it, or none: nothing after it is
    /// handed out, and a loop does not begin again past it.
    void setStop(std::optional<double> mediaTime) { m_stop = mediaTime; }

    double getTime() override { return isPlaying() ? m_context.getMediaTime() + m_loopOffset : 0; }
    bool isUnsynchronised() override;
    bool isPlaying() override { return m_context.getPlayStatus() == kOk; }

    ML_HostClock* getClock() override { return m_context.getMediaObject().getClock(); }
    void setClock(ML_HostClock* clock) override { m_context.getMediaObject().setClock(clock); }
    std::string getName() override { return m_context.getUrl(); }

private:
    [[nodiscard]] OS_Status readBlock(std::span<uint8_t> block, double& timeStamp);
    [[nodiscard]] bool beginLoop(double now);
    [[nodiscard]] double getEnd() const;

    AV_MediaContext& m_context;
    double m_lead = 0; ///< Seconds by which decoding may run ahead of the media time.
    double m_bytesPerSecond = 0;
    size_t m_frameBytes = 0;
    double m_decodedUntil = 0; ///< The media time at which the last block read, or the media, end.
    bool m_loop = false;
    std::optional<double> m_stop;
    /// What the time line of the channel is ahead of the media time: the loops that began ahead of their
    /// media time.
    double m_loopOffset = 0;
};
