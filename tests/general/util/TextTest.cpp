#include "general/util/UT_Base64.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_BitWriter.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_TextScanner.h"
#include "general/util/UT_URL.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

namespace {

TEST(Numbers, SaturateInsteadOfOverflowing)
{
    EXPECT_EQ(UT_saturate<int32_t>(-2.9), -2);
    EXPECT_EQ(UT_saturate<int32_t>(NAN), 0);
    EXPECT_EQ(UT_saturate<int32_t>(-1e30), INT32_MIN);
    EXPECT_EQ(UT_saturate<int64_t>(0x1p63), INT64_MAX);
    EXPECT_EQ(UT_saturate<uint64_t>(INFINITY), UINT64_MAX);
    EXPECT_EQ(UT_saturate<uint8_t>(-1.0), 0);
}

TEST(TextScanner, StopsBeforeWhatItDoesNotRead)
{
    UT_TextScanner scanner("12.5x7.-\t 4gfF4294967297 rest\n\r\r\nend");
    EXPECT_EQ(scanner.readNumber(), 12.5);
    EXPECT_TRUE(scanner.accept('x'));
    EXPECT_EQ(scanner.readNumber(), 7.0);
    EXPECT_EQ(scanner.readSigned(), 0);
    scanner.skipBlanks();
    EXPECT_EQ(scanner.readHexByte(), -1);
    EXPECT_EQ(scanner.readCount(2), "4g");
    EXPECT_EQ(scanner.readHexByte(), 255);
    EXPECT_EQ(scanner.readUnsigned(), 1u);
    EXPECT_EQ(scanner.readLine(), " rest");
    int lineEnds = 0;
    while (scanner.acceptLineEnd())
        ++lineEnds;
    EXPECT_EQ(lineEnds, 3);
    EXPECT_EQ(scanner.readCount(10), "end");
    EXPECT_FALSE(scanner.accept('\0'));
}

TEST(OutputBuffer, TruncatesToEightDecimals)
{
    const std::pair<double, const char*> cases[] = {
        {-0.0, "0"},
        {-0.25, "-0.25000000"},
        {25.4, "25.39999999"},
        {4294967295.5, "4294967295.50000000"},
        {NAN, "0.00000000"},
        {9219772036.85, "4294967295.00000000"},
        {-INFINITY, "-4294967295.00000000"},
    };
    for (const auto& [value, text] : cases) {
        UT_GrowableOutputBuffer out;
        out.appendDouble(value);
        EXPECT_EQ(out.text(), text);
    }
}

TEST(OutputBuffer, DropsAnAppendWholeUnlessItCanGrow)
{
    std::array<char, 4> memory{};
    UT_OutputBuffer fixed(memory);
    for (const char* text : {"ab", "cde", "f"})
        fixed.appendString(text);
    EXPECT_EQ(fixed.text(), "abf");

    UT_GrowableOutputBuffer growing;
    growing.appendInteger(INT32_MIN);
    growing.appendString(std::string(1000, 'x'));
    growing.appendHex(fromHex("0A FF"));
    EXPECT_EQ(growing.text(), "-2147483648" + std::string(1000, 'x') + "0AFF");
}

TEST(URL, ResolvesAgainstItsBase)
{
    const std::array<const char*, 3> cases[] = {
        {"stream=0", "rtsp://127.0.0.1:8554/live/", "rtsp://127.0.0.1:8554/live/stream=0"},
        {"RTSP:b", "rtsp://srv/a/c", "rtsp://srv/a/b"},
        {"b", "rtsp://srv/x", "rtsp://srv/b"},
        {"b", "rtsp://srv", "rtsp://srv/b"},
        {"/b#x", "rtsp://srv:554/a/c", "rtsp://srv:554/b"},
        {"rtsp://other/b", "rtsp://srv:554/a", "rtsp://other/b"},
        {"//h:8x/p", "rtsp://srv:554/a", "rtsp://h/p"},
        {"ftp://h/p", "rtsp://srv/a", "ftp://h/p"},
        {"../%20", "file:/a/b/c", "file:/a/b/../%20"},
        {"b", "dir/c.mp4", "file:/dir/b"},
    };
    for (const auto& [url, base, resolved] : cases)
        EXPECT_EQ(UT_resolveURL(url, base), resolved);

    EXPECT_EQ(UT_URL("rtsp://srv/a#x").getFragment(), "x");
    EXPECT_EQ(UT_resolveURLToLocalPath("b c.jpg#1", "FILE:///a/x.wrl"), "/a/b c.jpg");
    EXPECT_EQ(UT_resolveURLToLocalPath("b", "rtsp://srv/a"), std::nullopt);
    EXPECT_EQ(UT_resolveURLToLocalPath("file:///a/my%20clip%231+2%.mp4%4"), "/a/my clip#1+2%.mp4%4");
    EXPECT_EQ(UT_resolveURLToLocalPath("c%25.mp4", "file:/a%23b/x.m4e"), "/a#b/c%.mp4");
}

TEST(URL, KeepsAUsersNameAndPasswordOutOfTheHost)
{
    const UT_URL url("rtsp://user:p@ss:w@srv:8554/a?x=1@2");
    EXPECT_EQ(url.getHost(), "srv");
    EXPECT_EQ(url.getPort(), 8554u);
    EXPECT_EQ(url.toString(), "rtsp://srv:8554/a?x=1@2");

    const std::array<const char*, 2> cases[] = {
        {"rtsp://user:secret@srv:8554/a?b@c", "rtsp://srv:8554/a?b@c"},
        {"rtsp://user@srv", "rtsp://srv"},
        {"rtsp://@/x", "rtsp:///x"},
        {"rtsp://srv/a@b", "rtsp://srv/a@b"},
        {"rtsp:/user@srv/a", "rtsp:/user@srv/a"},
        {"file:/a@b/c.mp4", "file:/a@b/c.mp4"},
        {"a/b://c@d", "a/b://c@d"},
    };
    for (const auto& [text, without] : cases)
        EXPECT_EQ(UT_removeUserInfo(text), without) << text;
}

TEST(URL, ReadsDataAndRanges)
{
    const std::array<const char*, 3> data[] = {
        {"DATA:;x;BASE64,YW Jj\r\nZA==ZZ", "text/plain", "abcd"},
        {"data:a/b;base64,YWJjZGU", "a/b", "abc"},
        {"data:a/b,1+%3D%3", "a/b", "1 =%3"},
    };
    UT_GrowableOutputBuffer out;
    for (const auto& [url, expectedType, payload] : data) {
        UT_StringSlice type;
        out.reset();
        ASSERT_TRUE(UT_parseDataURL(url, &type, out));
        EXPECT_EQ(type, expectedType);
        EXPECT_EQ(out.text(), payload);
    }
    EXPECT_FALSE(UT_parseDataURL("data:no comma", nullptr, out));

    const std::tuple<const char*, double, double> ranges[] = {{"npt=0-3", 0, 3},
                                                              {"npt=now-", 0, -1},
                                                              {"NPT=10-", 10, -1},
                                                              {"npt=2.5", 2.5, -1},
                                                              {"npt= 1  - 3", 1, 3}};
    for (const auto& [text, start, end] : ranges)
        EXPECT_THAT(UT_parseNptRange(text), testing::Optional(testing::FieldsAre(start, end))) << text;
    EXPECT_FALSE(UT_parseNptRange("smpte=0-"));
}

TEST(Base64, AgreesWithPython)
{
    const CommandResult python =
        runCommand("python3 -c 'import base64\nfor n in range(65): print(base64.b64encode(bytes(i * 37 % 256 "
                   "for i in range(n))).decode())'");
    std::string_view lines = python.output;
    for (Bytes bytes; bytes.size() <= 64; bytes.push_back(static_cast<uint8_t>(bytes.size() * 37))) {
        const std::string_view text = OS_takeField(lines, '\n');
        EXPECT_EQ(UT_base64Encode(bytes), text);
        EXPECT_EQ(UT_base64Decode(text), bytes);
        EXPECT_EQ(UT_base64EncodedLength(bytes.size()), text.size() + 1);
        EXPECT_EQ(UT_base64DecodedLength(text), text.size() / 4 * 3 + 1);
    }
}

TEST(Bits, ComeBackAsTheyWereWritten)
{
    std::mt19937_64 random(1);
    std::vector<uint64_t> values;
    UT_BitWriter out;
    for (uint32_t width = 1; width <= 64; ++width)
        out.writeBits(values.emplace_back(random() >> (64 - width)), width);
    UT_BitReader in(out.getBytes(), out.getPosition());
    for (uint32_t width = 1; width <= 64; ++width)
        EXPECT_EQ(in.readBits64(width), values[width - 1]);
    EXPECT_FALSE(in.isAtEnd());
}

TEST(Bits, PastTheEndAreZeros)
{
    const Bytes bytes = fromHex("A5 FF");
    UT_BitReader in(bytes, 12);
    EXPECT_EQ(in.readBits8(10), 0x97);
    EXPECT_EQ(in.readBits(4), 0xCu);
    EXPECT_TRUE(in.isAtEnd());
    in.skipBits(UINT64_MAX);
    EXPECT_EQ(in.getPosition(), 12u);
    EXPECT_EQ(in.readBits64(64), 0u);
}

TEST(Bits, AreTracedByName)
{
    const TempDir folder;
    const Bytes bytes = fromHex("03 07 FF FF FF FF FF FF FF FF");
    {
        UT_BitReader in(bytes);
        in.openTrace(folder.path("trace"), "OD", -1, 0.5);
        in.readTraced("tag", 8);
        in.setTraceValueText("ES_DescrTag");
        in.readTracedChar("c");
        in.readTraced64("stamp", 64);
    }
    EXPECT_EQ(readText(folder.path("trace")),
              "# OD <> (0.5 secs)\n"
              "OD <>    (  8,         8)   tag                                             3  ES_DescrTag\n"
              "OD <>    (  8,        16)   c                                               7  '\\7'\n"
              "OD <>    ( 64,        80)   stamp                            FFFFFFFFFFFFFFFF  -1\n");
}

} // namespace
