// RTP and RTCP through the whole receive chain.
//
// The input is a byte that chooses the payload format, a configuration block, and then steps. A block is a
// length byte and that many bytes; a step is a byte that chooses the action, and a block.

#include "general/util/UT_BitReader.h"
#include "general/util/UT_Text.h"
#include "player/media/od/OD_ESDescriptor.h"
#include "tests/support/net/ReceiveChain.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

using Input = std::span<const uint8_t>;

// Cuts up to count bytes off the front of the input and moves it on. A short input gives what is
// left: with 3 bytes remaining, a count of 5 returns 3 and leaves it empty.
Input take(Input& input, size_t count)
{
    const Input taken = input.first(std::min(count, input.size()));
    input = input.subspan(taken.size());
    return taken;
}

// Gives 0 once the input is used up, so a missing length byte means an empty block.
uint8_t takeByte(Input& input)
{
    const Input byte = take(input, 1);
    return byte.empty() ? 0 : byte[0];
}

Input takeBlock(Input& input)
{
    const size_t length = takeByte(input);
    return take(input, length);
}

// Fills the fields straight from the bits, with no check on how they combine. A full set takes 8 +
// 48 + 224 = 280 bits, or 35 bytes. The order of the reads is the input format, so changing it
// gives saved inputs another meaning.
OD_SLConfigDescriptor makeSLConfig(Input bytes)
{
    UT_BitReader bits(bytes);
    OD_SLConfigDescriptor config;
    for (bool* flag :
         {&config.useAccessUnitStartFlag, &config.useAccessUnitEndFlag, &config.useRandomAccessPointFlag,
          &config.hasRandomAccessUnitsOnlyFlag, &config.usePaddingFlag, &config.useTimeStampsFlag,
          &config.useIdleFlag, &config.durationFlag})
        *flag = bits.readBit();
    for (uint32_t* length :
         {&config.timeStampLength, &config.OCRLength, &config.AU_Length, &config.instantBitrateLength,
          &config.degradationPriorityLength, &config.AU_seqNumLength})
        *length = bits.readBits8(8);
    config.timeStampResolution = bits.readBits(32);
    config.timeScale = bits.readBits(32);
    config.accessUnitDuration = bits.readBits16(16);
    config.compositionUnitDuration = bits.readBits16(16);
    config.startDecodingTimeStamp = bits.readBits64(64);
    config.startCompositionTimeStamp = bits.readBits64(64);
    return config;
}

void runStep(uint8_t action, Input block, ReceiveChain& chain, ManualSessionClock& clock)
{
    UT_BitReader bits(block);
    // Values 4 to 7 share the default case, so half of all action bytes deliver a packet.
    switch (action % 8) {
    case 0: chain.rtp.handleRTCP(block); break;
    case 1:
        // The clock moves first, so that the timer and the reports see the time that has passed.
        clock.advance(bits.readBits(24));
        chain.rtp.onRTCPTimer();
        std::ignore = chain.rtp.buildReceiverReport(bits.readBit());
        std::ignore = chain.rtp.buildBye(bits.readBit());
        break;
    case 2: chain.takeUnits(); break;
    case 3:
        chain.rtp.deactivate();
        // Braced initializers are evaluated from left to right, so the block always supplies 64
        // bits of start, 8 of end and 1 for newPosition.
        chain.rtp.activate({.now = clock.now(),
                            .start = static_cast<double>(bits.readBits64(64)),
                            .end = static_cast<double>(bits.readByte()),
                            .newPosition = bits.readBit()});
        break;
    default: chain.receive(UT_asText(block)); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last name appears twice so that two bits of the choice byte always give a valid index.
    constexpr std::string_view kEncodings[] = {"mpeg4-generic", "mp4v-es", "X-MP4-ES", "X-MP4-ES"};
    constexpr size_t kMemory = 16 * 1024;

    Input input(data, size);
    // The low two bits choose the encoding, and 4, 8 and 16 the clock rate, the freezer and the
    // ack mode. For example, 13 gives mp4v-es, UINT32_MAX, a freezer and no acks.
    const uint8_t choices = takeByte(input);
    const Input configuration = takeBlock(input);

    ManualSessionClock clock;
    // Declared before the chain, which may hold a pointer to it and so must be destroyed first.
    DL_OCRFreezer freezer(clock.getRate(), 1.0);
    ReceiveChain chain(
        clock, {96, kEncodings[choices % 4], choices & 4 ? UINT32_MAX : 90000, UT_asText(configuration)},
        kMemory);
    const OD_SLConfigDescriptor slConfig = makeSLConfig(configuration);
    chain.payload->setSLConfig(&slConfig);
    chain.payload->setDecoderSpecificInfo(configuration);
    chain.timeMapper.setFreezer(choices & 8 ? &freezer : nullptr);
    chain.rtp.setAckMode(choices & 16);
    chain.rtp.activate({});

    while (!input.empty()) {
        // Taken in a statement of its own, because the order in which function arguments are
        // evaluated is unspecified. Each step uses up at least this byte, so the loop ends.
        const uint8_t action = takeByte(input);
        runStep(action, takeBlock(input), chain, clock);
    }
    // Units still waiting hold memory from the allocator. They are taken and the queue is
    // destroyed first, so anything left in the allocator afterwards is a leak.
    chain.takeUnits();
    chain.queue.reset();
    if (!chain.allocator.isEmpty())
        std::abort();
    return 0;
}
