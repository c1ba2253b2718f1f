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

    /// The bytes of silence, whole frames, that lead a block stamped `timeStamp` when what is written next
    /// is heard at the stream time `heardAt`; 0 for a block that is due, or late.
    [[nodiscard]] static size_t bytesBefore(const RE_AudioFormat& format, double timeStamp, double heardAt)
    {
        // A caller pads what has room, and asks again for the rest: an hour stands for any longer wait.
        constexpr double kLongestSeconds = 3600;
        const double early = timeStamp - heardAt;
        if (!(early > kToleratedSeconds))
            return 0;
        return static_cast<size_t>(std::lround(std::min(early, kLongestSeconds) * format.rate))
               * format.frameBytes();
    }
};
