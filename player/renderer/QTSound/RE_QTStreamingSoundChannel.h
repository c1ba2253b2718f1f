#pragma once

#include "player/renderer/QTSound/RE_QTSoundChannel.h"
#include "player/renderer/RE_SoundLead.h"
#include "player/renderer/RE_SoundStretcher.h"

#include <array>
#include <atomic>
#include <optional>
#include <vector>

/// Keeps two buffers of six blocks queued on a Sound Manager channel of its own, each followed by a
/// callback. When each fill will be heard, from what the device has still to play, decides whether it pads,
/// cuts or stretches sound.
class RE_QTStreamingSoundChannel final : public RE_QTSoundChannel {
public:
    explicit RE_QTStreamingSoundChannel(RE_SoundRenderer& owner);
    ~RE_QTStreamingSoundChannel() override;

    OS_Status open(RE_AudioStream& stream) override;
    OS_Status start(double time) override;
    /// Ends the buffer in progress and takes back those queued behind it, so that the sound stops where the
    /// clock stands, and a resume goes on from there.
    OS_Status stop() override;
    OS_Status update(double time) override;
    OS_Status setBufferLength(float) override { return kOk; }

    /// How long the device has still to play the end of the stream: 0 unless the stream has ended. Queues
    /// what the last buffer had no room for, since no update will. Once the stream's node is gone, only this
    /// and the device touch the channel.
    [[nodiscard]] double secondsToEnd();
    bool hasPlayedItsEnd() override { return m_ended && !(secondsToEnd() > 0); }

private:
    struct Buffer {
        /// All that the callback touches.
        std::atomic<bool> free = true;
    };

    static void onBufferPlayed(const PL_SMCommand& command);

    [[nodiscard]] bool refill();
    void noteQueued(size_t length);
    void notePending(size_t bytes, double begin, double end);
    [[nodiscard]] double playedUntil(double unplayed, double clock) const;
    void gatherBlocks(double heardAt);
    /// Into m_block; false when the stream has none.
    [[nodiscard]] bool readBlock();
    void appendBlock(double heardAt);
    [[nodiscard]] size_t capacity() const;

    const float m_latency; ///< In milliseconds.
    bool m_playing = false;
    std::array<Buffer, 2> m_buffers;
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
    bool m_ended = false; ///< The last read met the end of the stream.
    RE_ResumePoint m_resume;
    /// A piece of the samples: its bytes play the stream from `begin` to `end`. Silence that leads a block
    /// plays none of it, and begins and ends at its time stamp.
    struct Piece {
        size_t bytes = 0;
        double begin = 0;
        double end = 0;
    };
    /// The samples of the next buffer. Between fills, what the last one had no room for.
    std::vector<uint8_t> m_pending;
    std::vector<Piece> m_pendingPieces;
    /// The pieces queued last, the latest last: as many as the device's buffers hold, each block led by
    /// silence.
    std::array<Piece, 64> m_queuedPieces{};
};
