#pragma once

#include "player/dmif/DL_Channel.h"
#include "player/dmif/rtp/DL_PacketHandler.h"

class DL_RTPTransport;

/// What a session watches of a stream to tell one that goes on from one that has stalled or ended.
struct DL_StreamProgress {
    uint64_t datagrams = 0;  ///< Received so far, RTCP included. Only a change means anything.
    uint32_t senderByes = 0; ///< RTCP BYE packets of the sender so far.
    bool isEmpty = true;     ///< Nothing is left to hand to the media layer.
    DL_StreamReach reach;    ///< In ticks of the channel's time scale.
};

/// A channel as a network session sees it: set up once, then attached and detached any number of times.
///
/// The calls declared here need the dispatcher's lock; those of DL_Channel take it themselves. A unit that
/// was lent out stays valid when its channel goes, and any network channel can take it back.
class DL_NetChannel : public DL_Channel {
public:
    void releaseAccessUnit(DL_Packet* unit) final { DL_Packet::releaseChain(unit); }

    [[nodiscard]] virtual bool IsSetup() const = 0;
    virtual OS_Status Setup() = 0;
    /// Null before Setup, and for a stream that does not travel on its own.
    [[nodiscard]] virtual DL_RTPTransport* GetTransport() const = 0;
    virtual OS_Status Attach(const DL_ChannelSetup& setup) = 0;
    virtual void Detach() = 0;

    /// A stream without a transport of its own never changes.
    [[nodiscard]] virtual DL_StreamProgress GetProgress() const { return {}; }

    /// Gives up sockets and buffers for good. What is left answers every call as a channel without data.
    virtual void Shutdown() = 0;
};
