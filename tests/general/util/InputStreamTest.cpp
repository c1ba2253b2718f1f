#include "general/util/UT_BitWriter.h"
#include "general/util/UT_MMFInputStream.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_WholeFileInputStream.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr const char* kConfiguration = "04 13 C4 12 000100 00000200 00000300  07 00  05 02 AB CD";

/// 75 units of one byte, 40 ticks apart.
Bytes makeStream(const char* configuration = kConfiguration, bool withRandomAccess = true)
{
    UT_BitWriter out;
    out.writeBytes(UT_asBytes({"magnet\0\0CODE", 12}));
    out.writeBits(1000, 32);
    out.writeBits(fromHex(configuration).size(), 32);
    out.writeBytes(fromHex(configuration));
    for (uint32_t i = 0; i < 75; ++i) {
        for (const uint32_t word : {1u, i * 40, i * 40, 0x12345600u | (withRandomAccess && i % 25 == 0)})
            out.writeBits(word, 32);
        out.writeBits(i, 8);
    }
    return out.getBytes();
}

/// The time that a seek reports, checked against the unit that follows.
uint64_t seekTo(UT_InputStream& stream, uint64_t time)
{
    uint64_t reached = 1;
    UT_StreamUnit unit;
    EXPECT_EQ(stream.seek(time, reached), kOk);
    EXPECT_EQ(stream.nextAccessUnit(unit), kOk);
    EXPECT_EQ(unit.decodingTime, reached);
    return reached;
}

TEST(MMF, SeeksAlikeWithAndWithoutItsIndex)
{
    const TempDir folder;
    const std::string path = folder.write("a.mmf", makeStream());
    const LogCapture log;
    for (const bool useIndex : {false, true, true}) {
        UT_MMFInputStream stream(path, useIndex);
        UT_StreamInfo info;
        ASSERT_EQ(stream.open(info), kOk);
        EXPECT_EQ(info.duration, useIndex ? 3000 : -1);
        EXPECT_EQ(UT_format("%u %u %d %u %s %s %X", info.objectTypeIndication, info.streamType, info.upStream,
                            info.avgBitrate, toHex(info.decoderSpecificInfo).c_str(),
                            stream.getCode().c_str(), stream.getStreamInfo24()),
                  "196 4 1 768 AB CD CODE 123456");
        EXPECT_EQ(seekTo(stream, 1500), 1000u);
        EXPECT_EQ(seekTo(stream, 999), 0u);
        EXPECT_EQ(seekTo(stream, 5000), 2000u);

        int64_t next = 0;
        for (UT_StreamUnit unit; stream.nextTimeStamp(next) == kOk && stream.nextAccessUnit(unit) == kOk;)
            EXPECT_EQ(unit.data[0] * 40, next);
        EXPECT_EQ(next, -1);
    }
    EXPECT_EQ(readFile(path + "-idx").size(), 40u);
    EXPECT_EQ(log.text(), "");
}

TEST(MMF, RebuildsADamagedIndex)
{
    const std::pair<std::string, const char*> cases[] = {
        {{"magnet\0\2", 8}, "Bad magic number"},
        {{"magnet\0\2\0\0\0\1\0\0\0\1", 16}, "Index file does not match"},
    };
    for (const auto& [index, complaint] : cases) {
        const TempDir folder;
        UT_MMFInputStream stream(folder.write("a", makeStream(kConfiguration, false)));
        folder.write("a-idx", index);
        const LogCapture log;
        UT_StreamInfo info;
        ASSERT_EQ(stream.open(info), kOk);
        EXPECT_EQ(log.count(complaint), 1u);
        EXPECT_EQ(info.duration, 3000);
        EXPECT_EQ(seekTo(stream, 1500), 0u);
    }
}

TEST(MMF, TrustsNoSize)
{
    Bytes hugeBlock = makeStream(), hugeUnit = makeStream();
    hugeBlock[16] = hugeUnit[41] = 0xFF;
    const Bytes files[] = {hugeBlock, hugeUnit, makeStream("04 11 C4 12 000100 00000200 00000300 0500 0500"),
                           makeStream("04 13 C4 12 000100 00000200 00000300 05 FFFFFFFF7F"),
                           makeStream("04 01 C4")};
    const TempDir folder;
    for (const Bytes& file : files) {
        UT_MMFInputStream stream(folder.write("a", file));
        UT_StreamInfo info;
        const AllocationCounter allocations;
        EXPECT_EQ(stream.open(info), kIoError);
        EXPECT_LT(allocations.bytes(), 100000u);
    }
}

TEST(WholeFile, AJPEGDescribesItsFrame)
{
    const TempDir folder;
    const Bytes image = ffmpeg("-f lavfi -i testsrc2=s=352x288 -frames:v 1 -f mjpeg -");
    const size_t marker = UT_asText(image).find("\xFF\xC0");
    Bytes withLateMarker = image;
    withLateMarker.insert(withLateMarker.end(), {0xFF, 0xC0, 0, 1, 2, 3, 4, 5, 6});

    UT_JPEGInputStream stream(folder.write("a.jpg", withLateMarker));
    UT_StreamInfo info;
    ASSERT_EQ(stream.open(info), kOk);
    EXPECT_EQ(toHex(info.decoderSpecificInfo),
              UT_format("%02zX %02zX 01 20 01 60 03", marker >> 8, marker & 0xFF));
    EXPECT_EQ(UT_JPEGInputStream(folder.path("b.jpg")).open(info), kFileNotFound);
}

TEST(WholeFile, ATextSceneIsOneUnitUntilRewound)
{
    const TempDir folder;
    const std::pair<const char*, const char*> cases[] = {
        {"} BIFSConfig { a } b }", "BIFSConfig { a }"}, {"BIFSConfig {", ""}, {"}", ""}};
    for (const auto& [text, configuration] : cases) {
        UT_TextSceneInputStream stream(folder.write("a.wrl", text));
        UT_StreamInfo info;
        UT_StreamUnit unit;
        ASSERT_EQ(stream.open(info), kOk);
        EXPECT_EQ(UT_asText(info.decoderSpecificInfo), configuration);
        ASSERT_EQ(stream.nextAccessUnit(unit), kOk);
        EXPECT_EQ(UT_asText(unit.data), text);
        EXPECT_EQ(stream.nextAccessUnit(unit), kEndOfStream);
        EXPECT_EQ(seekTo(stream, 500), 0u);
    }
}

TEST(WholeFile, LetsTheFileGoOnceItsUnitIsBackAndReadsItAgainForASeek)
{
    const TempDir folder;
    const std::string text = "BIFSConfig { } " + std::string(60'000, '#');
    const std::string path = folder.write("scene.wrl", text);
    UT_TextSceneInputStream stream(path);
    UT_StreamInfo info;
    UT_StreamUnit unit;
    ASSERT_EQ(stream.open(info), kOk);
    ASSERT_EQ(stream.nextAccessUnit(unit), kOk);
    const size_t held = heapInUse();
    EXPECT_EQ(stream.nextAccessUnit(unit), kEndOfStream);
    EXPECT_GE(held - heapInUse(), text.size());

    uint64_t reached = 1;
    ASSERT_EQ(stream.seek(0, reached), kOk);
    ASSERT_EQ(stream.nextAccessUnit(unit), kOk);
    EXPECT_EQ(UT_asText(unit.data), text);
    EXPECT_EQ(stream.nextAccessUnit(unit), kEndOfStream);

    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(stream.seek(0, reached), kOk);
    EXPECT_NE(stream.nextAccessUnit(unit), kOk) << "the file is gone";
}

TEST(WholeFile, RefusesUnreadWhatNoPictureOrSceneCouldUse)
{
    const TempDir folder;
    const auto sparse = [&](const char* name, off_t size) {
        const std::string path = folder.write(name, "");
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    };
    constexpr off_t kHuge = off_t{600} << 20;
    UT_JPEGInputStream picture(sparse("huge.jpg", kHuge));
    UT_TextSceneInputStream scene(sparse("huge.wrl", kHuge));
    for (UT_InputStream* stream : std::initializer_list<UT_InputStream*>{&picture, &scene}) {
        const LogCapture log;
        const AllocationCounter allocations;
        UT_StreamInfo info;
        EXPECT_EQ(stream->open(info), kOutOfMemory);
        EXPECT_LT(allocations.bytes(), 100000u);
        EXPECT_EQ(log.count("is refused: 629145600 bytes is more than media.max"), 1u) << log.text();
    }

    // The settings move the limits; below them a file is read as before.
    const ScopedConfig pictures("media.maxPictureFile", "0.001");
    const ScopedConfig scenes("media.maxSceneFile", "0.001");
    UT_StreamInfo info;
    EXPECT_EQ(UT_JPEGInputStream(sparse("small.jpg", 1048)).open(info), kOk);
    EXPECT_EQ(UT_JPEGInputStream(sparse("large.jpg", 1049)).open(info), kOutOfMemory);
    EXPECT_EQ(UT_TextSceneInputStream(sparse("small.wrl", 1048)).open(info), kOk);
    EXPECT_EQ(UT_TextSceneInputStream(sparse("large.wrl", 1049)).open(info), kOutOfMemory);
}

} // namespace
