/** @file
 * The message of each status code. It is all inline, so that a host needs no further symbol.
 */
#pragma once

#include "lumisto/status.h"

#include <stddef.h>

/** The message of any code, as a static text; never null. */
static inline const char* OS_getErrorString(OS_Status status)
{
    enum { kResponseCodes = 1000, kSocketCodes = 1500, kNotFound = 404, kUnavailable = 503 };
    static const struct {
        uint32_t code;
        const char* text;
    } messages[] = {
        {kOk, "no error"},
        {kInternalError, "internal error"},
        {kOutOfMemory, "out of memory"},
        {kEndOfStream, "end of stream"},
        {kNoData, "no data available"},
        {kNotImplemented, "not implemented"},
        {kIoError, "i/o error"},
        {kLibraryError, "dynamic-link library error"},
        {kFileNotFound, "file not found"},
        {kODDecoderError, "object descriptor decoder error"},
        {kIncompatibleVersion, "incompatible API version -- please reinstall Lumisto"},
        {kCannotOpenForWriting, "unable to open file for writing"},
        {kCannotOpenForReading, "unable to open file for reading"},
        {kMP4EndOfFile, "end of file (MP4)"},
        {kMP4FileNotFound, "file not found (MP4)"},
        {kMP4BadParameter, "bad parameter (MP4)"},
        {kMP4OutOfMemory, "out of memory (MP4)"},
        {kMP4IoError, "i/o error (MP4)"},
        {kMP4LargeAtomsNotSupported, "large atoms not supported (MP4)"},
        {kMP4BadData, "bad data (MP4)"},
        {kMP4VersionNotSupported, "version not supported (MP4)"},
        {kMP4InvalidMedia, "invalid media (MP4)"},
        {kMP4DataEntryNotSupported, "data entry type not supported (MP4)"},
        {kMP4QTAtomsNotSupported, "QT atoms not supported (MP4)"},
        {kMP4NotImplemented, "not implemented (MP4)"},
        {kDeliveryError, "undefined error (DL)"},
        {kBadURL, "bad URL format (DL)"},
        {kTimedOut, "timed out (DL)"},
        {kBadNPT, "bad NPT format (DL)"},
        {kDeliveryIoError, "i/o error (DL)"},
        {kResetNotSupported, "session reset not supported (DL)"},
        {kUnknownESID, "unknown ES_ID for session (DL)"},
        {kRTSPBadContentType, "RTSP bad content type (DL)"},
        {kRTSPBadSessionHeader, "RTSP bad session header (DL)"},
        {kRTSPBadRTPInfo, "RTSP bad RTP info (DL)"},
        {kRTSPBadTransport, "RTSP bad transport header (DL)"},
        {kRTSPNoChannels, "RTSP has no channels (DL)"},
        {kRTSPBadResponse, "RTSP bad response (DL)"},
        {kRTSPBadSequenceNumber, "RTSP bad sequence number (DL)"},
        {kRTSPBrokenConnection, "RTSP broken connection (DL)"},
        {kSessionNotInitialized, "session not initialized (DL)"},
        {kSessionNotSetUp, "session not setup (DL)"},
        {kSessionNotPlaying, "session not playing (DL)"},
        {kSessionAlreadyInitialized, "session already initialized (DL)"},
        {kSessionAlreadySetUp, "session already setup (DL)"},
        {kSessionAlreadyPlaying, "session already playing (DL)"},
        {kRTPUnsupportedStreamType, "RTP unsupported stream type (DL)"},
        {kChannelAlreadyAttached, "channel already attached (DL)"},
        {kChannelNotAttached, "channel not attached (DL)"},
        {kNetworkCancelled, "network operation cancelled by user (DL)"},
        {kRTSPBadRequest, "RTSP bad request (DL)"},
        {kRTSPBadLocation, "RTSP bad location (DL)"},
        {kBadHostName, "bad host name (DL)"},
        {kHTTPBadResponse, "HTTP bad response (DL)"},
        {kRTPUnknownPayloadType, "RTP payload type unknown (DL)"},
        {kISMAProfileNotSupported,
         "ISMA profile not supported -- the content cannot be played with this version of Lumisto (DL)"},
        {kISMAVersionNotSupported,
         "ISMA version not supported -- the content cannot be played with this version of Lumisto (DL)"},
        {kMediaError, "undefined error (ML)"},
        {kNotReady, "not ready (ML)"},
        {kMediaObjectNotOpen, "media object not open (ML)"},
        {kMediaObjectBadState, "media object in bad state (ML)"},
        {kMediaObjectBadESID, "media object given bad ES_ID (ML)"},
        {kMediaSessionNotOpen, "media session not open (ML)"},
        {kMediaSessionBadState, "media session in bad state (ML)"},
        {kMediaSessionAlreadyPlaying, "media session already playing (ML)"},
        {kMediaSessionNotPlaying, "media session not playing (ML)"},
        {kMaxSessionDepth, "reached max session depth for URL in OD (ML)"},
        {kEmptyOD, "empty OD (ML)"},
        {kODNotFound, "OD not found (ML)"},
        {kUnsupportedODBitstream, "unsupported OD bitstream (ML)"},
        {kBadODBitstream, "error decoding OD bitstream (ML)"},
        {kIncompatibleDecoder, "incompatible decoder API version -- please reinstall Lumisto (ML)"},
        {kBadDecoderSpecificInfo, "bad decoder specific info (ML)"},
        {kDecoderError, "internal decoder error (ML)"},
        {kBadPropertyLength, "incorrect decoder property length (ML)"},
        {kUnknownProperty, "unknown decoder property (ML)"},
        {kPropertyReadOnly, "decoder property is read only (ML)"},
        {kPropertyWriteOnly, "decoder property is write only (ML)"},
        {kNoDecoderForStreamType, "no decoder for stream type (ML)"},
        {kNoDecoderForObjectType, "no decoder for object type (ML)"},
        {kESDescriptorNotFound, "ESDescriptor not found (ML)"},
        {kBadPropertyValue, "tried to set bad decoder property value (ML)"},
        {kNoDecoderForVideoObjectType, "no decoder for video object type (ML)"},
        {kMediaObjectNotPlaying, "media object not playing (ML)"},
        {kPropertyNotAvailable, "decoder property not available (ML)"},
        {kChannelAlreadyOpen, "channel already open (ML)"},
        {kChannelNotFound, "channel not found (ML)"},
        {kNoGoodStreams, "media object has no good streams (ML)"},
        {kOpenCancelled, "opening media object cancelled (ML)"},
        {kMediaObjectAlreadyOpen, "media object already open (ML)"},
        {kODNotYetAvailable, "object descriptor not yet available (ML)"},
        {kSocketInternalError, "socket internal error (OS)"},
        {kSocketWouldBlock, "socket would block (OS)"},
        {kSocketMessageTooLong, "socket message or packet too long (OS)"},
        {kSocketInProgress, "socket operation in progress (OS)"},
        {kAddressInUse, "address or port number is already in use (OS)"},
        {kNetworkDown, "network is down (OS)"},
        {kNetworkUnreachable, "network is unreachable (OS)"},
        {kNetworkReset, "network dropped connection on reset (OS)"},
        {kConnectionReset, "connection reset by peer (OS)"},
        {kNotConnected, "failed to connect (OS)"},
        {kConnectionTimedOut, "connection timed out (OS)"},
        {kConnectionRefused, "connection refused (OS)"},
        {kSocketNoBufferSpace, "no socket buffer space or out of memory (OS)"},
        {kHostNotFound, "host not found (OS)"},
        {kAddressNotValid, "address not valid (OS)"},
        {(uint32_t)kRTSPResponseBase + kNotFound, "RTSP response 404 file not found (DL)"},
        {(uint32_t)kHTTPResponseBase + kNotFound, "HTTP response 404 file not found (DL)"},
        {(uint32_t)kHTTPResponseBase + kUnavailable, "HTTP response 503 Service Unavailable (DL)"},
    };

    const uint32_t code = status;
    for (size_t i = 0; i < sizeof messages / sizeof messages[0]; ++i) {
        if (messages[i].code == code)
            return messages[i].text;
    }
    if (code - kRTSPResponseBase < kResponseCodes)
        return "RTSP response error (DL)";
    if (code - kHTTPResponseBase < kResponseCodes)
        return "HTTP response error (DL)";
    if (code - kSocketErrorBase < kSocketCodes)
        return "socket error (OS)";
    return "unknown error";
}
