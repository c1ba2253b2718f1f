/*
 * Checks MP4 reading and writing from the bytes up: input streams over memory, callbacks and
 * mapped files, then atoms, media data and handles. Atoms are built as hex text, parsed,
 * serialised and compared as hex again, so a lost or misplaced field shows as a difference in the
 * text. The mapping tests use real files in a temporary folder, and one changes its file on disk
 * while the mapping is open. Failures are expected as status codes.
 */
#include "general/mp4/w32/W32FileMappingObject.h"
#include "general/os/OS_File.h"
#include "tests/general/mp4/Fixtures.h"

#include <array>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using enum MP4Status;

// Four bytes are asked of three, so read32 fails, and the 16-bit read after it still gets the
// first two. readAt leaves the position alone, so one byte remains at the end.
TEST(InputStream, AFailingReadConsumesNothing)
{
    const Bytes bytes = fromHex("FF FE 03");
    MP4MemoryInputStream stream(bytes);
    uint32_t value = 0;
    std::array<uint8_t, 2> two{};
    EXPECT_EQ(stream.read32(value), kIoError);
    EXPECT_EQ(stream.read16(value), kOk);
    EXPECT_EQ(value, 0xFFFEU);
    EXPECT_EQ(stream.readAt(1, two), kOk);
    EXPECT_EQ(toHex(two), "FE 03");
    EXPECT_EQ(stream.readAt(2, two), kIoError);
    // Offset plus length would wrap around here: UINT64_MAX + 2 is 1, which lies inside the three
    // bytes.
    EXPECT_EQ(stream.readAt(UINT64_MAX, two), kIoError);
    EXPECT_EQ(stream.skip(2), kIoError);
    EXPECT_EQ(stream.available(), 1U);

    const CallbackFileMappingObject mapping(8);
    // The callback serves offset 0 alone: the first four of eight bytes arrive, and the failed
    // read at offset 4 leaves 4 available.
    MP4CallbackInputStream failing(mapping, [](uint32_t offset, std::span<uint8_t>) { return offset == 0; });
    EXPECT_EQ(failing.read32(value), kOk);
    EXPECT_EQ(failing.read32(value), kIoError);
    EXPECT_EQ(failing.available(), 4U);
}

TEST(FileMapping, OpensRegularFilesByPathOrURL)
{
    const TempDir folder;
    const std::string path = folder.write("a.mp4", "abc");
    std::unique_ptr<FileMappingObject> mapping;
    for (const char* prefix : {"", "file:", "file://", "file|//"}) {
        ASSERT_EQ(W32FileMappingObject_createFromURL(prefix + path, mapping), kOk) << prefix;
        std::array<uint8_t, 3> bytes{};
        ASSERT_TRUE(mapping->read(0, bytes));
        EXPECT_EQ(toHex(bytes), "61 62 63");
        EXPECT_EQ(mapping->parentPath(), folder.path(""));
        EXPECT_TRUE(mapping->matchesName(folder.path("A.MP4")));
    }
    EXPECT_EQ(W32FileMappingObject_localPath("/C:/a.mp4"), "C:/a.mp4");

    // Opening a FIFO to read normally blocks until a writer comes, so it has to be refused instead
    // of waited for.
    ASSERT_EQ(mkfifo(folder.path("fifo").c_str(), 0600), 0);
    // The size is 4 GiB and 100 bytes, which cut to 32 bits would look like 100.
    ASSERT_EQ(truncate(folder.write("huge", "").c_str(), (int64_t{1} << 32) + 100), 0);
    EXPECT_EQ(W32FileMappingObject_create(folder.path("missing"), mapping), kFileNotFound);
    EXPECT_EQ(W32FileMappingObject_create(folder.path("fifo"), mapping), kFileNotFound);
    EXPECT_EQ(W32FileMappingObject_create(folder.write("empty", ""), mapping), kIoError);
    EXPECT_EQ(W32FileMappingObject_create(folder.path("huge"), mapping), kIoError);
}

/// The kilobytes of mapped files that this process holds in memory.
long residentFileKilobytes()
{
    // In a line such as "RssFile: 1234 kB", stol starts at the first digit and stops at the blank.
    // Without such a line the result is -1, which fails the caller's check that the figure is
    // above zero.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("RssFile:"))
            return std::stol(line.substr(line.find_first_of("0123456789")));
    return -1;
}

TEST(FileMapping, KeepsLittleOfAFilmInMemory)
{
    // A film read through from start to end, with its audio a little behind its video.
    constexpr size_t kFileSize = size_t{48} << 20;
    constexpr size_t kSample = size_t{48} << 10;
    constexpr size_t kAudioLag = size_t{1} << 20;
    Bytes bytes(kFileSize);
    // The first byte of each word holds the low 8 bits of its 4096-byte page number, so a sample's
    // first byte tells where it came from: the second sample starts at 49152, page 12.
    for (size_t i = 0; i < bytes.size(); i += sizeof(uint32_t))
        bytes[i] = static_cast<uint8_t>(i >> 12);
    const TempDir folder;
    const std::string path = folder.write("film.mp4", bytes);
    bytes = {};
    std::unique_ptr<FileMappingObject> mapping;
    ASSERT_EQ(W32FileMappingObject_create(path, mapping), kOk);
    MP4FileMappingInputStream video(*mapping);

    const long before = residentFileKilobytes();
    ASSERT_GT(before, 0);
    long peak = before;
    std::array<uint8_t, kSample> sample{};
    while (video.available() >= sample.size()) {
        ASSERT_EQ(video.readData(sample), kOk);
        ASSERT_EQ(sample[0], static_cast<uint8_t>((video.position() - kSample) >> 12));
        // This read 1 MiB behind makes the mapping serve two places in turn. It overwrites the
        // start of sample, so it must follow the check above.
        if (video.position() > kAudioLag) {
            ASSERT_EQ(video.readAt(video.position() - kAudioLag, std::span(sample).first(4096)), kOk);
        }
        peak = std::max(peak, residentFileKilobytes());
    }
    // peak starts at before, so the difference is not negative. The shift turns kilobytes into
    // bytes: growth must stay under 4 MiB for a file of 48 MiB.
    EXPECT_LT(static_cast<size_t>(peak - before) << 10, size_t{4} << 20);

    // A seek back reads what it read before.
    ASSERT_EQ(video.readAt(kSample * 3, sample), kOk);
    EXPECT_EQ(sample[0], static_cast<uint8_t>((kSample * 3) >> 12));
}

/// The byte that the test files hold at an offset.
uint8_t byteAt(size_t offset)
{
    // The product alone repeats every 256 bytes; the added block number makes neighbouring blocks
    // differ, as byte 0 is 0 and byte 256 is 1.
    return static_cast<uint8_t>(offset * 7 + (offset >> 8));
}

Bytes filmBytes(size_t size, size_t from = 0)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = byteAt(from + i);
    return bytes;
}

// A file that is cut short, grows or is replaced while it is read, as a download or a copy in place does:
// reads past the new end fail instead of ending the process with a signal, and every other read gives what
// the file held when it was opened.
TEST(FileMapping, ReadsAFileThatChangesWhileItIsRead)
{
    constexpr size_t kSize = size_t{1} << 20;
    const TempDir folder;
    const std::string path = folder.write("film.mp4", filmBytes(kSize));
    std::unique_ptr<FileMappingObject> mapping;
    ASSERT_EQ(W32FileMappingObject_create(path, mapping), kOk);
    MP4FileMappingInputStream stream(*mapping);
    // readAt does not move the stream, so its position is still 0 when skip is called further
    // down.
    const auto readsAsItWas = [&](uint64_t offset, size_t length) {
        Bytes bytes(length);
        return stream.readAt(offset, bytes) == kOk && bytes == filmBytes(length, offset);
    };
    ASSERT_TRUE(readsAsItWas(100, 20)); // into a window
    ASSERT_TRUE(readsAsItWas(kSize / 2, W32FileMappingObject::kDirectRead));

    // The file shrinks from 1 MiB to 256 KiB while the stream goes on reporting the size at
    // opening.
    ASSERT_EQ(truncate(path.c_str(), kSize / 4), 0);
    EXPECT_EQ(stream.available(), kSize);
    EXPECT_TRUE(readsAsItWas(110, 30)) << "what a window holds stays";
    EXPECT_TRUE(readsAsItWas(kSize / 8, 64));
    EXPECT_TRUE(readsAsItWas(kSize / 4 - 1000, 1000));
    // For each length one read starts 10 bytes past the new end and one reaches across it. Length
    // 4 starts 2 bytes before the end; length 1 starts right on it, since 1 / 2 is 0.
    for (const size_t length : {size_t{1}, size_t{4}, W32FileMappingObject::kDirectRead, kSize / 2}) {
        Bytes bytes(length);
        EXPECT_EQ(stream.readAt(kSize / 4 + 10, bytes), kIoError) << length;
        EXPECT_EQ(stream.readAt(kSize / 4 - length / 2, bytes), kIoError) << length;
    }
    uint32_t value = 0;
    // Skipping goes by the size at opening and succeeds; reading the last two bytes, which are
    // gone, is what fails.
    EXPECT_EQ(stream.skip(kSize - 2), kOk);
    EXPECT_EQ(stream.read16(value), kIoError);

    // Grown again, with other bytes: the size stays as it was when the file was opened.
    {
        // Appending begins at kSize / 4 and the pattern is made from that same offset, so the
        // bytes up to the old size are again those held at opening. The braces close the stream,
        // which writes out its buffer before the next read.
        std::ofstream grown(path, std::ios::binary | std::ios::app);
        const Bytes more = filmBytes(kSize * 2, kSize / 4);
        grown.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size()));
    }
    EXPECT_TRUE(readsAsItWas(kSize / 2, 4096));
    // The grown file has all four bytes, but two of them lie past the size taken at opening.
    Bytes last(4);
    EXPECT_EQ(stream.readAt(kSize - 2, last), kIoError);

    // Replaced by another file of the same name: the one that was opened is read.
    folder.write("other.mp4", Bytes(kSize / 8, 0xEE));
    // rename swaps the directory entry, while the open file lives on. The replacement is only 128
    // KiB long, so it has nothing at the offset read next.
    ASSERT_EQ(rename(folder.path("other.mp4").c_str(), path.c_str()), 0);
    EXPECT_TRUE(readsAsItWas(kSize / 2 + 100, 100));
}

/// Bytes that are all different, so that a field out of place shows.
std::string counting(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    return toHex(bytes);
}

TEST(Atoms, AreWrittenBackAsTheyWereRead)
{
    // Version 1 with flags 3. It widens two times and the duration to 64 bits, 12 bytes more in
    // all: 108 instead of 96 for mvhd, 92 instead of 80 for tkhd.
    const std::string version1 = "01 000003";
    const std::string esds = fullAtom("esds", descriptor(3, "0000 00" + kDecoderConfig + kSLConfig));
    const std::vector<std::pair<std::string, const char*>> cases{
        {fullAtom("mvhd", counting(96)), "movie header"},
        {atom("mvhd", version1 + counting(108)), "movie header"},
        {fullAtom("tkhd", counting(80)), "track header"},
        {atom("tkhd", version1 + counting(92)), "track header"},
        {atom("mdhd", "02 000000" + counting(20)), "media header"},
        {atom("mdhd", version1 + counting(32)), "media header"},
        {fullAtom("hdlr", counting(20)), "handler reference"},
        {fullAtom("hdlr", counting(25)), "handler reference"},
        {fullAtom("vmhd", counting(8)), "video media header"},
        {fullAtom("smhd", counting(4)), "sound media header"},
        {fullAtom("hmhd", counting(16)), "hint media header"},
        {fullAtom("sdhd"), "scene description media header"},
        {atom("tref", atom("sync", counting(8)) + atom("dpnd") + atom("chap", counting(4))),
         "track reference"},
        {fullAtom("elst", words({2, 5, 0xFFFFFFFF, 0x10000, 7, 9, 0})), "edit list"},
        {atom("elst", version1 + words({1, 1, 2, 3, 4, 0x10000})), "edit list"},
        {fullAtom("dref", words({2}) + fullAtom("url ", "6100") + fullAtom("urn ", "6100 6200")),
         "data reference"},
        {fullAtom("stsd", words({2}) + atom("avc1", counting(92)) + atom("moov", counting(8))),
         "sample description"},
        {atom("mp4s", counting(8) + fullAtom("esds")), "MPEG sample entry"},
        {atom("mp4a", counting(28) + esds), "audio sample entry"},
        {atom("mp4v", counting(78) + esds), "visual sample entry"},
        {fullAtom("ctts", words({2}) + counting(16)), "decoding offset"},
        {fullAtom("stsz", words({0, 3, 0xFFFFFFFF, 0, 7})), "sample size"},
        {fullAtom("co64", words({2}) + counting(16)), "chunk large offset"},
        {fullAtom("stsh", words({1}) + counting(8)), "shadow sync"},
        {fullAtom("stdp", counting(6)), "degradation prioritye"},
        {fullAtom("cprt", "15C7 616200"), "copyright"},
        {atom("uuid", counting(20)), "unknown atom"},
        {toHex(SmallFile{.mediaData = ""}.bytes()), "movie"},
    };
    for (const auto& [hex, name] : cases) {
        // Parsing through the base type leaves the choice of class to the atom's type code. The
        // name proves that choice, which equal bytes alone would not.
        const MP4AtomPtr parsed = parseAs<MP4AtomRecord>(hex);
        EXPECT_STREQ(parsed->getName(), name);
        EXPECT_EQ(serialised(*parsed), normalised(hex));
    }
}

TEST(Atoms, AreWrittenBackInTheirPlainForm)
{
    // This atom follows several of those under test; if parsing one stopped short or ran too far,
    // it would not come back whole.
    const std::string next = atom("next", "AA");
    const std::string entry = zeros(8) + fullAtom("esds");
    // Each pair holds what is read and what is written. In the first, size 1 means that a 64-bit
    // size follows: 17 is 8 + 8 + 1 byte of body, written back with a 32-bit size of 9. The edit
    // list loses its entry of duration 0, and its rate 1 becomes 0x10000. The sync reference keeps
    // the one whole 4-byte ID of its 6 bytes, a url with flag 1 drops its string, and udta groups
    // atoms of one type.
    const std::vector<std::pair<std::string, std::string>> cases{
        {words({1, MP4FourCC("abcd"), 0, 17}) + "55", atom("abcd", "55")},
        // What a kind does not read is stepped over.
        {atom("minf", atom("mp4s", entry + atom("pasp", zeros(8))) + next),
         atom("minf", atom("mp4s", entry) + next)},
        {atom("tref", atom("sync", counting(6)) + next), atom("tref", atom("sync", counting(4)) + next)},
        {atom("minf", fullAtom("vmhd", counting(9)) + next), atom("minf", fullAtom("vmhd", zeros(8)) + next)},
        {fullAtom("elst", words({2, 0, 1, 1, 5, 6, 1})), fullAtom("elst", words({1, 5, 6, 0x10000}))},
        {atom("url ", words({1}) + "6100"), atom("url ", words({1}))},
        {fullAtom("url ", "61"), fullAtom("url ", "6100")},
        {fullAtom("cprt", "15C7"), fullAtom("cprt", "15C7 00")},
        // Free space keeps its length, not its bytes.
        {atom("minf", atom("skip", counting(12)) + next), atom("minf", atom("skip", zeros(12)) + next)},
        {atom("udta", atom("AAAA", "01") + next + atom("AAAA", "02")),
         atom("udta", atom("AAAA", "01") + atom("AAAA", "02") + next)},
    };
    for (const auto& [read, written] : cases)
        EXPECT_EQ(serialised(*parseAs<MP4AtomRecord>(read)), normalised(written));
}

TEST(Atoms, NewOnesHaveTheUsualDefaults)
{
    // The identity matrix: 1.0 is 0x10000 in 16.16 fixed point, but 0x40000000 in the last column,
    // which is 2.30.
    const std::string matrix = words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000});
    // The audio entry has 2 channels of 16 bits at 0xAC44 = 44100 Hz; the visual one is 0x0140 by
    // 0x00F0, that is 320 by 240.
    const std::vector<std::pair<uint32_t, std::string>> cases{
        {MP4FourCC("mvhd"), fullAtom("mvhd", zeros(16) + "00010000 0100" + zeros(10) + matrix + zeros(28))},
        {MP4FourCC("tkhd"), fullAtom("tkhd", zeros(36) + matrix + zeros(8))},
        {MP4FourCC("mp4a"), atom("mp4a", zeros(16) + "0002 0010 00000000 AC44 0000")},
        {MP4FourCC("mp4v"),
         atom("mp4v", zeros(24) + "014000F0 00480000 00480000 00000000 0001" + zeros(32) + "0018 FFFF")},
    };
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(serialised(*MP4Atoms_createAtom(type)), normalised(expected));
    EXPECT_EQ(MP4Atoms_typeToText(0x00414280), ".AB.");
}

TEST(Atoms, WritingStopsAtTheCalculatedSize)
{
    TrackReferenceTypeAtom reference(kMP4SyncReference);
    // The size is calculated while there is no track ID, so it is 8, and the ID added afterwards
    // needs 4 more. serialize must fail after the header although the buffer has room, leaving the
    // last four bytes untouched.
    must(reference.calculateSize());
    reference.addTrackID(1);
    Bytes buffer(12, 0xEE);
    EXPECT_EQ(reference.serialize(buffer), kIoError);
    EXPECT_EQ(toHex(buffer), normalised(atom("sync") + "EEEEEEEE"));
}

TEST(MediaData, AddsBehindTheBodyThatWasRead)
{
    const auto mdat = parseAs<MediaDataAtom>(atom("mdat", zeros(100)));
    must(mdat->addData(fromHex("01 02 03")));
    std::array<uint8_t, 2> two{};
    EXPECT_EQ(mdat->readData(101, two), kOk);
    EXPECT_EQ(toHex(two), "02 03");
    // The body that was read takes offsets 0 to 99 and the added bytes 100 to 102. So 99 touches
    // the read body, 102 has one byte where two are wanted, and UINT64_MAX would wrap when the
    // length is added.
    for (const uint64_t offset : {uint64_t{99}, uint64_t{102}, UINT64_MAX})
        EXPECT_EQ(mdat->readData(offset, two), kBadParameter);
    MP4Handle bytes;
    EXPECT_EQ(mdat->serializeInto(bytes), kBadParameter) << "the body is not there to be written";
}

TEST(MediaData, GoesToAFileAsAWholeOrAsItComes)
{
    const TempDir folder;
    {
        // The inner block closes the file before it is read back, so that buffered bytes have been
        // written.
        const OS_File file = OS_fopen(folder.path("out"), "w+b");
        MediaDataAtom first;
        must(first.addData(fromHex("AA")));
        must(first.writeToFile(*file));

        MediaDataAtom second;
        std::array<uint8_t, 1> one{};
        must(second.addData(fromHex("01")));
        // The first atom takes 9 bytes, so the second starts at 9 and its body at 9 + 8 = 17. Data
        // is added before and after this call, and the read in between must not disturb where the
        // next byte goes.
        must(second.beginWritingToFileAt(*file, "out", 17));
        must(second.addData(fromHex("02 03")));
        must(second.readData(1, one));
        EXPECT_EQ(one[0], 2);
        must(second.addData(fromHex("04")));
        // The final size is known only now, so this call takes the atom's start. The file is left
        // positioned behind the body, at 17 + 4 = 21.
        must(second.finishWritingToFileAt(9));
        EXPECT_EQ(std::ftell(file.get()), 21);
    }
    EXPECT_EQ(toHex(readFile(folder.path("out"))), normalised(atom("mdat", "AA") + atom("mdat", "01020304")));
}

// Growing from 10 to 11 allocates exactly 11, shrinking to 3 keeps that, and disposing frees it.
TEST(Handles, GrowExactlyAndKeepTheirAllocation)
{
    MP4Handle handle;
    must(MP4NewHandle(10, handle));
    must(MP4SetHandleSize(handle, 11));
    must(MP4SetHandleSize(handle, 3));
    EXPECT_EQ(MP4GetHandleSize(handle), 3U);
    EXPECT_EQ(handle.capacity(), 11U);
    MP4DisposeHandle(handle);
    EXPECT_EQ(handle.capacity(), 0U);
}

} // namespace
