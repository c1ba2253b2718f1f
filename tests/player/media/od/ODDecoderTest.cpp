/*
 * Checks the object descriptor decoder on units written as hexadecimal text. Helpers such as
 * element(), esd() and od() nest descriptors and work out their sizes; decode() parses a single
 * descriptor, while run() parses a series of commands and executes them on an OD_ODSet. The tests
 * then look at the decoded fields, the dumps, the log and the events a listener receives. Some
 * feed the same SLConfig bytes to the MP4 library and expect an equal layout.
 */
#include "general/mp4/src/descriptors/MP4Descriptors.h"
#include "general/mp4/src/descriptors/MP4ES_Descriptor.h"
#include "general/mp4/src/descriptors/MP4SLConfigDescriptor.h"
#include "general/mp4/src/io/MP4InputStream.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_Text.h"
#include "player/media/od/OD_Dump.h"
#include "player/media/od/OD_ODDecoder.h"
#include "player/media/od/OD_ODSet.h"
#include "tests/general/mp4/Fixtures.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

/// A failed comparison shows the fields that differ by name.
void PrintTo(const UT_SLConfig& sl, std::ostream* out)
{
    *out << UT_format("{predefined %u, flags %d%d%d%d%d%d%d%d, timeStampResolution %u, OCRResolution %u, "
                      "lengths %u %u %u %u %u %u %u, timeScale %u, durations %u %u, start %llu %llu}",
                      sl.predefined, sl.useAccessUnitStartFlag, sl.useAccessUnitEndFlag,
                      sl.useRandomAccessPointFlag, sl.hasRandomAccessUnitsOnlyFlag, sl.usePaddingFlag,
                      sl.useTimeStampsFlag, sl.useIdleFlag, sl.durationFlag, sl.timeStampResolution,
                      sl.OCRResolution, sl.timeStampLength, sl.OCRLength, sl.AU_Length,
                      sl.instantBitrateLength, sl.degradationPriorityLength, sl.AU_seqNumLength,
                      sl.packetSeqNumLength, sl.timeScale, sl.accessUnitDuration, sl.compositionUnitDuration,
                      static_cast<unsigned long long>(sl.startDecodingTimeStamp),
                      static_cast<unsigned long long>(sl.startCompositionTimeStamp));
}

namespace {

/// A command or descriptor in hexadecimal, with a two-byte size.
std::string element(int tag, const std::string& body)
{
    // Each size byte carries 7 bits, and a set top bit says that another follows. A body of 200
    // bytes gives 81 48, as 200 = 1 * 128 + 72. Two bytes reach up to 16383, so a longer body
    // would not fit this form.
    const size_t size = fromHex(body).size();
    return UT_format(" %02X %02zX %02zX ", tag, 0x80 | size >> 7, size & 0x7F) + body;
}

std::string repeat(const std::string& text, size_t count)
{
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

// The byte 11 is 000100 0 1 in bits: stream type 4 (visual), upStream off and a reserved bit. The
// buffer size of 256 and the two bit rates of 512 and 768 follow, 13 bytes in all.
const std::string kConfigFields = "20 11 000100 00000200 00000300";
const std::string kConfig = element(4, kConfigFields);
const std::string kFileSL = element(6, "02");

// The first byte of the rest holds the flags for dependence, URL and clock stream and, in its low
// five bits, the priority. The default 00 means none of them and priority 0.
std::string esd(int id, const std::string& rest = "00" + kConfig + kFileSL)
{
    return element(3, UT_format("%04X", id) + rest);
}

std::string od(int id, const std::string& children)
{
    // The id takes the upper 10 bits, then come a clear URL flag and five reserved bits that are
    // set. Id 1 gives 005F.
    return element(1, UT_format("%04X", id << 6 | 0x1F) + children);
}

/// An explicit layout whose start time stamps have that many bits.
std::string layoutWithStartTimes(int bits)
{
    // The flags are 00, so time stamps are off and the start time stamps must follow the layout.
    // The final 0003 packs three lengths of 4, 5 and 5 bits, here zero, and two reserved bits. The
    // caller appends the bytes for the start times.
    return UT_format("00 00 000003E8 00000000 %02X 00 00 00 0003", bits);
}

OD_ObjectDescriptor decode(const std::string& hex)
{
    OD_ObjectDescriptor descriptor;
    // A failure is noted but does not end the test, and the caller gets whatever was parsed; tests
    // that index the streams check their count first. The bytes are gone after this statement, so
    // the descriptor cannot lean on them.
    EXPECT_EQ(OD_ODDecoder::parseObjectDescriptor(fromHex(hex), descriptor), kOk) << hex;
    return descriptor;
}

OS_Status run(const std::string& hex, OD_ODSet& set)
{
    const Bytes bytes = fromHex(hex);
    UT_BitReader reader(bytes);
    OD_ODCommandList commands;
    const OS_Status status = OD_ODDecoder::parseCommands(reader, bytes.size(), commands);
    // Runs even after a failed parse. That is how a test sees that a rejected unit leaves no
    // commands behind, not even those read before the fault.
    commands.execute(set);
    return status;
}

// Writes each notification down in order, such as "-od1 +od1 " for a replacement, so that a test
// can compare the whole sequence as one string.
struct Events : OD_ODSetListener {
    void odAdded(OD_ODSet&, const OD_ObjectDescriptor& d) override { note("+od", d.objectDescriptorID); }
    void odRemoved(OD_ODSet&, const OD_ObjectDescriptor& d) override { note("-od", d.objectDescriptorID); }
    void ipmpAdded(OD_ODSet&, const OD_IPMPDescriptor& d) override { note("+ipmp", d.IPMP_DescriptorID); }
    void ipmpRemoved(OD_ODSet&, const OD_IPMPDescriptor& d) override { note("-ipmp", d.IPMP_DescriptorID); }
    void note(const char* event, int id) { text += UT_format("%s%d ", event, id); }

    std::string text;
};

TEST(ODDecoder, ReadsTheESDescriptorThatFFmpegWritesAndNoTruncationOfIt)
{
    const TempDir dir;
    ffmpeg("-f lavfi -i sine=f=440:r=44100:d=0.2 -ac 2 -c:a aac " + dir.path("a.mp4"));
    const Bytes file = readFile(dir.path("a.mp4"));
    // The last match is taken, as the same four bytes might also turn up earlier in the file.
    const size_t atom = UT_asText(file).rfind("esds");
    // The match is at the atom's type, which the size precedes. Eight bytes on, past the type and
    // the version with its flags, the descriptor begins. The size includes those 12 header bytes,
    // so they come off; reading just its lowest byte requires an atom shorter than 256 bytes.
    const std::string descriptor = toHex(std::span(file).subspan(atom + 8, file[atom - 1] - 12));

    const OD_ObjectDescriptor decoded = decode(od(1, descriptor));
    ASSERT_EQ(decoded.getESDCount(), 1U);
    const OD_ESDescriptor& audio = *decoded.getESD(0);
    EXPECT_EQ(audio.decoderConfig.objectTypeIndication, OD_ObjectType::kMPEG4Audio);
    EXPECT_EQ(audio.decoderConfig.streamType, OD_StreamType::kAudio);
    EXPECT_EQ(toHex(audio.decoderConfig.decoderSpecificInfo), "12 10 56 E5 00");
    EXPECT_EQ(audio.slConfig.predefined, 2);

    const Bytes whole = fromHex(od(1, descriptor));
    OD_ObjectDescriptor result;
    // Here the outer size promises more than there is, from no bytes at all up to one byte too
    // few.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_EQ(OD_ODDecoder::parseObjectDescriptor(std::span(whole).first(length), result),
                  kODDecoderError);
    // Here od() works out a fitting outer size and the cut lies inside the ES descriptor. A byte
    // takes three characters in the text, two digits and a space, so steps of three cut between
    // bytes. Length 0 leaves an object descriptor with neither URL nor stream.
    for (size_t length = 0; length < descriptor.size(); length += 3) {
        const Bytes cut = fromHex(od(1, descriptor.substr(0, length)));
        EXPECT_EQ(OD_ODDecoder::parseObjectDescriptor(cut, result), kODDecoderError) << length;
    }
}

TEST(ODDecoder, DumpsEveryFieldOfAnInitialDescriptor)
{
    // The flags A3 are 1010 0011, first flag first. 5327 splits into 0101, 00110, 01001 and 11:
    // the lengths 5, 6 and 9 and two reserved bits. Time stamps are off, so two start times of 16
    // bits (length 10) end the layout: 1234 is 4660 and 5678 is 22136.
    const std::string sl = "00 A3 00015F90 000003E8 10 20 08 04 5327 00000258 0018 0019 1234 5678";
    // 17 is 000101 1 1 in bits: stream type 5, upStream on and the reserved bit.
    const std::string config = element(4, "40 17 012345 00000007 00000006" + element(5, "0A FF"));
    // E9 sets the three flags and leaves priority 9. Each flag brings its field, in this order:
    // base stream 5, a URL of 2 bytes, "ab", and clock stream 6.
    const std::string stream = esd(7, "E9 0005 02 6162 0006" + config + element(6, sl) + element(10, "2A"));
    OD_ODSet set;
    // 009F is id 2, no URL, the inline flag set and four reserved bits. An initial descriptor has
    // this extra flag and so one reserved bit less than a plain one. Its five profile levels come
    // next.
    set.addOD(decode(element(2, "00 9F 01 02 03 04 05" + stream + element(10, "09"))));
    // 00FF is id 3 with the URL flag set; the URL of 3 bytes takes the place of the streams.
    set.addOD(decode(element(1, "00 FF 03 612F62")));

    const TempDir dir;
    const ScopedConfig output("oddump.output", dir.path("dump"));
    OD_Dump::trace(set);
    EXPECT_EQ(readText(dir.path("dump")), R"(ODNameScope {
    objectDescr [
        InitialObjectDescriptor {
            ObjectDescriptorID 2
            URL_Flag FALSE
            includeInlineProfileLevelFlag TRUE
            ODProfileLevelIndication 1
            sceneProfileLevelIndication 2
            audioProfileLevelIndication 3
            visualProfileLevelIndication 4
            graphicsProfileLevelIndication 5
            esDescr [
                ES_Descriptor {
                    ES_ID 7
                    streamDependenceFlag TRUE
                    OCRstreamFlag TRUE
                    streamPriority 9
                    dependsOn_ES_ID 5
                    URL_Flag TRUE
                    URL "ab"
                    OCR_ES_Id 6
                    decConfigDescr DecoderConfigDescriptor {
                        objectTypeIndication 64
                        streamType 5
                        upStream TRUE
                        bufferSizeDB 74565
                        maxBitrate 7
                        avgBitrate 6
                        decSpecificInfo [ 0x0A 0xFF ]
                    }
                    slConfigDescr SLConfigDescriptor {
                        predefined 0
                        useAccessUnitStartFlag TRUE
                        useAccessUnitEndFlag FALSE
                        useRandomAccessPointFlag TRUE
                        hasRandomAccessUnitsOnlyFlag FALSE
                        usePaddingFlag FALSE
                        useTimeStampsFlag FALSE
                        useIdleFlag TRUE
                        durationFlag TRUE
                        timeStampResolution 90000
                        OCRResolution 1000
                        timeStampLength 16
                        OCRLength 32
                        AU_Length 8
                        instantBitrateLength 4
                        degradationPriorityLength 5
                        AU_seqNumLength 6
                        packetSeqNumLength 9
                        TimeScale 600
                        AccessUnitDuration 24
                        CompositionUnitDuration 25
                        StartDecodingTimeStamp 4660
                        StartCompositionTimeStamp 22136
                    }
                    ipmpDescrPtr [
                        IPMPDescrPtr 42
                    ]
                }
            ]
            ipmpDescrPtr [
                IPMPDescrPtr 9
            ]
        }
        ObjectDescriptor {
            ObjectDescriptorID 3
            URL_Flag TRUE
            URL "a/b"
        }
    ]
}


)");
}

TEST(ODDecoder, PredefinedLayoutsSurviveTheCopyIntoASet)
{
    const auto streamWith = [](int id, const std::string& sl) {
        return esd(id, "00" + kConfig + element(6, sl));
    };
    OD_ODSet set;
    // The input bytes live only as long as run(), so what the set holds afterwards has to stand on
    // its own. Predefined 1 is followed by two start times of 32 bits, here 5 and 6.
    ASSERT_EQ(run(element(1, od(1, streamWith(1, "01 00000005 00000006") + streamWith(2, "02")
                                       + streamWith(3, "04"))),
                  set),
              kOk);

    const auto streams = set.findOD(1)->getESDs();
    EXPECT_EQ(streams[0].slConfig.timeStampResolution, 1000U);
    EXPECT_EQ(streams[0].slConfig.startCompositionTimeStamp, 6U);
    EXPECT_TRUE(streams[1].slConfig.useTimeStampsFlag);
    EXPECT_TRUE(streams[2].slConfig.useAccessUnitEndFlag);

    OD_Dump dump;
    // For a predefined layout the dump gives the number alone, although the fields behind it are
    // filled in.
    dump.writeESD(streams[1]);
    EXPECT_THAT(dump.text(), HasSubstr("decSpecificInfo [ ]\n"));
    EXPECT_THAT(dump.text(), HasSubstr("SLConfigDescriptor {\n        predefined 2\n    }\n"));
}

// The MP4 library reads the SLConfig of a file's ES descriptor, this decoder that of an object-descriptor
// stream; both must give one layout, the one that ISO/IEC 14496-1 sets for a predefined value. The MP4
// library's is read from the sample description of a file, as the player meets it.
TEST(ODDecoder, ReadsAnSLConfigAsTheMP4LibraryDoes)
{
    // A5 turns time stamps on, among others, and 5A97 splits into 0101, 10101, 00101 and 11, which
    // gives the lengths 5, 21 and 5 expected below.
    const std::string custom = "00 A5 00015F90 000003E8 21 07 10 08 5A97 00000258 0014 0015";
    const struct {
        std::string body;
        UT_SLConfig expected;
    } cases[] = {
        {"01 0000000000000000", {.predefined = 1, .timeStampResolution = 1000, .timeStampLength = 32}},
        {"02", {.predefined = 2, .useTimeStampsFlag = true}},
        {"03", {.predefined = 3, .useAccessUnitEndFlag = true}},
        {"04", {.predefined = 4, .useAccessUnitEndFlag = true}},
        {custom + " 000000000000000000", {0,  true, false, true, false, false, true, false, true, 90000, 1000,
                                          33, 7,    16,    8,    5,     21,    5,    600,   20,   21}},
    };
    for (const auto& test : cases) {
        const std::string descriptor = element(6, test.body);
        const OD_ObjectDescriptor decoded = decode(od(1, esd(1, "00" + kConfig + descriptor)));
        ASSERT_EQ(decoded.getESDCount(), 1U) << test.body;
        EXPECT_EQ(decoded.getESD(0)->slConfig, test.expected) << test.body;

        SmallFile file;
        // The local string hides the fixture function of the same name, hence the leading colons.
        // The body starts with ES_ID 0 and no flags.
        file.esDescriptor = ::descriptor(3, "0000 00" + kDecoderConfig + descriptor);
        const MemoryMovie movie(file);
        MP4ES_Descriptor* stored = nullptr;
        ASSERT_EQ(MP4GetMediaESD(mediaOf(*movie, 1), 1, stored), MP4Status::kOk) << test.body;
        ASSERT_TRUE(stored->slConfig) << test.body;
        EXPECT_EQ(stored->slConfig->settings, test.expected) << test.body;
    }
}

// One reader serves both: the same bytes give the same layout, start time stamps and clock stream, whether
// they come in a file's ES descriptor or in an object-descriptor stream, and the file's dump shows each
// field.
TEST(ODDecoder, GivesAnSLConfigTheMP4LibraryTheSameFieldsAsItself)
{
    // Every flag but that of time stamps, so that start time stamps of 13 bits follow, then the stream whose
    // clock this one follows, in the form before the corrigendum.
    const std::string everyFlag =
        "00 FB 00000064 000003E8 0D 11 13 07 349F 00000019 0028 0029 91A2AF00 80 0009";
    // In everyFlag the two start times of 13 bits share the four bytes 91A2AF00: the first 13 bits
    // are 1234, or 4660, the next 13 are 0ABC, or 2748, and 6 bits are padding. The top bit of the
    // following 80 says that a clock stream is named, and 0009 is its id.
    const struct {
        std::string body;
        UT_SLConfig expected;
        uint16_t clockStream;
        const char* dumpLine;
    } cases[] = {
        {"00 00 00000000 00000000 00 00 00 00 0003", {}, 0, "timeStampLength = 0"},
        {"01 00000005 00000006",
         {.predefined = 1,
          .timeStampResolution = 1000,
          .timeStampLength = 32,
          .startDecodingTimeStamp = 5,
          .startCompositionTimeStamp = 6},
         0,
         "startCompositionTimeStamp = 6"},
        {"02", {.predefined = 2, .useTimeStampsFlag = true}, 0, "predefined = 2"},
        {everyFlag,
         {0,  true, true, true, true, true, false, true, true, 100,  1000, 13,
          17, 19,   7,    3,    9,    7,    25,    40,   41,   4660, 2748},
         9,
         "startDecodingTimeStamp = 4660"},
    };
    for (const auto& test : cases) {
        const std::string descriptor = element(6, test.body);
        // Flags 0x23: priority 3 and the reserved bit that marks the syntax before the corrigendum.
        const OD_ObjectDescriptor decoded = decode(od(1, esd(1, "23" + kConfig + descriptor)));
        ASSERT_EQ(decoded.getESDCount(), 1U) << test.body;
        const OD_ESDescriptor& stream = *decoded.getESD(0);

        const Bytes bytes = fromHex(descriptor);
        MP4MemoryInputStream file(bytes);
        // In debug mode the parser prints each field to standard output, which is captured for the
        // comparison with dumpLine.
        file.debug = true;
        MP4DescriptorPtr parsed;
        testing::internal::CaptureStdout();
        const MP4Status status = MP4Descriptors_parseDescriptor(file, parsed);
        // The capture ends before the ASSERT below can leave the test; otherwise it would stay
        // open for the tests that follow.
        const std::string dump = testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, MP4Status::kOk) << test.body;
        const auto sl = MP4_takeAs<MP4SLConfigDescriptor>(parsed);

        EXPECT_EQ(stream.slConfig, test.expected) << test.body;
        EXPECT_EQ(sl->settings, stream.slConfig) << test.body;
        EXPECT_EQ(stream.OCR_ES_Id.value_or(0), test.clockStream) << test.body;
        EXPECT_EQ(sl->OCRESID_forPreCOR1Compatibility, test.clockStream) << test.body;
        EXPECT_THAT(dump, HasSubstr(test.dumpLine)) << test.body;
    }
}

TEST(ODDecoder, FallsBackToTheSyntaxBeforeTheCorrigendum)
{
    const LogCapture log;
    // The older form names the clock stream at the end of the SLConfig: FF has the top bit set and
    // 0009 is the id. The decoder looks there because 23 has the bit 20 set; its low five bits are
    // priority 3.
    const OD_ObjectDescriptor older = decode(od(1, esd(4, "23" + kConfig + element(6, "02 FF 0009"))));
    EXPECT_EQ(older.getESD(0)->OCR_ES_Id, 9);
    EXPECT_EQ(older.getESD(0)->streamPriority, 3);
    EXPECT_EQ(log.count("ESDescriptor is using pre-COR1 syntax, we still decode it OK"), 1U);

    // With 03 that bit is clear, so the same trailing bytes name no clock stream, and the count in
    // the log stays at 1.
    EXPECT_FALSE(decode(od(1, esd(4, "03" + kConfig + element(6, "02 FF 0009")))).getESD(0)->OCR_ES_Id);
    EXPECT_EQ(log.count("pre-COR1"), 1U);
}

TEST(ODDecoder, RejectsTheWholeUnitForBrokenStructure)
{
    const auto withStream = [](const std::string& rest) { return element(1, od(2, esd(1, rest))); };
    // Some numbers behind the cases: the info size 82 80 80 80 00 is 2 << 28 bytes, whose 2^32
    // bits wrap to 0 in 32 bits. Two start times of 65 bits need 130 bits, so 17 bytes are
    // supplied and it is the width that fails. The 1280 bytes of removals hold 10240 bits, or 1024
    // ids of 10 bits; 514 bytes are a target and 256 stream ids of two bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"size whose bit count wraps", "01 FF FF FF FF 7F"},
        {"info whose bit count wraps",
         withStream("00" + element(4, kConfigFields + "05 82 80 80 80 00") + kFileSL)},
        {"child past its parent", "01 02 01 05 00 BF 00 00 00"},
        {"neither URL nor stream", element(1, od(2, ""))},
        {"URL past its descriptor", element(1, element(1, "00 BF 04 61") + od(3, esd(1)))},
        {"fields past their descriptor",
         withStream("00" + element(4, "20 11") + kFileSL + element(9, kConfigFields))},
        {"no DecoderConfig", withStream("00" + kFileSL)},
        {"no SLConfig", withStream("00" + kConfig)},
        {"two SLConfigs", withStream("00" + kConfig + kFileSL + kFileSL)},
        {"two infos", withStream("00" + element(4, kConfigFields + "05 00 05 00") + kFileSL)},
        {"stream type 0", withStream("00" + element(4, "20 01 000100 00000200 00000300") + kFileSL)},
        {"predefined 5", withStream("00" + kConfig + element(6, "05"))},
        {"65-bit start times",
         withStream("00" + kConfig + element(6, layoutWithStartTimes(65) + repeat("00", 17)))},
        {"256 streams", element(1, od(2, repeat(esd(1), 256)))},
        {"256 descriptors", element(1, repeat(element(1, "00 BF 00"), 256))},
        {"256 IPMP pointers", element(1, od(2, esd(1) + repeat("0A 01 01", 256)))},
        {"1024 removals", element(2, repeat("00", 1280))},
        {"256 stream removals", element(4, repeat("00", 514))},
        {"256 IPMP removals", element(6, repeat("00", 256))},
        {"stream removal without a target", element(4, "00") + element(6, "01")},
        {"IPMP descriptor without a type", element(5, element(11, "01 00") + element(11, "01 0001"))},
    };
    for (const auto& [name, unit] : cases) {
        OD_ODSet set;
        // A sound command goes first. It must not take effect either, which the count of 0 below
        // shows.
        const std::string hex = element(1, od(1, esd(1))) + unit;
        // Counting begins once the input is built, so it covers the parse and the execution. The
        // limit of 1 MiB holds for sizes that claim far more than the unit contains.
        const AllocationCounter allocations;
        EXPECT_EQ(run(hex, set), kODDecoderError) << name;
        EXPECT_LT(allocations.bytes(), 1U << 20) << name;
        EXPECT_EQ(set.getODCount(), 0U) << name;
    }
}

TEST(ODDecoder, GoesOnAfterWhatItCanOnlyWarnOf)
{
    const auto withSL = [](const std::string& sl) {
        return element(1, od(1, esd(1, "00" + kConfig + element(6, sl))));
    };
    // A size ends at its fifth byte even if the top bit is set there: 80 80 80 80 81 is 1, and AA
    // is the body. Tag 80 is shown as a signed byte, -128. 007F announces a URL, here an empty
    // one, so the stream after it is skipped. With start times of 33 bits, the 11 zero bytes are
    // 66 bits of times, 6 of padding, 8 for the clock stream's byte and 8 left over.
    const std::pair<std::string, const char*> cases[] = {
        {element(7, "AA BB"), "Skipping class 7"},
        {"07 80 80 80 80 81 AA", "Skipping class 7"},
        {element(1, od(1, element(0x80, "00") + esd(1))), "Skipping class -128"},
        {element(1, element(1, "00 7F 00" + esd(1))), "Skipping class 3"},
        {element(1, od(1, esd(1) + element(10, "01 02 03"))), "Skipping last 16 bits"},
        // The 6 bits that pad the start times of 33 bits are part of the layout; what follows the clock
        // stream's byte is not.
        {withSL(layoutWithStartTimes(33) + repeat("00", 11)), "Skipping last 8 bits"},
        {element(1, od(0, esd(1))), "ObjectDescriptorID value 0 is illegal"},
        {element(1, od(1023, esd(1))), "ObjectDescriptorID value 1023 is reserved"},
        {element(1, od(1, esd(0xFFFF))), "ES_ID values 0 and 0xFFFF are reserved"},
        {element(1, element(1, "00 41" + esd(1))), "Reserved bits in OD expected 31 got 1"},
        {element(1, element(2, "00 42 FF FF FF FF FF" + esd(1))), "Reserved bits in IOD expected 15 got 2"},
        {element(1, element(2, "00 4F 00 FF FF FF FF" + esd(1))),
         "Forbidden OD profile-level 0x00 (non-fatal)"},
        {"01 00", "Warning, found no ODs in ODUpdateCommand"},
        {"02 00", "Warning, found no ODIDs in ODRemoveCommand"},
        {"03 02 0040", "Warning, found no ESDs in ESDUpdateCommand"},
        {"04 02 0040", "Warning, found no ESIDs in ESDRemoveCommand"},
        {"05 00", "Warning, found no IPMPDescrs in IPMPDescrUpdateCommand"},
        {"06 00", "Warning, found no IPMPIDs in IPMPDescrRemoveCommand"},
    };
    for (const auto& [unit, warning] : cases) {
        const LogCapture log;
        OD_ODSet set;
        // A sound command follows each odd unit. It is found only if the decoder resumed at
        // exactly the right byte, so OD 9 checks the skipping as well as the status.
        EXPECT_EQ(run(unit + element(1, od(9, esd(9))), set), kOk) << warning;
        EXPECT_TRUE(set.findOD(9)) << warning;
        EXPECT_THAT(log.text(), HasSubstr(warning));
    }
}

TEST(ODDecoder, TracesFieldsAtTheirPlaceInTheOuterBytes)
{
    const TempDir dir;
    const ScopedConfig output("dump.output", dir.path("trace"));
    decode(od(1, esd(0x1234)));

    const std::string trace = readText(dir.path("trace"));
    EXPECT_TRUE(trace.starts_with("# IOD <>\n"));
    // The position is the end of the field, counted in bits from the start of the outer bytes. The
    // object descriptor's tag, size and id take 5 bytes and the stream's tag and size 3, so ES_ID
    // runs from bit 64 to 80.
    EXPECT_THAT(trace, testing::ContainsRegex(R"(\( 16, +80\) +ES_ID +1234  4660)"));
    EXPECT_THAT(trace, testing::ContainsRegex("tag +3  ES_DescrTag\n"));
    EXPECT_THAT(trace, testing::ContainsRegex("streamType +4  VisualStream\n"));
}

TEST(ODCommands, UpdateReplacesOnlyWhatDiffers)
{
    OD_ODSet set;
    Events events;
    set.addListener(events);
    const auto eventsOf = [&](const std::string& unit) {
        EXPECT_EQ(run(unit, set), kOk);
        // Taking the text leaves it empty, so each expectation covers one unit.
        return std::exchange(events.text, "");
    };

    EXPECT_EQ(eventsOf(element(1, od(1, esd(1)) + od(2, esd(2)))), "+od1 +od2 ");
    EXPECT_EQ(eventsOf(element(1, od(1, esd(1)))), "");
    EXPECT_EQ(eventsOf(element(1, od(1, esd(1) + element(10, "05")))), "-od1 +od1 ");
    // getOD() goes by position, unlike findOD(): the replaced descriptor was removed and added at
    // the end, behind OD 2.
    EXPECT_EQ(set.getOD(1)->objectDescriptorID, 1);

    const std::string profiles = "01 02 03 04 05" + esd(3);
    EXPECT_EQ(eventsOf(element(1, element(2, "00 CF" + profiles))), "+od3 ");
    // CF and DF differ in the inline flag alone. The descriptors still count as equal, so nothing
    // is replaced.
    EXPECT_EQ(eventsOf(element(1, element(2, "00 DF" + profiles))), "") << "the inline flag does not count";

    EXPECT_EQ(eventsOf(element(5, element(11, "07 0000 6162") + element(11, "08 0001 FF"))),
              "+ipmp7 +ipmp8 ");
    EXPECT_EQ(UT_asText(set.findIPMPDescriptor(7)->data), "ab");
    // Descriptor 7 is the same as before and stays; 8 has other data and is replaced.
    EXPECT_EQ(eventsOf(element(5, element(11, "07 0000 6162") + element(11, "08 0001 FE"))),
              "-ipmp8 +ipmp8 ");

    const LogCapture log;
    // The five bytes hold four ids of 10 bits without gaps: 2, 9, 1 and 3. Removal follows that
    // order, and the missing 9 is logged without stopping the ids after it.
    EXPECT_EQ(eventsOf(element(2, "00 80 90 04 03") + element(6, "09 07")), "-od2 -od1 -od3 -ipmp7 ");
    EXPECT_TRUE(log.contains("Failed to remove OD 9"));
    EXPECT_TRUE(log.contains("Failed to remove IPMPDescr 9"));

    EXPECT_TRUE(set.removeListener(events));
    // IPMP descriptor 8 is still in the set, so its removal would be noted if the listener were
    // still there.
    EXPECT_EQ(eventsOf(element(6, "08")), "");
}

TEST(ODCommands, StreamsComeAndGoWithoutANotification)
{
    OD_ODSet set;
    ASSERT_EQ(run(element(1, od(1, esd(1))), set), kOk);
    Events events;
    set.addListener(events);

    const LogCapture log;
    // The targets are 10-bit ids padded to two bytes: 0040 is OD 1 and 0140 is OD 5. The stream
    // ids in the removal take 16 bits each. The status stays kOk although a stream is a duplicate,
    // stream 8 is unknown and OD 5 is missing: these are found on execution and go to the log.
    ASSERT_EQ(run(element(3, "0040" + esd(1, "05" + kConfig + kFileSL) + esd(2) + esd(3))
                      + element(4, "0040 0002 0008") + element(3, "0140" + esd(4)),
                  set),
              kOk);

    using testing::Field;
    const auto streams = set.findOD(1)->getESDs();
    // Stream 1 keeps priority 0 rather than the 5 of the ignored replacement; 2 was added and
    // removed again, which leaves 3.
    EXPECT_THAT(std::vector(streams.begin(), streams.end()),
                ElementsAre(Field(&OD_ESDescriptor::streamPriority, 0), Field(&OD_ESDescriptor::ES_ID, 3)));
    EXPECT_EQ(events.text, "");
    EXPECT_TRUE(log.contains("ESD 1 already exists in OD 1, ignoring replacement"));
    EXPECT_TRUE(log.contains("Failed to remove ESD 8"));
    EXPECT_TRUE(log.contains("Failed to find OD 5"));
}

} // namespace
