/*
 * Connects the receiving stages of one RTP stream so that a test can push datagrams in and take
 * whole access units out. A datagram passes from the RTP receiver to the packet queue, then to the
 * payload depacketizer and into the access-unit buffer. Nothing is taken from the buffer until
 * takeUnits is called.
 */
#include "tests/support/net/ReceiveChain.h"

#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_SDPParser.h"
#include "player/dmif/rtp/DL_SLDepacketizer.h"
#include "player/dmif/rtp/DL_SimpleDepacketizer.h"
#include "player/dmif/rtp/DL_VisualDepacketizer.h"

#include <new>

namespace {

constexpr uint32_t kESID = 7;

std::unique_ptr<DL_PayloadDepacketizer> makeDepacketizer(const DL_SystemClock& clock, const DL_SDPRtpMap& map,
                                                         const DL_RTPTimeMapper& timeMapper,
                                                         DL_PacketHandler& sink)
{
    if (OS_equalsIgnoreCase(map.encoding, "X-MP4-ES"))
        return std::make_unique<DL_SLDepacketizer>(kESID, map.clockRate, clock, &timeMapper, sink);
    if (OS_equalsIgnoreCase(map.encoding, "mpeg4-generic"))
        return std::make_unique<DL_SimpleDepacketizer>(kESID, map.clockRate, map.fmtp, sink);
    // Any other encoding name ends up here, without an error.
    return std::make_unique<DL_VisualDepacketizer>(kESID, map.clockRate, sink);
}

} // namespace

// Each stage refers to the one it feeds, so the members are declared, and thus built, from the
// buffer back to the receiver.
ReceiveChain::ReceiveChain(const DL_SystemClock& clock, const DL_SDPRtpMap& map, size_t memory)
    : timeMapper(kESID, clock.getRate(), map.clockRate),
      buffer(kESID, clock),
      payload(makeDepacketizer(clock, map, timeMapper, buffer)),
      queue(kESID, map.clockRate, *payload),
      rtp(kESID, allocator, clock, timeMapper, false, queue)
{
    // Datagrams are made with this allocator, so it needs its memory before the first receive.
    if (allocator.init(memory) != kOk)
        throw std::bad_alloc();
    rtp.createLocalSource();
    rtp.configure(map.payloadType, 0, map.clockRate);

    DL_FormatParameterReader parameters(map.fmtp);
    while (const auto parameter = parameters.next()) {
        if (parameter->name.equalsIgnoreCase("config"))
            payload->setDecoderSpecificInfo(fromHex(parameter->value));
    }
}

DL_RTPDepacketizer::Verdict ReceiveChain::receive(std::string_view datagram)
{
    return rtp.handleRTP(DL_Datagram(allocator, UT_asBytes(datagram)));
}

std::vector<ReceivedUnit> ReceiveChain::takeUnits(int64_t dueTime)
{
    // Flushes in the direction of flow: what the queue lets go may complete units in the payload
    // stage, which then reach the buffer.
    queue.deliverAll(true, INT64_MAX);
    payload->releaseDue(dueTime);
    std::vector<ReceivedUnit> units;
    for (DL_PacketPtr chain; buffer.takeNext(chain) == kOk;) {
        ReceivedUnit& unit = units.emplace_back();
        unit.head = *chain;
        // A unit can be spread over several linked packets. Their bytes are copied, since the
        // chain is given up when the next one is taken.
        for (const DL_Packet* packet = chain.get(); packet; packet = packet->Next)
            unit.bytes.insert(unit.bytes.end(), packet->payload().begin(), packet->payload().end());
    }
    return units;
}
