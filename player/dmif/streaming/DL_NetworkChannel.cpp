/*
 * Receives one RTP stream and hands it to the media layer as access units. Setup builds a chain in
 * which the transport feeds the RTP depacketizer, then come the packet queue, the payload
 * depacketizer and the buffer of finished units. Reading pulls from the far end, and first pushes
 * on what still waits in the queue. Packets may arrive before Attach, which sizes the memory and
 * sets the buffer time; Detach keeps the chain for another Attach, while Shutdown destroys it. The
 * chain's state is guarded by the dispatcher's lock, which some methods take and others expect to
 * be held.
 */
#include "player/dmif/streaming/DL_NetworkChannel.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Socket.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Properties.h"
#include "player/dmif/net/DL_SDPMediaDescription.h"
#include "player/dmif/rtp/DL_AccessUnitBuffer.h"
#include "player/dmif/rtp/DL_RTPDepacketizer.h"
#include "player/dmif/rtp/DL_RTPPacketQueue.h"
#include "player/dmif/rtp/DL_SLDepacketizer.h"
#include "player/dmif/rtp/DL_SimpleDepacketizer.h"
#include "player/dmif/rtp/DL_TimeMath.h"
#include "player/dmif/rtp/DL_UDPChannel.h"
#include "player/dmif/rtp/DL_VisualDepacketizer.h"
#include "player/dmif/rtsp/DL_RTSPInterleavedChannel.h"
#include "player/dmif/rtsp/DL_RTSPSession.h"
#include "player/dmif/streaming/DL_ChannelMemory.h"

#include <cmath>
#include <mutex>
#include <tuple>

namespace {

constexpr std::string_view kSLEncoding = "X-MP4-ES";
constexpr std::string_view kGenericEncoding = "mpeg4-generic";
constexpr std::string_view kVisualEncoding = "mp4v-es";
constexpr uint32_t kDefaultVisualClockRate = 90000;

constexpr size_t kKilobyte = 1024;
constexpr size_t kMinBufferSize = 128 * kKilobyte;
constexpr size_t kMaxBufferSize = 32000 * kKilobyte;
/// Seconds of a stream of some Mbit/s, which come before the media layer attaches it. A stream that the scene
/// never attaches holds no more.
constexpr size_t kMaxBufferBeforeAttach = 4096 * kKilobyte;
constexpr double kBufferHeadroom = 1.5;

const DL_SDPRtpMap* choosePayloadMap(const DL_SDPMediaDescription& media)
{
    // The order of this list decides, not the order in the description: a stream that offers
    // several of these encodings is read as the first one listed here.
    for (const std::string_view encoding : {kSLEncoding, kGenericEncoding, kVisualEncoding}) {
        if (const DL_SDPRtpMap* map = media.findRtpMap(encoding))
            return map;
    }
    return nullptr;
}

/// The room that one group of parity packets needs.
size_t fecOverhead(uint32_t scheme)
{
    constexpr size_t kPacketRoom = 2048;
    constexpr uint32_t kLastSmallScheme = 3;
    constexpr size_t kLargestGroup = 23;
    // Scheme 2 gives 2 * 2048 = 4096 bytes. Scheme 0 and those above 3 are given the largest
    // group, 23 * 2048 = 47104 bytes.
    return kPacketRoom * (scheme >= 1 && scheme <= kLastSmallScheme ? scheme : kLargestGroup);
}

/// A negative time stands for none.
int64_t earlierOf(int64_t a, int64_t b)
{
    // With -1 and 500 the maximum picks 500, the one real time; with two negative values the
    // result stays negative and still means none.
    return a < 0 || b < 0 ? std::max(a, b) : std::min(a, b);
}

} // namespace

/// Each stage borrows those declared before it.
struct DL_NetworkChannel::Chain {
    // The members are initialised in the order of their declaration, so ocrClock and units exist
    // by the time makeDepacketizer takes references to them. Moving a member means checking what
    // it borrows.
    explicit Chain(DL_NetworkChannel& channel)
        : memory(DL_ChannelMemory::create(channel)),
          ocrClock(channel.m_esId, channel.m_context.clock.getRate(), channel.m_clockRate),
          units(channel.m_esId, channel.m_context.clock),
          payload(channel.makeDepacketizer(ocrClock, units)),
          queue(channel.m_esId, channel.m_clockRate, *payload),
          rtp(channel.m_esId, *memory, channel.m_context.clock, ocrClock, false, queue),
          transportKind(channel.chooseTransport())
    {}

    DL_ChannelMemory::Handle memory;
    DL_RTPTimeMapper ocrClock;
    DL_AccessUnitBuffer units;
    std::unique_ptr<DL_PayloadDepacketizer> payload;
    DL_RTPPacketQueue queue;
    DL_RTPDepacketizer rtp;
    DL_TransportKind transportKind;
    // Declared last and so destroyed first: it delivers into rtp, which has to outlive it.
    std::unique_ptr<DL_RTPTransport> transport;
};

DL_NetworkChannel::DL_NetworkChannel(const Context& context, const DL_SDPMediaDescription& media)
    : m_context(context),
      m_media(media),
      m_payloadMap(choosePayloadMap(media)),
      m_esId(media.getESID()),
      m_duration(media.getRangeEnd()),
      m_versionId(media.getVersionId()),
      m_dumpPath(OS_getConfig("packetdump.output"))
{
    // The channel can still be constructed without a usable payload type; it is Setup that then
    // fails, with kRTPUnknownPayloadType.
    if (!m_payloadMap) {
        OS_LOG_WARNING(nullptr, "Failed to find a usable RTP payload type");
        return;
    }
    m_clockRate = m_payloadMap->clockRate;
    if (OS_equalsIgnoreCase(m_payloadMap->encoding, kVisualEncoding)) {
        m_format.streamType = OD_StreamType::kVisual;
        // Just the visual encoding has a rate to fall back on. With any other, a rate of 0 stays
        // and makes Setup return kInternalError.
        if (m_clockRate == 0)
            m_clockRate = kDefaultVisualClockRate;
    }
    // Not fatal, because Attach may bring decoder information of its own.
    if (!m_format.read(m_payloadMap->fmtp))
        OS_LOG_ERROR(nullptr, "Erorr in reading DSI");
}

DL_NetworkChannel::~DL_NetworkChannel() = default;

OS_Status DL_NetworkChannel::Setup()
{
    // A second call leaves the existing chain untouched and reports success.
    if (!OS_ASSERT_TEXT(!m_chain, "!m_setup"))
        return kOk;
    OS_ASSERT(!m_attached);
    if (!m_payloadMap)
        return kRTPUnknownPayloadType;
    if (m_clockRate == 0)
        return kInternalError;

    return OS_guarded([&]() -> OS_Status {
        // Built aside and moved into m_chain as the last step. A failure on the way leaves m_chain
        // null, and whoever finds a chain there can rely on its having a transport.
        auto chain = std::make_unique<Chain>(*this);
        // Packets may come before the stream is attached, which sizes the array for its bit rate.
        OS_TRY(chain->memory->array().init(kMinBufferSize));
        chain->rtp.createLocalSource();
        chain->rtp.configure(m_media.getPayloadType(), 0, m_clockRate);
        OS_TRY(makeTransport(*chain));
        m_chain = std::move(chain);
        return kOk;
    });
}

std::unique_ptr<DL_PayloadDepacketizer> DL_NetworkChannel::makeDepacketizer(const DL_RTPTimeMapper& ocrClock,
                                                                            DL_PacketHandler& sink) const
{
    if (OS_equalsIgnoreCase(m_payloadMap->encoding, kSLEncoding))
        return std::make_unique<DL_SLDepacketizer>(m_esId, m_clockRate, m_context.clock, &ocrClock, sink);
    if (OS_equalsIgnoreCase(m_payloadMap->encoding, kVisualEncoding))
        return std::make_unique<DL_VisualDepacketizer>(m_esId, m_clockRate, sink);
    // What is left here is kGenericEncoding, since choosePayloadMap accepts no encoding beyond the
    // three.
    return std::make_unique<DL_SimpleDepacketizer>(m_esId, m_clockRate, m_payloadMap->fmtp, sink);
}

DL_TransportKind DL_NetworkChannel::chooseTransport() const
{
    // The order of the tests matters. A multicast address settles the matter whatever the session
    // is, and the cast further down is valid only once the session is known to be an RTSP one.
    if (OS_isMulticastAddress(m_media.getConnectionAddress()))
        return DL_TransportKind::kMulticastUDP;
    if (m_context.netSession.GetSessionType() != DL_NetSession::SESSION_TYPE_RTSP)
        return DL_TransportKind::kUnicastUDP;
    if (static_cast<const DL_RTSPSession&>(m_context.netSession).isTunnelled())
        return DL_TransportKind::kTunnelled;

    // A discrete stream, such as a scene, cannot do without any of its units.
    const bool wantsTCP = m_isDiscrete || OS_equalsIgnoreCase(OS_getConfig("network.transport", ""), "tcp")
                          || m_context.properties.valueEquals("network.protocol", "tcp");
    return wantsTCP ? DL_TransportKind::kInterleaved : DL_TransportKind::kUnicastUDP;
}

OS_Status DL_NetworkChannel::makeTransport(Chain& chain) const
{
    const bool isTunnelled = chain.transportKind == DL_TransportKind::kTunnelled;
    if (!isTunnelled && chain.transportKind != DL_TransportKind::kInterleaved) {
        auto udp = std::make_unique<DL_UDPChannel>();
        // Without RTSP the ports cannot be agreed on: the sender was told them with the description.
        udp->setPortsAreFixed(m_context.netSession.GetSessionType() == DL_NetSession::SESSION_TYPE_SDP);
        // On failure the UDP channel is destroyed on return, and Setup drops the rest of the
        // chain.
        OS_TRY(udp->Preinit(&chain.rtp, &m_context.dispatcher, &m_media, &m_context.properties));
        chain.transport = std::move(udp);
        return kOk;
    }

    // The cast holds because chooseTransport returns these two kinds for RTSP sessions alone.
    chain.transport = std::make_unique<DL_RTSPInterleavedChannel>(
        chain.rtp, static_cast<const DL_RTSPSession&>(m_context.netSession), m_media);

    // Waiting for late data pays only when every stream is sure to arrive.
    const bool allAreReliable = isTunnelled || m_context.properties.valueEquals("network.protocol", "tcp");
    // A stream that is interleaved merely for being discrete, or through the "network.transport"
    // setting, does not get the freezer: its neighbours may still travel over UDP.
    if (allAreReliable && OS_equalsIgnoreCase(OS_getConfig("network.rebuffer", "true"), "true"))
        chain.ocrClock.setFreezer(&m_context.freezer);
    return kOk;
}

DL_RTPTransport* DL_NetworkChannel::GetTransport() const
{
    return m_chain ? m_chain->transport.get() : nullptr;
}

OS_Status DL_NetworkChannel::Attach(const DL_ChannelSetup& setup)
{
    OS_ASSERT(!m_attached);
    if (!m_chain) {
        // Has to be known before Setup, where chooseTransport reads it to decide on TCP.
        m_isDiscrete = setup.margin == 0.0f;
        OS_TRY(Setup());
    }

    // Before the first attach, the packets are those of the first play, which came early.
    if (std::exchange(m_wasAttached, true) && !m_chain->memory->array().isEmpty()) {
        OS_LOG_WARNING(nullptr,
                       "Channel %d has a non-empty buffer on Attach, this is equivalent to a memory leak!",
                       m_esId);
    }
    // Growing keeps the packets that came early, and an array that is already large enough stays
    // as it is. As m_wasAttached is set by now, onOutOfMemory makes room from here on by dropping
    // data instead of enlarging the array.
    OS_TRY(m_chain->memory->grow(getBufferSize(setup)));

    // Worth a warning but no failure: the stream is attached all the same.
    if (setup.slConfig.timeStampResolution != m_clockRate) {
        OS_LOG_WARNING(nullptr, "Channel %d has mismatch between SL and RTP time scale: SL=%d RTP=%d", m_esId,
                       setup.slConfig.timeStampResolution, m_clockRate);
    }
    m_chain->payload->setSLConfig(&setup.slConfig);
    // Information from the set-up wins; that of the description's format parameters fills in when
    // there is none.
    m_chain->payload->setDecoderSpecificInfo(setup.decoderSpecificInfo.empty() ? m_format.decoderSpecificInfo
                                                                               : setup.decoderSpecificInfo);
    m_chain->rtp.setSessionBandwidth(setup.avgBitrate, setup.maxBitrate);
    m_bufferTime = setup.bufferTime;
    m_attached = true;
    return kOk;
}

size_t DL_NetworkChannel::getBufferSize(const DL_ChannelSetup& setup) const
{
    const uint32_t bytesPerSecond = setup.maxBitrate / 8;
    // Bytes that arrive during the jitter and the buffer time. At 800000 bit/s, a jitter of 0.5
    // and a buffer time of 1.5 this is 100000 * 2 = 200000. A bufferSizeDB of 50000 then makes
    // needed 300000, and the headroom turns that into 450000.
    const double inFlight = bytesPerSecond * (double{setup.maxJitter} + setup.bufferTime);
    double needed = std::trunc(2.0 * setup.bufferSizeDB + inFlight);
    // Parity packets are counted as a second stream of the same rate, plus room for one group. In
    // the example above, scheme 2 adds 200000 + 4096, and the size becomes 504096 * 1.5 = 756144.
    if (m_media.findRtpMap("parityfec"))
        needed += std::trunc(inFlight) + static_cast<double>(fecOverhead(m_media.getFecScheme()));

    const double size = std::trunc(needed * kBufferHeadroom);
    if (size > kMaxBufferSize) {
        OS_LOG_WARNING(nullptr, "Channel %d requested unreasonable buffer size of %d kB, reducing to %d kB",
                       m_esId, UT_saturate<int>(size / kKilobyte),
                       static_cast<int>(kMaxBufferSize / kKilobyte));
    }
    // Saturated before it is clamped, because converting a double that size_t cannot hold is
    // undefined.
    return std::clamp(UT_saturate<size_t>(size), kMinBufferSize, kMaxBufferSize);
}

void DL_NetworkChannel::Detach()
{
    if (!OS_ASSERT(m_attached))
        return;
    // The chain stays, so that a later Attach needs no new Setup.
    m_attached = false;
    // An array that still holds packets keeps its size. Packets keep coming until the server is told, so the
    // array keeps the minimum that it had from the set-up.
    std::ignore = m_chain->memory->array().resize(kMinBufferSize);
}

void DL_NetworkChannel::Shutdown()
{
    // m_attached must not be true without a chain: nextAccessUnit and getBufferedTimeRange test
    // the flag alone before they use m_chain.
    m_attached = false;
    // Units that are still lent out keep the channel memory alive through their references.
    m_chain.reset();
}

OS_Status DL_NetworkChannel::nextAccessUnit(DL_Packet*& unit)
{
    std::unique_lock lock(m_context.dispatcher);
    const uint32_t now = m_context.clock.now();
    // While the stream clock is frozen no unit is handed out, even if one is complete.
    if (!m_attached || m_chain->ocrClock.isFrozen(now))
        return kNoData;

    // A missing packet is waited for until half a second before it is due, a unit's successor until then.
    const int64_t mediaTime = toMediaTime(now);
    m_chain->queue.deliverAll(true, mediaTime + m_clockRate / 2);
    m_chain->payload->releaseDue(mediaTime);
    DL_PacketPtr next;
    // The unit buffer may have seen the end while the payload depacketizer still holds a unit.
    // Reporting the end now would lose that unit, so the caller is told to come back.
    if (const OS_Status status = m_chain->units.takeNext(next); status != kOk)
        return status == kEndOfStream && m_chain->payload->isHolding() ? kNoData : status;
    // The unit belongs to this call alone from here on, and writing the dump must not hold up the
    // dispatcher.
    lock.unlock();

    if (m_dumpPath)
        dumpUnit(*next, mediaTime);
    // Ownership passes to the caller, who gives the unit back through releaseAccessUnit.
    unit = next.release();
    return kOk;
}

void DL_NetworkChannel::dumpUnit(const DL_Packet& unit, int64_t mediaTime) const
{
    const OS_File file = OS_fopen(m_dumpPath, "a");
    // A dump that cannot be opened is skipped, and the unit is delivered regardless.
    if (!file)
        return;
    // Ticks count in the unit's own time scale: 45000 at 90000 prints as 0.500.
    const auto seconds = [&](int64_t ticks) { return static_cast<double>(ticks) / unit.TimeScale; };
    OS_print(file.get(), "es=%d ok=%d rap=%d ct=%d/%.3f dt=%d/%.3f mediaTime=%d len=%d arr=%d\n", m_esId,
             !unit.Corrupted, unit.RandomAccessPoint, static_cast<int32_t>(unit.CTS), seconds(unit.CTS),
             static_cast<int32_t>(unit.DTS), seconds(unit.DTS), static_cast<int32_t>(mediaTime),
             unit.AULength, unit.ArrivalTime);
}

OS_Status DL_NetworkChannel::getBufferedTimeRange(DL_TimeRange& range)
{
    const std::scoped_lock lock(m_context.dispatcher);
    if (!m_attached)
        return kInternalError;
    // The range is read from the finished units, which do not include packets still in the queue,
    // so these are moved on first.
    m_chain->queue.deliverAll(false, 0);
    const auto [first, last] = m_chain->units.getCTSRange();
    range = {first, last};
    return kOk;
}

OS_Status DL_NetworkChannel::skipToRandomAccessPoint(int64_t time, int64_t& newTime)
{
    const std::scoped_lock lock(m_context.dispatcher);
    // Needs the chain but no attachment, so skipping also works between Detach and the next
    // Attach.
    if (!m_chain)
        return kInternalError;
    m_chain->queue.deliverAll(false, 0);
    newTime = m_chain->units.skipToRandomAccessPoint(time);
    return kOk;
}

int64_t DL_NetworkChannel::getMediaTimeAt(int64_t /*milliseconds*/)
{
    const std::scoped_lock lock(m_context.dispatcher);
    OS_ASSERT(m_attached);
    // The answer is for the clock's present reading, whatever time is passed in, and 0 without a
    // chain.
    return OS_ASSERT_TEXT(m_chain != nullptr, "m_ocrClock != NULL") ? toMediaTime(m_context.clock.now()) : 0;
}

// The time being played, which runs behind the stream's clock by the buffer time. At 90000 ticks
// per second and a buffer time of 1.5 the lag is 135000 ticks, so a stream time of 900000 gives
// 765000. The caller makes sure that there is a chain.
int64_t DL_NetworkChannel::toMediaTime(uint32_t now) const
{
    return m_chain->ocrClock.toMediaTime(now)
           - DL_clampTime(UT_saturate<int64_t>(m_clockRate * double{m_bufferTime}));
}

std::string DL_NetworkChannel::getName() const
{
    const std::scoped_lock lock(m_context.dispatcher);
    return m_chain ? m_chain->transport->getDescription() : std::string();
}

DL_StreamProgress DL_NetworkChannel::GetProgress() const
{
    if (!m_chain)
        return {};
    DL_ChannelStatistics statistics;
    m_chain->transport->getStatistics(statistics);
    // The narrowed packet count may wrap, which does no harm to a value that is compared for
    // change. The stream counts as empty when nothing is left in any of three places: finished
    // units, queued packets and the unit being put together.
    return {.datagrams = static_cast<uint32_t>(statistics.transportPackets),
            .senderByes = m_chain->rtp.getSenderByeCount(),
            .isEmpty = m_chain->units.isEmpty() && m_chain->queue.isEmpty() && !m_chain->payload->isHolding(),
            .reach = m_chain->rtp.getReach()};
}

DL_ChannelStatistics DL_NetworkChannel::getStatistics()
{
    const std::scoped_lock lock(m_context.dispatcher);
    OS_ASSERT(m_attached);
    DL_ChannelStatistics statistics;
    if (!m_chain)
        return statistics;

    // The three stages fill in the same structure one after another; the fields set below come
    // after them and have the last word.
    m_chain->transport->getStatistics(statistics);
    m_chain->rtp.getStatistics(statistics);
    m_chain->payload->getStatistics(statistics);

    // Blocks in arrays that have been replaced are not counted here, neither in the bytes nor in
    // the percentage.
    const DL_BufferAllocator& array = m_chain->memory->array();
    const size_t used = array.getUsedBytes();
    statistics.bufferedBytes = static_cast<uint32_t>(used);
    // Setup gives the array its minimum size, so the divisor is not 0. Half of 131072 bytes in use
    // gives 6553600 / 131072 = 50.
    statistics.bufferFillPercent = static_cast<uint32_t>(used * 100 / array.getCapacity());

    const DL_TimeStampRange complete = m_chain->units.getCTSRange();
    const DL_TimeStampRange queued = m_chain->queue.getMediaTimeRange();
    // Finished units and queued packets form one range: 9000 to 18000 and 21000 to 27000 are
    // reported as 9000 to 27000. A negative "none" drops out of the maximum by itself, but needs
    // earlierOf for the minimum.
    statistics.firstBufferedTime = earlierOf(complete.first, queued.first);
    statistics.lastBufferedTime = std::max(complete.last, queued.last);

    // Acknowledgement is a mode of unicast UDP found out while running, so it is worked out for
    // each report and the chain's own kind stays unchanged.
    const bool isAcknowledged =
        m_chain->transportKind == DL_TransportKind::kUnicastUDP && m_chain->rtp.isAckMode();
    statistics.transportKind = isAcknowledged ? DL_TransportKind::kAcknowledgedUDP : m_chain->transportKind;
    return statistics;
}

// Called back by the channel memory when an allocation finds no room. True means that room was
// made in the same array.
bool DL_NetworkChannel::onOutOfMemory()
{
    const DL_BufferAllocator& array = m_chain->memory->array();
    // Taken before anything is dropped, as the measure of whether the steps below have freed
    // memory.
    const size_t used = array.getUsedBytes();
    // Until the media layer attaches the stream and so sizes its buffer, what the server sends first must
    // be kept: the first key frame of a large picture alone can fill the array.
    if (!m_wasAttached && array.getCapacity() < kMaxBufferBeforeAttach) {
        // Doubling goes from 128 kB to the limit of 4096 kB in five steps. At the limit, or if
        // growing fails, data is dropped as for an attached stream.
        const size_t larger = std::min(2 * array.getCapacity(), kMaxBufferBeforeAttach);
        if (m_chain->memory->grow(larger) == kOk)
            return false; // the allocation goes on in the new array
    }
    // Overdue packets are pushed on so that they may become units that can be dropped. Before
    // Attach there is no buffer time yet to reckon the media time with.
    if (m_attached)
        m_chain->queue.deliverAll(true, toMediaTime(m_context.clock.now()));
    if (m_chain->units.dropFirst())
        return true;

    // An unfinished unit that fills the array could never receive its last packet.
    if (used != 0 && array.getUsedBytes() >= used)
        m_chain->payload->reset();
    // The queue or the reset may have given blocks back even though no finished unit could be
    // dropped.
    return array.getUsedBytes() < used;
}
