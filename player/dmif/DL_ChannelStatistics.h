#pragma once

#include <cstdint>

/// How a channel's data reaches the player.
enum class DL_TransportKind : uint32_t {
    kLocal = 1, ///< From a file, or carried whole in the initial object descriptor.
    kMulticastUDP = 2,
    kUnicastUDP = 3,
    kAcknowledgedUDP = 4,
    kInterleaved = 5, ///< In the RTSP connection.
    kTunnelled = 6,   ///< In an RTSP connection that is tunnelled through HTTP.
};

/// What a channel has received, layer by layer. A counter that does not apply to the channel stays -1.
struct DL_ChannelStatistics {
    int64_t transportBytes = -1;
    int32_t transportPackets = -1;

    int64_t rtpBytes = -1;
    int32_t rtpPacketsReceived = -1;
    int32_t rtpPacketsExpected = -1;
    int32_t rtpPacketsOutOfOrder = -1;

    int64_t slBytes = -1;
    int32_t slPacketsReceived = -1;
    int32_t slPacketsExpected = -1;

    int64_t accessUnitBytes = -1;
    int32_t accessUnitsReceived = -1;
    int32_t accessUnitsCorrupted = 0;
    int32_t accessUnitsExpected = -1;

    uint32_t bufferFillPercent = 0;
    uint32_t bufferedBytes = 0;
    int64_t firstBufferedTime = -1; ///< In the channel's time scale.
    int64_t lastBufferedTime = -1;

    DL_TransportKind transportKind = DL_TransportKind::kLocal;

    int64_t rtcpBytesReceived = -1;
    int32_t rtcpPacketsReceived = -1;
    int64_t rtcpBytesSent = -1;
    int32_t rtcpReportsSent = -1;
    int32_t rtcpMemberCount = -1;
    float secondsUntilNextReport = -1.0f;
    float secondsSinceLastReport = -1.0f;
    uint32_t localSSRC = 0;
    uint32_t senderSSRC = 0;
};
