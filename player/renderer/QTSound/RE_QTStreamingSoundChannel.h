#pragma once

#include "player/renderer/QTSound/RE_QTSoundChannel.h"
#include "player/renderer/RE_SoundLead.h"
#include "player/renderer/RE_SoundStretcher.h"

#include <array>
#include <atomic>
#include <optional>
#include <vector>

/// Keeps two buffers of six blocks queued on a Sound Manager channel of its own, each followed by a
/// callback. How late or early a buffer comes back decides whether the next fill drops, stretches or
/// repeats sound.
class RE_QTStreamingSoundChannel final : public RE_QTSoundChannel {
public:
    explicit RE_QTStreamingSoundChannel(RE_SoundRenderer& owner);
    ~RE_QTStreamingSoundChannel() override;

    OS_Status open(RE_AudioStream& stream) override;
    OS_Status start(double time) override;
    /// Ends the buffer in progress; the one behind it is still heard.
    OS_Status stop() override;
    OS_Status update(double time) override;
    OS_Status setBufferLength(float) override { return kOk; }

private:
    struct Buffer {
        /// The stream time at which it should have been played; none when it ended with no stream in it.
        std::optional<double> expectedEnd;
        /// All that the callback touches.
        std::atomic<bool> free = true;
    };

    static void onBufferPlayed(const PL_SMCommand& command);

    void refill(Buffer& buffer);
    [[nodiscard]] std::optional<double> gatherBlocks(double drift, bool doubleFirstBlock, double heardAt);
    /// Into m_block; false when the stream has none.
    [[nodiscard]] bool readBlock();
    [[nodiscard]] size_t appendBlock(double& drift, bool twice);
    [[nodiscard]] size_t capacity() const;

    const float m_latency; ///< In milliseconds.
    bool m_playing = false;
    std::array<Buffer, 2> m_buffers;
    const Buffer* m_lastQueued = nullptr; ///< The buffer behind which the next is queued.
    RE_SoundStretcher m_stretcher;
    RE_DevicePace m_pace;
    double m_lastTime = -1;         ///< The stream's clock at the last update.
    double m_queuedAfterUpdate = 0; ///< What the device had left to play as the last update ended.
    std::vector<uint8_t> m_block;
    double m_timeStamp = 0; ///< Of m_block.
    /// The stream time at the end of the last block read, unless the sound starts afresh.
    std::optional<double> m_streamEnd;
    /// Whether m_block begins where the one before ended.
    bool m_follows = false;
    /// m_block waits behind silence for its moment.
    bool m_blockHeld = false;
    /// The samples of the next buffer. Between fills, what the last one had no room for.
    std::vector<uint8_t> m_pending;
};
