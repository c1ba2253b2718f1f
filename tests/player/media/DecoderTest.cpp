/*
 * Checks how a decoder is chosen for a stream, how one from a library is opened, and how the
 * threaded one shares work with its thread. The factory tests pass descriptors to
 * ML_MediaDecoder::create and look only at what comes back. The others open a decoder on a
 * StreamRig, whose channel hands out the listed units and counts those on loan. Small decoders
 * defined between the tests stand in for plugins that do too little, need too much or take too
 * long.
 */
#include "player/media/decoding/ML_DecoderSpecificInfo.h"
#include "player/media/decoding/ML_DynamicDecoder.h"
#include "player/media/decoding/ML_ThreadedDecoder.h"
#include "tests/player/media/EchoDecoder.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/media/StreamRig.h"

#include <gtest/gtest.h>

#include <latch>

namespace {

using enum OD_StreamType;

// The type is a plain int so that tests can also pass object types that no decoder handles.
FakeStream stream(OD_StreamType type, int objectType, const char* info = "")
{
    return {
        .id = 1, .type = type, .objectType = static_cast<OD_ObjectType>(objectType), .info = fromHex(info)};
}

TEST(DecoderFactory, ChoosesByStreamAndObjectType)
{
    // A case that gives no name expects no decoder at all, so create() has to leave the pointer
    // empty when it fails.
    struct Case {
        FakeStream stream;
        OS_Status status;
        std::string name = {};
        bool threaded = false;
    };
    // For visual type 0x20 the bytes after 000001B5 decide: 11 leads to lmsmp4vtc, 19 is refused,
    // and a header that breaks off, even after 89, is reported as the end of the stream.
    for (const Case& test : {
             Case{stream(kObjectDescriptor, 9), kOk, "lmsmp4od"},
             Case{stream(kClockReference, 9), kOk, "null"},
             Case{stream(kSceneDescription, 0xC4), kOk, "lmsmp4wrl"},
             Case{stream(kSceneDescription, 2), kOk, "lmsmp4biu"},
             Case{stream(kVisual, 0x20, "000001B0 01 000001B5 89 13"), kOk, "lmsmp4video"},
             Case{stream(kVisual, 0x20, "00000001B5 11"), kOk, "lmsmp4vtc", true},
             Case{stream(kVisual, 0x20, "000001B5 19"), kNoDecoderForVideoObjectType},
             Case{stream(kVisual, 0x20, "000001B5"), kEndOfStream},
             Case{stream(kVisual, 0x20, "000001B5 89"), kEndOfStream},
             Case{stream(kVisual, 0x6C), kOk, "vedev4ever", true},
             Case{stream(kVisual, 0xC5), kOk, "lmsmp4j2k", true},
             Case{stream(kVisual, 0x6E), kOk, "lmsmp4j2k", true},
             Case{stream(kVisual, 0x6D), kNoDecoderForObjectType},
             Case{stream(kAudio, 0x40), kOk, "lmsmp4audio"},
             Case{stream(kAudio, 0x6B), kNoDecoderForObjectType},
             Case{stream(kMPEGJ, 0xFF), kOk, "lmsmp4mpegj"},
             Case{stream(kIPMP, 1), kNoDecoderForStreamType},
             Case{stream(static_cast<OD_StreamType>(40), 1), kNoDecoderForStreamType},
         }) {
        SCOPED_TRACE(test.name + " " + toHex(test.stream.info));
        OD_ESDescriptor esd = test.stream.toRecord();
        std::unique_ptr<ML_MediaDecoder> decoder;
        ASSERT_EQ(ML_MediaDecoder::create(esd, true, decoder), test.status);
        EXPECT_EQ(decoder ? decoder->getName() : "", test.name);
        // The cast of a null pointer gives null, so the refused cases pass through here as well.
        // For a threaded case the name checked above is that of the decoder inside the wrapper.
        EXPECT_EQ(dynamic_cast<ML_ThreadedDecoder*>(decoder.get()) != nullptr, test.threaded);
    }
}

TEST(DecoderFactory, RepairsAVisualConfigurationOnce)
{
    // Each repaired form begins with 000001B5 09. The last two also show 00000100 put before
    // 00000120, in the last one in place of 00000105.
    for (const auto& [broken, repaired] : {
             std::pair{"", "000001B5 09 00000000"},
             std::pair{"0102", "000001B5 09 0102 00000000"},
             std::pair{"00000120 AB", "000001B5 09 00000100 00000120 AB"},
             std::pair{"00000105 00000120 AB", "000001B5 09 00000100 00000120 AB 00000000"},
         }) {
        const LogCapture log;
        OD_ESDescriptor esd = stream(kVisual, 0x20, broken).toRecord();
        std::unique_ptr<ML_MediaDecoder> decoder;
        EXPECT_EQ(ML_MediaDecoder::create(esd, false, decoder), kOk);
        // The first call has written the repaired bytes into the descriptor, so the second finds
        // nothing to mend and the message is logged once.
        EXPECT_EQ(ML_MediaDecoder::create(esd, false, decoder), kOk);
        EXPECT_EQ(esd.decoderConfig.decoderSpecificInfo, fromHex(repaired));
        EXPECT_EQ(log.count("Bad visual decoder specific info was modified"), 1u);
    }
}

TEST(DecoderFactory, TellsDiscreteStreamsFromContinuousOnes)
{
    // For scene descriptions the two lists pin down a single bit: 0020 has only that bit and is
    // discrete, FFDF has all the others and is continuous. 000040 and FFFFBF do the same for
    // object type 2, where an info of just two bytes is discrete too.
    for (const FakeStream& discrete :
         {stream(kObjectDescriptor, 1), stream(kSceneDescription, 1, "0020"),
          stream(kSceneDescription, 2, "000040"), stream(kSceneDescription, 2, "0000"), stream(kVisual, 0x6C),
          stream(kVisual, 0x20, "000001B5 11")})
        EXPECT_TRUE(ML_isDiscreteStream(discrete.toRecord())) << toHex(discrete.info);
    for (const FakeStream& continuous :
         {stream(kSceneDescription, 1, "FFDF"), stream(kSceneDescription, 2, "FFFFBF"), stream(kVisual, 0x20),
          stream(kVisual, 0x20, "000001B5 09"), stream(kAudio, 0x40)})
        EXPECT_FALSE(ML_isDiscreteStream(continuous.toRecord())) << toHex(continuous.info);
}

// Overrides only open() and decode(), and its decode() reports success without touching the unit,
// so whatever a caller finds there was put there by someone else.
struct BareDecoder : UT_Decoder {
    OS_Status open(const ML_DecoderOpenParams&) override { return kOk; }
    OS_Status decode(double, uint32_t, UT_DecodedUnit&) override { return kOk; }
};

// The first entry can be resolved and the second cannot, so opening fails on the missing entry
// point and not on the library. The null pair ends the list.
struct NeedyDecoder : BareDecoder {
    static constexpr ML_NestedLibrary kNestedLibraries[] = {
        {"lmsmp4audio", "ML_AudioDecoder_Setup"}, {"lmsmp4audio", "absent"}, {nullptr, nullptr}};
};

OS_Status setUpFromTheFuture(ML_DecoderSetupTable* table)
{
    // The version has to change before the usual setup runs, so that the setup meets a table it
    // was not built for.
    table->version += 0x10000;
    return UT_Decoder::setUp<BareDecoder>(table);
}

TEST(DynamicDecoder, FailsToOpenWithTheReason)
{
    ASSERT_EQ(OS_registerInternalLibrary("probe", "needy", UT_Decoder::setUp<NeedyDecoder>), kOk);
    ASSERT_EQ(OS_registerInternalLibrary("probe", "future", setUpFromTheFuture), kOk);
    const LogCapture log;
    StreamRig rig(echoStream(1));
    const auto open = [&](const char* library, const char* entryPoint) {
        return rig.open(std::make_unique<ML_DynamicDecoder>(library, entryPoint));
    };
    // The factory test gets a decoder named lmsmp4vtc from create(), yet opening that library
    // fails here: a decoder that was created may still not open.
    EXPECT_EQ(open("lmsmp4vtc", "ML_VTCDecoder_Setup"), kLibraryError);
    EXPECT_EQ(open("probe", "future"), kIncompatibleDecoder);
    EXPECT_EQ(open("probe", "needy"), kLibraryError);
    EXPECT_TRUE(log.contains("Get proc failed: absent"));
    EXPECT_FALSE(log.contains("Assert"));
}

TEST(DynamicDecoder, ToleratesAPluginThatDoesTheLeast)
{
    ASSERT_EQ(OS_registerInternalLibrary("probe", "bare", UT_Decoder::setUp<BareDecoder>), kOk);
    StreamRig rig(echoStream(1));
    ASSERT_EQ(rig.open(std::make_unique<ML_DynamicDecoder>("probe", "bare")), kOk);
    EXPECT_STREQ(rig.decoder->getName(), "probe");

    // Starts with a data pointer that is not null. As BareDecoder writes nothing, the null found
    // at the end shows that the pointer was cleared on the way.
    UT_DecodedUnit decoded{1.0, &rig, 1, 1};
    EXPECT_EQ(rig.decoder->decodeBuffer(0.0, 0.0, {}, decoded), kNotImplemented);
    EXPECT_EQ(rig.decoder->decode(0.0, 0, decoded), kOk);
    EXPECT_EQ(decoded.data, nullptr);
}

TEST(NullDecoder, ConsumesDueUnits)
{
    StreamRig rig(stream(kClockReference, 1), {{0}});
    ASSERT_EQ(rig.open(), kOk);
    // The only unit is used up by this call although it yields no data, which is why the next call
    // meets the end.
    EXPECT_EQ(rig.decode(0.0), kNoData);
    EXPECT_EQ(rig.decode(0.0), kEndOfStream);
}

/// Stays inside its first decode until the test lets it go.
struct SlowDecoder : ML_MediaDecoder {
    OS_Status open(const OD_ESDescriptor&, ML_AccessUnitSource& given, const ML_DecoderContext&) override
    {
        source = &given;
        return kOk;
    }

    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override
    {
        ML_AccessUnit unit;
        // Returns before the flag is set when there is no unit, so entered means that a unit has
        // been fetched and is still held.
        OS_TRY(source->fetchAccessUnit(time, flag, unit));
        entered = true;
        // The latch stays open once it has been counted down, so only decodes begun before that
        // wait here.
        gate.wait();
        decoded.time = static_cast<double>(unit.cts);
        source->releaseAccessUnit(unit.handle);
        return kOk;
    }

    const char* getName() const override { return "slow"; }

    ML_AccessUnitSource* source = nullptr;
    std::atomic<bool> entered = false;
    std::latch gate{1};
};

TEST(ThreadedDecoder, NeverWaitsForADecodeNorFetchesDuringOne)
{
    StreamRig rig(echoStream(1), {{1}, {2}});
    auto inner = std::make_unique<SlowDecoder>();
    // The reference is taken before the pointer moves into the wrapper; the decoder itself stays
    // where it is.
    SlowDecoder& slow = *inner;
    ASSERT_EQ(rig.open(std::make_unique<ML_ThreadedDecoder>(std::move(inner))), kOk);

    // Were the decode run on this thread, the call would hang at the gate, which opens only
    // further down.
    EXPECT_EQ(rig.decode(1.0), kNoData);
    EXPECT_TRUE(waitUntil([&] { return slow.entered.load(); }));
    EXPECT_EQ(rig.decode(1.0), kNoData);
    // The second request came while the first unit was being decoded, and must not have taken unit
    // 2 from the channel.
    EXPECT_EQ(rig.channel.next, 1u);

    slow.gate.count_down();
    for (const double expected : {1.0, 2.0}) {
        ASSERT_TRUE(waitUntil([&] { return rig.decode(1.0) == kOk; }));
        EXPECT_EQ(rig.decoded.time, expected);
    }
    EXPECT_TRUE(waitUntil([&] { return rig.decode(1.0) == kEndOfStream; }));
}

TEST(ThreadedDecoder, StopWithdrawsARequestAndGivesItsUnitBack)
{
    StreamRig rig(echoStream(1), {{1}, {2}});
    ASSERT_EQ(rig.open(std::make_unique<ML_ThreadedDecoder>(
                  std::make_unique<ML_DynamicDecoder>("lmsmp4wrl", "ML_WRLDecoder_Setup"))),
              kOk);
    {
        const auto thread = ML_DecodingThread::getInstance();
        // Keeps the decoding thread from making a pass, so the request is certain to be still
        // waiting when the restart withdraws it. The block ends before the wait below, which needs
        // that thread to run.
        const std::scoped_lock noPass(thread->getMutex());
        EXPECT_EQ(rig.decode(1.0), kNoData);
        EXPECT_EQ(rig.channel.onLoan, 1);
        rig.restart();
        EXPECT_EQ(rig.channel.onLoan, 0);
    }
    ASSERT_TRUE(waitUntil([&] { return rig.decode(1.0) == kOk; }));
    // The unit that was given back is not decoded later: the first result is the second unit,
    // whose time of 2 comes out as 0.002 s.
    EXPECT_EQ(rig.decoded.time, 0.002);
}

} // namespace
