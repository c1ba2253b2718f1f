/** @file
 * A clock that the host, or a sound back-end, lends to a presentation as its source of media time.
 */
#pragma once

#include "lumisto/status.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ML_HostClock ML_HostClock;

/** While such a clock is installed, a playing presentation that is stepped with a negative time asks it
 * for the media time instead of counting wall-clock time. The record stays its maker's, and may be the
 * first member of a larger one. Every function is called on the thread that steps the client, and none
 * may be null. */
struct ML_HostClock {
    /** The maker's own, usually the record's address and a tag by which it knows its records again. */
    void* self;
    uint32_t kind;

    /** The session that held the clock has ended. Not called for a clock that another one replaced. */
    void (*release)(ML_HostClock* clock);
    /** Playback starts, or the clock is installed during playback, at this media time in seconds. */
    OS_Status (*start)(ML_HostClock* clock, double time);
    /** Playback stops. May come without a start before it. */
    OS_Status (*stop)(ML_HostClock* clock);
    /** The media time in seconds. */
    double (*getTime)(ML_HostClock* clock);
};

#ifdef __cplusplus
}
#endif
