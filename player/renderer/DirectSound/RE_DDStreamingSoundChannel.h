#pragma once

#include "general/os/OS_Condition.h"
#include "general/os/OS_Mutex.h"
#include "general/os/OS_Thread.h"
#include "player/renderer/DirectSound/RE_DDSoundChannel.h"
#include "player/renderer/RE_SoundLead.h"
#include "player/renderer/RE_SoundStretcher.h"

#include <array>
#include <optional>
#include <vector>

/// Streams through a looping buffer of 60 blocks. update() writes ahead of the play cursor, and pads, cuts
/// or stretches blocks to stay with the stream's clock. While it plays, a thread of its own wipes
/// the buffer when the cursor overtakes the data, so that a stalled host never makes the sound loop.
class RE_DDStreamingSoundChannel final : public RE_DDSoundChannel {
public:
    explicit RE_DDStreamingSoundChannel(RE_DDSoundRenderer& owner) : RE_DDSoundChannel(owner, "DS") {}
    ~RE_DDStreamingSoundChannel() override { stopPolling(); }

    OS_Status open(RE_AudioStream& stream) override;
    /// kInternalError for a channel without a buffer.
    OS_Status start(double time) override;
    OS_Status stop() override;
    OS_Status update(double time) override;
    OS_Status setBufferLength(float) override { return kOk; }

    /// One pass of the polling thread. Any thread may call it while the channel plays.
    void poll();
    /// How long the device has still to play the end of the stream: 0 unless the stream has ended and the
    /// buffer holds its end ahead of the play cursor. Once the stream's node is gone, only this and the
    /// polling thread touch the channel.
    [[nodiscard]] double secondsToEnd();
    bool hasPlayedItsEnd() override { return m_ended && !(secondsToEnd() > 0); }

private:
    /// Where the end marker lies as seen from the play cursor.
    enum class EndLap { kThis, kNext, kReached };

    /// A piece written to the buffer: its bytes play the stream from `begin` to `end`. Silence that leads a
    /// block plays none of it, and begins and ends at its time stamp.
    struct Written {
        size_t bytes = 0;
        double begin = 0;
        double end = 0;
    };

    /// What the previous pass of the polling thread saw.
    struct PollState {
        size_t playCursor = 0;
        size_t fillPosition = 0;
        bool silenced = false;
    };

    [[nodiscard]] size_t blocksToHold() const override;
    void stopPolling();
    void notePlayedUntil();
    [[nodiscard]] std::optional<double> heardAt(size_t cursor) const;
    [[nodiscard]] bool hasOvertaken(size_t playCursor) const;

    [[nodiscard]] bool readCursors();
    [[nodiscard]] bool handleEnd(double time);
    void detectSeek(double time);
    void restartAt(double time);
    void checkSync(double time);
    OS_Status readBlock();
    [[nodiscard]] size_t gatherBlocks(double time);
    OS_Status write(std::span<const uint8_t> bytes);
    void silenceAhead();
    void mute();

    bool m_playing = false;
    bool m_ended = false; ///< The last read met the end of the stream.
    RE_ResumePoint m_resume;
    bool m_resuming = false; ///< Started, and the first update that writes has yet to come.
    RE_SoundStretcher m_stretcher;
    RE_DevicePace m_pace;
    std::vector<uint8_t> m_block;
    std::vector<uint8_t> m_output;

    double m_fillTime = 0; ///< The stream time of the data at the fill position.
    double m_lastStreamTime = -1;
    double m_heardAt = 0; ///< The stream time at which the device comes to the fill position.
    /// The stream time at the end of the last block read, unless the queue starts afresh.
    std::optional<double> m_streamEnd;
    /// Whether the last block read begins where the one before ended.
    bool m_follows = false;
    /// The block in m_block waits behind silence that ends at this stream time.
    bool m_blockHeld = false;
    double m_blockTimeStamp = 0; ///< Of m_block.
    double m_paddedUntil = 0;
    /// What gatherBlocks() put out, for write() to note, and the stream time at the end of the last block it
    /// took, heard or cut.
    std::vector<Written> m_gathered;
    std::optional<double> m_gatheredUntil;
    EndLap m_endLap = EndLap::kReached;

    /// Guards the five members below, and every write to the buffer while the thread runs.
    OS_Mutex m_mutex;
    size_t m_fillPosition = 0;
    /// The pieces written last, the latest last: enough for a queue of blocks each led by silence.
    std::array<Written, 64> m_written{};
    PL_DSBuffer::Cursors m_cursors; ///< At the last update.
    std::optional<size_t> m_endMarker;
    PollState m_lastPoll;
    /// The buffer was wiped since the last update, and holds none of what was written.
    bool m_wiped = false;
    /// Where the device had come to in the stream when the buffer was wiped.
    std::optional<double> m_heardBeforeWipe;

    OS_Condition m_endOfPolling;
    std::unique_ptr<OS_Thread> m_poller;
};
