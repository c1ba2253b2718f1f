/** @file
 * The status codes of the player library and its plug-ins.
 */
#pragma once

#include <stdint.h>

/** Marks a function that a shared library of the player exports. */
#define LUMISTO_EXPORT __attribute__((visibility("default")))

/** The result of every operation that can fail: an unsigned 32-bit number, 0 for success. */
#ifdef __cplusplus
enum [[nodiscard]] OS_Status : uint32_t;
enum OS_Status : uint32_t
#else
typedef uint32_t OS_Status;
enum
#endif
{
    /* Success, and the codes that every layer uses. kEndOfStream and kNoData are outcomes, not failures. */
    kOk = 0,
    kInternalError = 1000,
    kOutOfMemory = 1001,
    kEndOfStream = 1002,
    kNoData = 1003,
    kNotImplemented = 1004,
    kIoError = 1005,
    kLibraryError = 1006,
    kFileNotFound = 1007,
    kODDecoderError = 1008,
    kIncompatibleVersion = 1010,
    kCannotOpenForWriting = 1011,
    kCannotOpenForReading = 1012,

    /* ISO media files: kMP4EndOfFile plus the magnitude of the file library's own code. */
    kMP4EndOfFile = 0x20000,
    kMP4FileNotFound = 0x20001,
    kMP4BadParameter = 0x20002,
    kMP4OutOfMemory = 0x20003,
    kMP4IoError = 0x20004,
    kMP4LargeAtomsNotSupported = 0x20005,
    kMP4BadData = 0x20006,
    kMP4VersionNotSupported = 0x20007,
    kMP4InvalidMedia = 0x20008,
    kMP4DataEntryNotSupported = 0x20064,
    kMP4QTAtomsNotSupported = 0x201F4,
    kMP4NotImplemented = 0x203E8,

    /* Delivery layer. */
    kDeliveryError = 0x30001,
    kBadURL = 0x30002,
    kTimedOut = 0x30003,
    kBadNPT = 0x30004,
    kDeliveryIoError = 0x30005,
    kResetNotSupported = 0x30006,
    kUnknownESID = 0x30007,
    kRTSPBadContentType = 0x30008,
    kRTSPBadSessionHeader = 0x30009,
    kRTSPBadRTPInfo = 0x3000A,
    kRTSPBadTransport = 0x3000B,
    kRTSPNoChannels = 0x3000C,
    kRTSPBadResponse = 0x3000D,
    kRTSPBadSequenceNumber = 0x3000E,
    kRTSPBrokenConnection = 0x3000F,
    kSessionNotInitialized = 0x30010,
    kSessionNotSetUp = 0x30011,
    kSessionNotPlaying = 0x30012,
    kSessionAlreadyInitialized = 0x30013,
    kSessionAlreadySetUp = 0x30014,
    kSessionAlreadyPlaying = 0x30015,
    kRTPUnsupportedStreamType = 0x30016,
    kChannelAlreadyAttached = 0x30017,
    kChannelNotAttached = 0x30018,
    kNetworkCancelled = 0x30019,
    kRTSPBadRequest = 0x3001A,
    kRTSPBadLocation = 0x3001B,
    kBadHostName = 0x3001C,
    kHTTPBadResponse = 0x3001D,
    kRTPUnknownPayloadType = 0x3001E,
    kISMAProfileNotSupported = 0x3001F,
    kISMAVersionNotSupported = 0x30020,
    kBadSessionPropertySize = 0x30021,
    kUnknownSessionProperty = 0x30022,
    kRTSPResponseBase = 0x303E8, /**< plus an RTSP status of 0 to 999 */
    kHTTPResponseBase = 0x307D0, /**< plus an HTTP status of 0 to 999 */

    /* Media layer and decoders. kNotReady means that the answer is still pending. */
    kMediaError = 0x40001,
    kNotReady = 0x40002,
    kMediaObjectNotOpen = 0x40003,
    kMediaObjectBadState = 0x40004,
    kMediaObjectBadESID = 0x40005,
    kMediaSessionNotOpen = 0x40006,
    kMediaSessionBadState = 0x40007,
    kMediaSessionAlreadyPlaying = 0x40008,
    kMediaSessionNotPlaying = 0x40009,
    kMaxSessionDepth = 0x4000A,
    kEmptyOD = 0x4000B,
    kODNotFound = 0x4000C,
    kUnsupportedODBitstream = 0x4000D,
    kBadODBitstream = 0x4000E,
    kIncompatibleDecoder = 0x4000F,
    kBadDecoderSpecificInfo = 0x40010,
    kDecoderError = 0x40011,
    kBadPropertyLength = 0x40012,
    kUnknownProperty = 0x40013,
    kPropertyReadOnly = 0x40014,
    kPropertyWriteOnly = 0x40015,
    kNoDecoderForStreamType = 0x40016,
    kNoDecoderForObjectType = 0x40017,
    kESDescriptorNotFound = 0x40018,
    kBadPropertyValue = 0x40019,
    kNoDecoderForVideoObjectType = 0x4001A,
    kMediaObjectNotPlaying = 0x4001B,
    kPropertyNotAvailable = 0x4001C,
    kChannelAlreadyOpen = 0x4001D,
    kChannelNotFound = 0x4001E,
    kNoGoodStreams = 0x4001F,
    kOpenCancelled = 0x40020,
    kMediaObjectAlreadyOpen = 0x40021,
    kODNotYetAvailable = 0x40022,

    /* Sockets. */
    kSocketInternalError = 0xA0001,
    kSocketWouldBlock = 0xA0002,
    kSocketMessageTooLong = 0xA0003,
    kSocketInProgress = 0xA0004,
    kAddressInUse = 0xA0005,
    kNetworkDown = 0xA0006,
    kNetworkUnreachable = 0xA0007,
    kNetworkReset = 0xA0008,
    kConnectionReset = 0xA0009,
    kNotConnected = 0xA000A,
    kConnectionTimedOut = 0xA000B,
    kConnectionRefused = 0xA000C,
    kSocketNoBufferSpace = 0xA000D,
    kHostNotFound = 0xA000E,
    kAddressNotValid = 0xA000F,
    kSocketErrorBase = 0xA01F4, /**< plus another Winsock error number less 10000 */
};
