/** @file
 * The interface between the player and its decoders, built in or loaded from a library.
 *
 * A decoder library exports one setup function for each of its decoders. The player calls
 *
 *     setup, getProperty(kPropertyNestedLibraries), open, { start, decode..., stop }..., close
 *
 * on a table that it owns and that stays in place from setup to close. Calls on one table never overlap,
 * but need not all come from the same thread. Decoders pull their input:
 *
 *     static OS_Status decode(ML_DecoderSetupTable* table, double time, double* outTime, void** outResult,
 *                             uint32_t* outSize, uint32_t* outExtra, uint32_t flag)
 *     {
 *         OS_Status status =
 *             table->getAccessUnit(table, time, &rap, &dts, &cts, &handle, &data, &size, flag);
 *         if (status != kOk)
 *             return status;
 *         status = decodeUnit(table->state, data, size, outResult, outSize);
 *         table->releaseAccessUnit(table, handle);
 *         *outTime = (double)cts / timeScale;
 *         *outExtra = 0;
 *         return status;
 *     }
 */
#pragma once

#include "lumisto/status.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /** The major version in the upper 16 bits, the minor in the lower. Only the major has to match. */
    kDecoderInterfaceVersion = 0x0004000D
};

/** Ids for getProperty and setProperty, each with the type of its value. A flag is a uint16_t, 0 or 1. */
enum ML_Property {
    /** Audio decoders: the format of every block. Known from open on. */
    kPropertySampleRate = 0,     /**< uint32_t, Hz */
    kPropertyChannels = 1,       /**< uint32_t */
    kPropertyFramesPerBlock = 2, /**< uint32_t */
    kPropertyBytesPerSample = 3, /**< uint32_t */

    /** Scene decoders: the BIFS configuration. */
    kPropertyPixelMetric = 4, /**< flag */
    kPropertyHasSize = 5,     /**< flag */
    kPropertySceneWidth = 6,  /**< uint32_t */
    kPropertySceneHeight = 7, /**< uint32_t */

    /** Visual decoders. The size is known once a decode has succeeded, and does not change afterwards. */
    kPropertyPictureFormat = 8,  /**< uint32_t, an ML_PictureFormat; can be set */
    kPropertyPictureWidth = 9,   /**< uint32_t */
    kPropertyPictureHeight = 10, /**< uint32_t */
    kPropertyHasAlpha = 11,      /**< flag */
    kPropertyDeblocking = 18,    /**< flag; video, set only */
    kPropertyDeringing = 22,     /**< flag; video, set only */
    /** UT_PreviousPicture (lumisto/picture.h); video in kPictureFormatYUV420, get only, optional. Lets a
     * caller whose screen still shows the picture before the last convert only what has changed. */
    kPropertyPreviousPicture = 31,

    /** Any decoder; all optional. */
    kPropertyBuildText = 20,       /**< const char*, may be null */
    kPropertyBuildNumber = 21,     /**< uint32_t */
    kPropertyNestedLibraries = 23, /**< const ML_NestedLibrary*; asked for before open */
    /** const char*, set only, right after open when the stream comes from a file or URL of its own: its
     * URL, for the decoder's messages. The text lasts only for the call; kUnknownProperty is fine. */
    kPropertyStreamURL = 27,

    /** Set by the player on every decoder right after open; a decoder that does not know it answers
     * kUnknownProperty and loses nothing. */
    kPropertyInterruptCheck = 30, /**< ML_InterruptCheck; set only */

    /** Answered by the media object; these never reach a decoder's getProperty. */
    kPropertyScene = 12,            /**< SG_Scene*; can be set */
    kPropertyBytesReceived = 15,    /**< uint64_t */
    kPropertyVideoSize = 24,        /**< two uint32_t: width, height */
    kPropertyNeedsAllChannels = 25, /**< flag */
    kPropertyStatisticsOverlay = 26 /**< flag; can be set */
};

/** Answers nonzero once the process has been asked to end (SIGINT or SIGTERM). Work that can take long,
 * such as converting a large picture, calls it between its steps and gives up when it answers so: the
 * player waits for a decode under way before it ends. Any thread may call it, and it never blocks. */
typedef int (*ML_InterruptCheck)(void);

/** What the result of a visual decoder points to. */
enum ML_PictureFormat {
    kPictureFormatTexels = 3, /**< width x height words 0xAARRGGBB, top row first, unpadded; the default */
    kPictureFormatYUV420 = 7  /**< a UT_YUVPicture (lumisto/picture.h) */
};

/** A library that a decoder needs. The player checks each before it opens the decoder. A list of these
 * ends with a null library name. */
typedef struct ML_NestedLibrary {
    const char* library;
    const char* entryPoint;
} ML_NestedLibrary;

/** Describes the stream to decode. The record and the bytes it points to last only as long as open. */
typedef struct ML_DecoderOpenParams {
    uint32_t ES_ID;
    uint32_t timeScale; /**< ticks per second of the stream's time stamps */
    uint32_t streamType;
    uint32_t objectTypeIndication;
    uint32_t reserved[3];
    const uint8_t* decoderSpecificInfo; /**< never null, even when the length is 0 */
    uint32_t decoderSpecificInfoLength;
    uint32_t versionId;      /**< the producer's version stamp, 0 when the stream has none */
    void* scene;             /**< the SG_Scene of the parent media object, or null */
    void* objectDescriptors; /**< the OD_ODSet of the parent media object, or null */
} ML_DecoderOpenParams;

typedef struct ML_DecoderSetupTable ML_DecoderSetupTable;

/** The player zeroes the table and writes version, hostContext, getAccessUnit and releaseAccessUnit; the
 * setup function writes the other functions. Times are seconds. No pointer argument is ever null. */
struct ML_DecoderSetupTable {
    uint32_t version;
    void* hostContext;
    /** The decoder's own: set by open, cleared by close. */
    void* state;

    /** kBadDecoderSpecificInfo for a configuration it cannot decode. No close follows a failed open. */
    OS_Status (*open)(ML_DecoderSetupTable* table, const ML_DecoderOpenParams* params);
    OS_Status (*close)(ML_DecoderSetupTable* table);
    OS_Status (*start)(ML_DecoderSetupTable* table);
    /** Forgets everything in flight: the next access unit may lie anywhere in the stream. */
    OS_Status (*stop)(ML_DecoderSetupTable* table);

    /** Decodes what is due at the time and gives its composition time, its address and its size in bytes.
     * Pictures and sound blocks stay the decoder's; a scene frame becomes the caller's. kNoData (nothing
     * new is due) and kEndOfStream are ordinary results. The flag is for getAccessUnit. */
    OS_Status (*decode)(ML_DecoderSetupTable* table, double time, double* outTime, void** outResult,
                        uint32_t* outSize, uint32_t* outExtra, uint32_t flag);

    /** kUnknownProperty for an id it does not have, kPropertyNotAvailable for a value not known yet.
     * Otherwise writes the value's size, and gives kBadPropertyLength when the buffer is smaller. */
    OS_Status (*getProperty)(ML_DecoderSetupTable* table, uint32_t id, void* buffer, uint32_t size,
                             uint32_t* outSize);
    OS_Status (*setProperty)(ML_DecoderSetupTable* table, uint32_t id, const void* buffer, uint32_t size);

    /** The player's: the next access unit if it is due at the time, else kNoData, kEndOfStream or an
     * error. Time stamps are in ticks. The bytes last until the handle is released, which must happen
     * before the next unit is asked for. */
    OS_Status (*getAccessUnit)(ML_DecoderSetupTable* table, double time, uint32_t* outRandomAccessPoint,
                               int64_t* outDTS, int64_t* outCTS, void** outHandle, const uint8_t** outData,
                               uint32_t* outLength, uint32_t flag);
    OS_Status (*releaseAccessUnit)(ML_DecoderSetupTable* table, void* handle);

    /** Optional: decodes the given bytes as one access unit composed at the time. It needs no start and
     * does not call the player's two functions, which may then be null. */
    OS_Status (*decodeBuffer)(ML_DecoderSetupTable* table, double decodingTime, double time,
                              const uint8_t* data, uint32_t length, void** outResult, uint32_t* outSize,
                              uint32_t* outExtra);
};

/** Fills the table, or leaves it alone and gives kIncompatibleDecoder. */
typedef OS_Status (*ML_DecoderSetupFunction)(ML_DecoderSetupTable* table);

#ifdef __cplusplus
}
#endif
