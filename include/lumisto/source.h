/* The two ways in which a host can feed the player without giving it a URL to open: a block of data behind a
 * read function, and a stream of packets that the host receives by its own means. */
#pragma once

#include "lumisto/status.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Copies `count` bytes, starting at `offset`, of the host's data into `buffer`.
 *
 * Returns non-zero when the whole buffer was filled. The player may call it for as long as the presentation
 * is open, so `context` must live that long. */
typedef int (*DL_ReadFunction)(void* context, uint32_t offset, uint32_t count, void* buffer);

typedef struct DL_PacketSource DL_PacketSource;

/** One elementary stream as a sequence of RTP payloads.
 *
 * The host owns the record and keeps it valid until the presentation is closed. Every callback is given the
 * record itself and runs on the thread that steps the player. */
struct DL_PacketSource {
    /** The host's own; the player does not touch it. */
    void* context;

    /** The value of a text header, or null when the source has none of that name:
     *
     *     "mimeType"          "video/mp4v-es" or "audio/mpeg4-generic"
     *     "formatParameters"  the parameters of an SDP "fmtp" attribute
     *     "esid"              the stream's ES_ID; 3 when absent
     *     "duration"          in ticks; -1 when absent
     *     "timeScale"         ticks per second; 1000 when absent
     */
    const char* (*getHeader)(DL_PacketSource* source, const char* name);

    /** The stream's current media time, in ticks. */
    int64_t (*getMediaTime)(DL_PacketSource* source);

    /** Hands out the next packet and returns kOk; any other status means that none is available now.
     *
     * `marker` is the RTP marker bit. The payload stays valid until `handle` comes back through
     * releasePacket. */
    OS_Status (*readPacket)(DL_PacketSource* source, int64_t* mediaTime, const uint8_t** payload,
                            uint32_t* length, uint16_t* marker, void** handle);

    /** The player has finished with the payload that came with `handle`. */
    void (*releasePacket)(DL_PacketSource* source, void* handle);
};

#ifdef __cplusplus
}
#endif
