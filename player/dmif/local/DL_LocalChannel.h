#pragma once

#include "player/dmif/DL_Channel.h"

#include <cstdint>
#include <limits>

/// What the channels over files have in common: the range being played, the clock that follows from it, and
/// the one packet record that is refilled for every access unit.
class DL_LocalChannel : public DL_Channel {
public:
    virtual void attach(const DL_ChannelSetup& setup);
    virtual void detach();

    /// Moves to the random access point at or before `start` and reports its time as `playedStart`. The
    /// channel's clock shows `start` at the wall-clock time `playTime`. A negative end means none.
    virtual OS_Status play(int64_t playTime, double start, double end, double& playedStart);
    void stop();
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    /// Whether it has handed out its last unit since play.
    [[nodiscard]] bool hasEnded() const { return m_endOfStream; }

    int64_t getMediaTimeAt(int64_t milliseconds) final;
    uint32_t getTimeScale() const final { return m_timeScale; }
    uint32_t getESID() const final { return m_esId; }
    bool isAttached() const final { return m_attached; }
    uint32_t getVersionId() const final { return m_versionId; }
    DL_ChannelStatistics getStatistics() final;

protected:
    /// Moves the reader to the random access point at or before a time, which may be negative, and reports
    /// the time of that point.
    virtual OS_Status seek(int64_t time, int64_t& reached) = 0;

    /// The time at which seek() would arrive; the reader stays where it is.
    virtual OS_Status findRandomAccessPoint(int64_t time, int64_t& found) = 0;

    /// Seeks, provided that this gains ground; otherwise `newTime` is -1 and the unit on loan stays intact.
    OS_Status skipAhead(int64_t time, int64_t& newTime);

    /// Hands out a unit that has just been read, unless it lies at or beyond the end of the range.
    OS_Status deliver(std::span<const uint8_t> bytes, int64_t dts, int64_t cts, bool isRandomAccessPoint,
                      DL_Packet*& unit);

    [[nodiscard]] int64_t toTicks(double seconds) const;
    /// The stream's own time for a time of the presentation, which lags it by the start offset.
    [[nodiscard]] uint64_t toStreamTime(int64_t time) const;
    [[nodiscard]] int64_t toPresentationTime(uint64_t streamTime) const;

    uint32_t m_esId = 0;
    uint32_t m_timeScale = 0;
    uint32_t m_versionId = 0;
    int64_t m_startOffset = 0; ///< The ticks for which the stream is delayed; never negative.
    /// Stands for no time, where -1 will not do: a unit decoded before its edit starts has a negative time.
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

    int64_t m_lastDTS = kNoTime; ///< Until a unit has been delivered since play.
    bool m_attached = false;
    bool m_playing = false;
    bool m_endOfStream = false;

private:
    DL_Packet m_packet;
    int64_t m_playTime = 0;
    double m_start = -1.0;
    double m_end = -1.0;
    int64_t m_furthest = kNoTime; ///< The latest time delivered or skipped to since play.
    uint32_t m_deliveredUnits = 0;
    uint64_t m_deliveredBytes = 0;
};
