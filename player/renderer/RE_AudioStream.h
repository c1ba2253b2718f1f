#pragma once

#include "lumisto/status.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct ML_HostClock;

/// Interleaved little-endian PCM, delivered in blocks of one size. The numbers come from the media file
/// unchecked: the sizes and the duration mean something only for a format that isPlayable().
struct RE_AudioFormat {
    static constexpr int64_t kMaxBlockBytes = 65535;

    int32_t rate = 0;
    int32_t channels = 0;
    int32_t framesPerBlock = 0;
    int32_t bytesPerSample = 0;

    [[nodiscard]] bool isPlayable() const
    {
        return rate > 0 && framesPerBlock > 0 && (channels == 1 || channels == 2)
               && (bytesPerSample == 1 || bytesPerSample == 2)
               && int64_t{framesPerBlock} * channels * bytesPerSample <= kMaxBlockBytes;
    }

    [[nodiscard]] size_t frameBytes() const
    {
        return static_cast<size_t>(channels) * static_cast<size_t>(bytesPerSample);
    }
    [[nodiscard]] size_t blockBytes() const { return frameBytes() * static_cast<size_t>(framesPerBlock); }
    /// In seconds.
    [[nodiscard]] double blockDuration() const { return static_cast<double>(framesPerBlock) / rate; }

    /// From an amount of sound to its duration and back. Either may be a negative difference.
    [[nodiscard]] double seconds(double byteCount) const { return byteCount / bytes(1); }
    [[nodiscard]] double bytes(double duration) const { return duration * rate * channels * bytesPerSample; }
};

/// Where a sound channel pulls its samples from. The sound node owns it and keeps it until
/// RE_SoundRenderer::deleteChannel() has returned. Called on the host thread; times are media seconds.
class RE_AudioStream {
public:
    virtual ~RE_AudioStream() = default;

    /// Fills `block` with the next block and gives the time of its first sample. Any status but kOk means no
    /// data; kNoData (ask again later) and kEndOfStream are normal. `time` is only a hint.
    virtual OS_Status read(std::span<uint8_t> block, double time, double& timeStamp) = 0;
    virtual OS_Status getFormat(RE_AudioFormat& format) = 0;
    virtual void setLoop(bool loop) = 0;

    /// The stream's "now", or 0 when it has none.
    [[nodiscard]] virtual double getTime() = 0;
    /// True asks the channel to play the blocks as they come, without correcting drift.
    [[nodiscard]] virtual bool isUnsynchronised() = 0;
    [[nodiscard]] virtual bool isPlaying() = 0;

    /// The host clock installed in the stream's media session, or null.
    [[nodiscard]] virtual ML_HostClock* getClock() = 0;
    virtual void setClock(ML_HostClock* clock) = 0;

    /// The stream's URL, for log lines.
    [[nodiscard]] virtual std::string getName() = 0;
};
