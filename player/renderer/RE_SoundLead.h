#pragma once

#include "player/renderer/RE_AudioStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

/// How a streaming channel brings a block to its moment. Every back-end queues its sound ahead of the device,
/// so each says when what it writes next will be heard, in stream time, and holds that against the block's
/// time stamp. A block heard within the tolerance of its time follows on, and the stretcher takes up the
/// rest. One that would be early by more, or that does not follow on from the sound before it (the first of
/// a sound that starts after the presentation, after a seek, a pause or a gap in the stream), waits behind
/// silence until it is due; of one that would be late by more, the late part is cut. So the sound keeps
/// within the tolerance of the clock on a device whose pace the stretcher cannot follow, as on a machine so
/// busy that the device is held back.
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
    /// How far ahead of the device a channel queues sound until it knows the device's pace: by then a
    /// device 15 % off has heard it less than the tolerance away from where it was foreseen, so that the
    /// stretcher, not a cut or a pad, takes up the difference.
    static constexpr double kLeadWhilePaceUnknown = 0.1;

    /// The bytes of silence, whole frames, that lead a block stamped `timeStamp` when what is written next
    /// is heard at the stream time `heardAt`, on a device that plays `pace` seconds of sound in a second of
    /// the stream's clock; 0 for a block that is due, or late.
    [[nodiscard]] static size_t bytesBefore(const RE_AudioFormat& format, double timeStamp, double heardAt,
                                            double pace = 1)
    {
        const double early = timeStamp - heardAt;
        if (!(early > kToleratedSeconds))
            return 0;
        return toFrameBytes(format, early * pace);
    }

    /// The bytes, whole frames, to cut from the start of a block stamped `timeStamp` that would be heard at
    /// the stream time `heardAt`, so that what is left is heard at its time; 0 for a block that is on time,
    /// or early. As much as the block holds, or more, when all of it is late.
    [[nodiscard]] static size_t bytesLate(const RE_AudioFormat& format, double timeStamp, double heardAt)
    {
        const double late = heardAt - timeStamp;
        if (!(late > kToleratedSeconds))
            return 0;
        return toFrameBytes(format, late);
    }

private:
    static size_t toFrameBytes(const RE_AudioFormat& format, double seconds)
    {
        // A caller pads or cuts what has room, and asks again for the rest: an hour stands for any longer.
        constexpr double kLongestSeconds = 3600;
        return static_cast<size_t>(std::lround(std::min(seconds, kLongestSeconds) * format.rate))
               * format.frameBytes();
    }
};

/// How fast a device plays against the stream's clock, from how much it has played over the last seconds: a
/// channel that queues sound ahead of the device foresees by it when what it writes will be heard. The pace
/// of a busy machine's device changes as the load does, so the measurement forgets what is older than a few
/// seconds. Host thread only.
class RE_DevicePace {
public:
    /// After a seek, a pause or a wipe, when what the device played says nothing of its pace. The device is
    /// the same, so the pace measured so far stands until the new measurement is long enough.
    void restart()
    {
        m_measuredOnce = isMeasured();
        m_provisional = pace();
        m_running = false;
    }

    /// The stream's clock at `time`, and the seconds of sound, at the nominal rate, that the device has
    /// played since the last call. A clock that jumps starts the measurement again.
    void played(double time, double seconds)
    {
        // A host that a busy machine holds back steps this long at times, while the device plays on.
        constexpr double kLongestStep = 0.5;
        constexpr double kRemembered = 2;
        if (!m_running || time < m_last || time - m_last > kLongestStep) {
            restart();
            m_running = true;
            m_last = time;
            m_played = m_elapsed = 0;
            return;
        }
        m_played += seconds;
        m_elapsed += time - m_last;
        m_last = time;
        if (m_elapsed > kRemembered) {
            m_played *= kRemembered / m_elapsed;
            m_elapsed = kRemembered;
        }
    }

    /// Seconds of sound played in a second of the stream's clock: 1 until it has been measured for a while,
    /// and after a restart the pace measured before.
    [[nodiscard]] double pace() const
    {
        constexpr double kSlowest = 0.5;
        constexpr double kFastest = 2;
        if (!isMeasuring())
            return m_provisional;
        return std::clamp(m_played / m_elapsed, kSlowest, kFastest);
    }

    /// Whether pace() has been measured on this device, now or before a restart.
    [[nodiscard]] bool isMeasured() const { return m_measuredOnce || isMeasuring(); }

private:
    [[nodiscard]] bool isMeasuring() const
    {
        constexpr double kShortestMeasurement = 0.4;
        return m_running && m_elapsed >= kShortestMeasurement;
    }

    bool m_running = false;
    bool m_measuredOnce = false;
    double m_provisional = 1;
    double m_last = 0;
    double m_played = 0;
    double m_elapsed = 0;
};
