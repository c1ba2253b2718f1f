#pragma once

#include "player/renderer/RE_AudioStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

/// Where each sound of a renderer stood when its channel stopped, by the name of its stream, so that a start
/// at about that time, which resumes the sound after a pause, goes on from where the device left it and lets
/// nothing be heard twice: a device plays to its end what it was given and cannot take back, and the rest of
/// its queue is taken back. The host resumes at the time it
/// drew last, which may lie a frame before that, and a scene that is built again as it resumes gives the
/// sound a new channel. Owned by the renderer; host thread only.
class RE_StoppedSounds {
public:
    /// At a stop: the stream's clock then, and the stream time up to which the device has had the sound.
    void stop(std::string name, double clock, double heardUntil)
    {
        // Sound given long before, or far ahead, says nothing of where the device is.
        const double heard = std::abs(heardUntil - clock) < kFarthest ? heardUntil : clock;
        forget(name);
        if (m_stops.size() == kMostSounds)
            m_stops.erase(m_stops.begin());
        m_stops.push_back({std::move(name), clock, heard});
    }

    /// The host paused at `time`, the time it drew last: the sounds that stopped with the pause are to go on
    /// where they stopped when the host plays on from there, though their clocks had run on. A host that a
    /// busy machine holds back draws late, and may show a time long behind the sound.
    void pausedAt(double time)
    {
        constexpr double kLongestHostLag = 2;
        for (Stop& stop : m_stops) {
            if (stop.clock >= time && stop.clock <= time + kLongestHostLag)
                stop.clock = time;
        }
    }

    /// At a start, with the stream's clock: the stream time from which the sound goes on, when the start
    /// resumes it.
    [[nodiscard]] std::optional<double> resume(const std::string& name, double clock) const
    {
        // How far before the clock at the stop a host may resume, the frame it drew last, and how far the
        // clock may have run on before the sound starts again, while the media start.
        constexpr double kHostLag = 0.1;
        const auto found = std::ranges::find(m_stops, name, &Stop::name);
        if (found == m_stops.end() || clock < found->clock - kHostLag
            || clock > std::max(found->clock, found->heardUntil) + kHostLag)
            return std::nullopt;
        return found->heardUntil;
    }

    /// Once the sound has gone on past its point, a later start there is a seek.
    void forget(const std::string& name)
    {
        std::erase_if(m_stops, [&](const Stop& stop) { return stop.name == name; });
    }

private:
    /// A host that a busy machine holds back between its frames leaves the device playing what it was given
    /// ahead, well over a tenth of a second of it; a channel queues less than this.
    static constexpr double kFarthest = 2;
    static constexpr size_t kMostSounds = 32;

    struct Stop {
        std::string name;
        double clock = 0;
        double heardUntil = 0;
    };
    std::vector<Stop> m_stops;
};

/// A channel's side of a resume: the point before which what it reads was heard before the stop.
class RE_ResumePoint {
public:
    /// At a start. Whether it resumes a sound is settled by the stream's clock once the stream plays, at an
    /// update: as the channel starts, the media may not have started yet, and a clock of 0 would make a
    /// resume look like a seek to the beginning.
    void expect()
    {
        m_expected = true;
        m_from.reset();
    }

    /// At each update, before anything is read.
    void settle(const RE_StoppedSounds& stops, RE_AudioStream& stream)
    {
        if (!m_expected || !stream.isPlaying())
            return;
        m_expected = false;
        m_from = stops.resume(stream.getName(), stream.getTime());
    }

    /// Whether a resume may still go on: a channel stopped meanwhile leaves where the sound stood before.
    [[nodiscard]] bool mayGoOn() const { return m_expected || m_from; }

    /// At each update, with the stream's clock: true when this ends the resume, once the clock has jumped
    /// away from its point, to another sound.
    bool follow(double clock)
    {
        if (!m_from || std::abs(clock - *m_from) < kFarthest)
            return false;
        m_from.reset();
        return true;
    }

    /// A block that reaches past the point has been read: what follows it was not heard.
    void take() { m_from.reset(); }

    /// The stream time before which a block that is read is not to be heard, while a resume goes on.
    [[nodiscard]] std::optional<double> from() const { return m_from; }

    /// The bytes, whole frames, to cut from the start of a block stamped `timeStamp` of `format` so that it
    /// begins where the resumed sound goes on; 0 unless a resume goes on.
    [[nodiscard]] size_t bytesHeard(const RE_AudioFormat& format, double timeStamp) const
    {
        if (!m_from || !(*m_from > timeStamp))
            return 0;
        return static_cast<size_t>(std::lround((*m_from - timeStamp) * format.rate)) * format.frameBytes();
    }

private:
    /// As far as a device may be from the clock at a stop.
    static constexpr double kFarthest = 2;

    std::optional<double> m_from;
    bool m_expected = false;
};
