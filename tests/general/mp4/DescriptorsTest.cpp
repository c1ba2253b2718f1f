/*
 * Checks that MPEG-4 descriptors are read from their binary form, normalised, and written back,
 * and that malformed ones are refused. Inputs are hexadecimal texts which parse turns into a
 * memory stream and hands to the parser, and serialised gives the text of the result. Older tags,
 * padded sizes and freely ordered children are accepted on input but come out in one fixed form.
 * The last test looks at the bit fields of the SL configuration, both as parsed settings and as
 * written bytes.
 */
#include "general/mp4/src/descriptors/MP4Descriptors.h"
#include "tests/general/mp4/Fixtures.h"

namespace {

using enum MP4Status;

// Parsing one descriptor must use up the whole input when it succeeds. Bytes left over would mean
// that a size or an optional field was misread, so this is checked here for all callers.
MP4Status parse(const std::string& hex, MP4DescriptorPtr& parsed)
{
    const Bytes bytes = fromHex(hex);
    MP4MemoryInputStream stream(bytes);
    const MP4Status status = MP4Descriptors_parseDescriptor(stream, parsed);
    EXPECT_TRUE(status != kOk || stream.available() == 0) << hex;
    return status;
}

// Wraps the fields in an ES descriptor (tag 3). The default children are one decoder and one SL
// configuration, which the parser requires; callers pass others to test their order or absence.
std::string stream(const std::string& fields, const std::string& children = kDecoderConfig + kSLConfig)
{
    return descriptor(3, fields + children);
}

TEST(Descriptors, AreWrittenBackInTheCurrentSyntax)
{
    const std::string customSL = "00 A5 00015F90 000003E8 21 07 10 08 5A97 00000258 0014 0015";
    const std::string decoder = "40 15 001800 0001F400 0000FA00";
    // An empty second text means that the input comes back unchanged. Sizes shrink to their
    // shortest form: 80808003 becomes 03, and in 90 80808001 the leading group is worth 2^32,
    // which drops out of 32 bits and leaves 1. Tags 1 and 2 are written as 0x11 and 0x10, and a
    // descriptor with a URL loses its streams.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"05 80808003 AABBCC", "05 03 AABBCC"},
        {"05 90 80808001 AA", "05 01 AA"},
        {"0A 7F" + zeros(127), ""},
        {"0A 8100" + zeros(128), ""},
        {descriptor(4, "40 16" + zeros(11) + "05 00"), descriptor(4, "40 17" + zeros(11) + "05 00")},
        {descriptor(4, decoder + kSLConfig), kDecoderConfig},
        {descriptor(6, customSL), ""},
        {descriptor(6, "01 11111111 22222222"), ""},
        {"10 13 004F FFFF0F7FFF 0E04 00000001 0E04 00000002", ""},
        {descriptor(2, "005F 0102030405 0F020001 4300 0A0107"),
         descriptor(0x10, "005F 0102030405 4300 0A0107 0F020001")},
        {descriptor(2, "006F 0161" + stream("0001 00") + "6000"), descriptor(0x10, "006F 0161 6000")},
        {descriptor(1, "00E0 0161 0F020001 6000 0A0107 4000"),
         descriptor(0x11, "00FF 0161 4000 0A0107 6000")},
        {stream("0007 E3 0008 026162 0009"), ""},
        {stream("0007 40 00"), stream("0007 00")},
        {stream("0001 00", "0D00 0C00 4300 0A00 0700 0900" + kSLConfig + kDecoderConfig),
         stream("0001 00", kDecoderConfig + kSLConfig + "0900 0700 0A00 4300 0C00 0D00")},
        // Before the corrigendum the flag was a reserved bit, and the OCR stream came at the very end.
        {stream("0001 20"), stream("0001 00")},
        {stream("0001 20", kDecoderConfig + "06 04 02 FF 0005"), stream("0001 20 0005")},
        // A profile-level index descriptor, and an extension of the SL configuration.
        {stream("0001 00", descriptor(4, decoder + "0501AA 140101") + "06 04 02 00 1234"),
         stream("0001 00", descriptor(4, decoder + "0501AA") + kSLConfig)},
    };
    for (const auto& [read, written] : cases) {
        MP4DescriptorPtr parsed;
        ASSERT_EQ(parse(read, parsed), kOk) << read;
        EXPECT_EQ(serialised(*parsed), normalised(written.empty() ? read : written));
    }
}

TEST(Descriptors, BadOnesGiveTheirStatus)
{
    // Each round puts the previous ES descriptor inside a new one with valid children of its own,
    // so only the depth can be the reason for refusal.
    std::string nested = stream("0001 00");
    for (int depth = 0; depth < 40; ++depth)
        nested = stream("0001 00", nested + kDecoderConfig + kSLConfig);
    // The size 8FFFFFFF7F decodes to 2^32 - 1, far more than the input holds. A missing SL
    // configuration and a doubled one give different statuses.
    const std::vector<std::pair<std::string, MP4Status>> cases{
        {"05 04 AABBCC", kIoError},
        {"05 8FFFFFFF7F", kIoError},
        {"06 01 07", kInvalidMedia},
        {stream("0001 00", kDecoderConfig), kBadData},
        {stream("0001 00", kDecoderConfig + kSLConfig + kSLConfig), kInvalidMedia},
        {stream("0001 00", kDecoderConfig + kSLConfig + "0C00 0C00"), kInvalidMedia},
        {nested, kBadData},
    };
    for (const auto& [hex, status] : cases) {
        MP4DescriptorPtr parsed;
        EXPECT_EQ(parse(hex, parsed), status) << hex;
        // A failed parse must not leave a partly built descriptor behind.
        EXPECT_FALSE(parsed);
    }
}

TEST(Descriptors, SLConfigFieldsHaveTheirPlaces)
{
    MP4DescriptorPtr parsed;
    must(parse(descriptor(6, "00 A5 00015F90 000003E8 21 07 10 08 5A97 00000258 0014 0015"), parsed));
    // A5 is 10100101, the eight flags in order. 5A97 holds fields of 4, 5 and 5 bits, 0101 10101
    // 00101, which are 5, 21 and 5, followed by two reserved bits.
    const MP4SLConfigSettings expected{0,  true, false, true, false, false, true, false, true, 90000, 1000,
                                       33, 7,    16,    8,    5,     21,    5,    600,   20,   21};
    EXPECT_EQ(MP4_takeAs<MP4SLConfigDescriptor>(parsed)->settings, expected);

    MP4SLConfigDescriptor config(
        {.timeStampLength = 19, .startDecodingTimeStamp = 1, .startCompositionTimeStamp = 2});
    // Two start times of 19 bits take 38 bits and are padded to five bytes. The 1 ends at bit 19,
    // giving 00 00 20, and the 2 ends at bit 38, giving 00 08.
    EXPECT_THAT(serialised(config), testing::EndsWith("13 00 00 00 00 03 00 00 20 00 08"));
    // The size can still be calculated for 33 bits, but writing start times of that length is not
    // supported.
    config.settings.timeStampLength = 33;
    MP4Handle bytes;
    EXPECT_EQ(config.calculateSize(), kOk);
    EXPECT_EQ(config.serializeInto(bytes), kNotImplemented);
}

} // namespace
