#pragma once

#include "player/renderer/RE_AudioStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

/// How a streaming channel brings a block to its moment when the block does not follow on from the sound
/// before it: the first of a sound that starts after the presentation, after a seek, a pause or a gap in the
/// stream. Written at once, it would be heard as soon as the device came to it; instead it waits behind
/// silence until its time stamp is due. Every back-end queues its sound ahead of the device, so each says
/// when what it writes next will be heard, in stream time, and pads what this answers.
struct RE_SoundLead {
    /// A block heard this close to its time follows on from what is queued; the stretcher takes up the rest.
    static constexpr double kToleratedSeconds = 0.03;
    /// What sets the stretcher to work, and what it may leave: it keeps the sound this close to its time
    /// on a device whose clock is off.
    static constexpr float kStretchFrom = 0.01f;
    static constexpr float kStretchTo = 0.003f;
    /// How much of a block the stretcher may add or drop at once: a fifth, in whole periods, changes the pace
    /// of a block without a seam or a change of pitch, and follows a device whose clock is up to 15 % off
    /// without cutting or padding its sound.
    static constexpr float kMostStretch = 0.2f;

    /// The bytes of silence, whole frames, that lead a block stamped `timeStamp` when what is written next
    /// is heard at the stream time `heardAt`, on a device that plays `pace` seconds of sound in a second of
    /// the stream's clock; 0 for a block that is due, or late.
    [[nodiscard]] static size_t bytesBefore(const RE_AudioFormat& format, double timeStamp, double heardAt,
                                            double pace = 1)
    {
        // A caller pads what has room, and asks again for the rest: an hour stands for any longer wait.
        constexpr double kLongestSeconds = 3600;
        const double early = timeStamp - heardAt;
        if (!(early > kToleratedSeconds))
            return 0;
        return static_cast<size_t>(std::lround(std::min(early, kLongestSeconds) * pace * format.rate))
               * format.frameBytes();
    }
};

/// How fast a device plays against the stream's clock, from how much it has played since the measurement
/// began: a channel that queues sound ahead of the device foresees by it when what it writes will be heard.
/// Host thread only.
class RE_DevicePace {
public:
    /// After a seek, a pause or a wipe, when what the device played says nothing of its pace.
    void restart() { m_running = false; }

    /// The stream's clock at `time`, and the seconds of sound, at the nominal rate, that the device has
    /// played since the last call. A clock that jumps starts the measurement again.
    void played(double time, double seconds)
    {
        constexpr double kLongestStep = 0.25;
        if (!m_running || time < m_last || time - m_last > kLongestStep) {
            m_running = true;
            m_start = m_last = time;
            m_played = m_elapsed = 0;
            return;
        }
        m_played += seconds;
        m_last = time;
        m_elapsed = time - m_start;
    }

    /// Seconds of sound played in a second of the stream's clock: 1 until it has been measured for a while.
    [[nodiscard]] double pace() const
    {
        constexpr double kShortestMeasurement = 0.4;
        constexpr double kSlowest = 0.5;
        constexpr double kFastest = 2;
        if (!m_running || m_elapsed < kShortestMeasurement)
            return 1;
        return std::clamp(m_played / m_elapsed, kSlowest, kFastest);
    }

private:
    bool m_running = false;
    double m_start = 0;
    double m_last = 0;
    double m_played = 0;
    double m_elapsed = 0;
};
