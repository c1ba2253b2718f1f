#pragma once

#include "lumisto/status.h"
#include "player/dmif/DL_ChannelStatistics.h"

#include <cstdint>
#include <string>
#include <string_view>

class DL_RTPDepacketizer;

/// The numbers of an RTP port and its RTCP port, or of the interleaved channels in their place. 0 is no port.
struct DL_PortPair {
    uint32_t rtp = 0;
    uint32_t rtcp = 0;
};

/// What the answer to a play request says.
struct DL_PlayInfo {
    uint32_t now = 0;        ///< The session's clock when the answer came.
    double prebuffer = 0.0;  ///< Seconds of the stream that the server sends ahead.
    double start = 0.0;      ///< Seconds.
    double end = -1.0;       ///< Seconds; negative when open.
    bool newPosition = true; ///< The play flag: false when playing resumes after a pause for rebuffering.
};

/// Brings the RTP and RTCP packets of one stream to its depacketizer. The stream's channel owns it; the
/// protocol session sets it up, starts and stops it. Every call needs the dispatcher's lock.
///
/// A transport keeps its own copy of what it needs from the media description, so it may outlive that.
class DL_RTPTransport {
public:
    virtual ~DL_RTPTransport() = default;

    /// The stream's "control" attribute.
    [[nodiscard]] virtual std::string_view getControlURL() const = 0;
    [[nodiscard]] virtual bool isMulticast() const = 0;
    /// The protocol as a Transport header names it.
    [[nodiscard]] virtual std::string_view getTransportName() const = 0;
    /// Whether to ask the server to send lost packets again.
    [[nodiscard]] virtual bool isReliable() const = 0;
    virtual void setRetransmit(bool retransmit) = 0;
    [[nodiscard]] virtual DL_PortPair getClientPorts() const = 0;
    virtual void setInterleavedChannels(DL_PortPair channels) = 0;
    [[nodiscard]] virtual DL_RTPDepacketizer& getDepacketizer() const = 0;

    /// True when the description does not say where the stream comes from.
    [[nodiscard]] virtual bool needsSource() const = 0;
    /// Says where the stream comes from. An empty address, or a port of 0, leaves that to the description.
    virtual OS_Status setServer(std::string_view address, DL_PortPair ports) = 0;

    virtual OS_Status start(const DL_PlayInfo& play) = 0;
    /// To be called every half second while the stream plays.
    virtual void tick() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isStarted() const = 0;

    /// The two ends of the stream, for people to read.
    [[nodiscard]] virtual std::string getDescription() const = 0;
    /// Fills in the bytes and packets received since the last start.
    virtual void getStatistics(DL_ChannelStatistics& statistics) const = 0;
};
