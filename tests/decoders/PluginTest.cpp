// The plug-ins on streams that no well-behaved file would give them.

#include "general/os/OS_Library.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "lumisto/picture.h"
#include "tests/support/Process.h"
#include "tests/support/media/Reference.h"
#include "tests/support/media/StreamRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Units = std::vector<FakeUnit>;

FakeStream visual(OD_ObjectType objectType, Bytes info = {})
{
    return {.id = 1, .type = OD_StreamType::kVisual, .objectType = objectType, .info = std::move(info)};
}

FakeStream audio(const char* info)
{
    return {.id = 1,
            .type = OD_StreamType::kAudio,
            .objectType = OD_ObjectType::kMPEG4Audio,
            .info = fromHex(info)};
}

// Returns the position of the first zero byte of the prefix 0, 0, 1, or the end if the code does
// not occur.
Bytes::const_iterator findStartCode(Bytes::const_iterator from, const Bytes& bytes, uint8_t code)
{
    const Bytes pattern{0, 0, 1, code};
    return std::search(from, bytes.end(), pattern.begin(), pattern.end());
}

class Plugin : public testing::Test {
protected:
    /// Returns the file's bytes; its path is left in `path`.
    Bytes encode(const std::string& arguments, const std::string& name)
    {
        // Kept for the reference helpers and for later calls of ffmpeg. A second encode moves it
        // on, so a reference for the earlier file has to be taken before.
        path = folder.path(name);
        ffmpeg("-y -f lavfi -i " + arguments + " " + path);
        return readFile(path);
    }

    /// Fills `table` from the JPEG decoder's setup, without a host around it; `library` keeps it loaded.
    static void setUpJPEGTable(OS_Library& library, ML_DecoderSetupTable& table)
    {
        // The assertions return from this function alone, so a caller wraps it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ML_DecoderSetupFunction setUp = nullptr;
        ASSERT_EQ(OS_loadLibrary("vedev4ever", library), kOk);
        ASSERT_EQ(OS_getSymbol(library, "ML_JPEGDecoder_Setup", setUp), kOk);
        ASSERT_EQ(setUp(&table), kOk);
    }

    /// A unit for each picture, 40 ms apart from `start` on; the first carries the headers.
    Units encodeVideo(const std::string& size, int pictures, int64_t start = 0)
    {
        // With a group of 100 pictures, the short clips used here start with an intra picture and
        // go on with predicted ones. Decoding a later picture therefore needs those before it.
        const Bytes bytes = encode("testsrc=r=25:s=" + size + " -frames:v " + std::to_string(pictures)
                                       + " -c:v mpeg4 -g 100 -f m4v",
                                   "video.m4v");
        Units units;
        for (auto from = bytes.begin(); from != bytes.end();) {
            // The inner search finds the picture of this unit, and the step of one byte keeps the
            // outer search from finding it again. The unit reaches up to the next picture or the
            // end.
            const auto to = findStartCode(findStartCode(from, bytes, 0xB6) + 1, bytes, 0xB6);
            units.push_back({start + 40 * std::ssize(units), Bytes(from, to)});
            from = to;
        }
        return units;
    }

    /// The frames of half a second of AAC, without their ADTS headers unless asked.
    Units encodeAudio(int rate, int channels, bool withHeaders = false)
    {
        const Bytes bytes =
            encode("sine=d=0.5:r=" + std::to_string(rate) + " -ac " + std::to_string(channels), "sound.aac");
        const int skipped = withHeaders ? 0 : 7;
        Units units;
        for (auto frame = bytes.begin(); frame != bytes.end();) {
            // An ADTS header gives the frame length in 13 bits: the low two of byte 3, all of byte
            // 4 and the high three of byte 5. It counts the header of 7 bytes too.
            const int length = (frame[3] & 3) << 11 | frame[4] << 3 | frame[5] >> 5;
            // A frame has 1024 samples for each channel. At 8000 Hz the units are thus 128 ms
            // apart.
            units.push_back({std::ssize(units) * 1024 * 1000 / rate, Bytes(frame + skipped, frame + length)});
            frame += length;
        }
        return units;
    }

    TempDir folder;
    std::string path;
};

TEST_F(Plugin, VideoConvertsEveryPixelOfAnOddSizeWithHeadersInTheStream)
{
    StreamRig rig(visual(OD_ObjectType::kMPEG4Visual), encodeVideo("101x75", 5));
    ASSERT_EQ(rig.open(), kOk);
    EXPECT_TRUE(std::string_view(rig.decoder->getName()).starts_with("lmsmp4video/libavcodec/"));
    uint32_t width = 0;
    // Without decoder info the size is unknown until the first picture has been decoded.
    EXPECT_EQ(rig.decoder->read<kPropertyPictureWidth>(width), kPropertyNotAvailable);

    const std::vector<Texels> expected = referenceTexels(path, 101, 75);
    for (size_t k = 0; k < 5; ++k) {
        ASSERT_EQ(rig.decode(k * 0.04), kOk);
        EXPECT_EQ(largestDifference(copyOf<uint32_t>(rig.decoded), expected.at(k)), 0);
    }
    EXPECT_EQ(rig.decoder->get<kPropertyPictureWidth>(), 101u);
    EXPECT_EQ(rig.decoder->get<kPropertyPictureHeight>(), 75u);
    EXPECT_EQ(rig.decoder->get<kPropertyHasAlpha>(), false);
}

TEST_F(Plugin, VideoDecodesAfterItsBareLayerHeaderHasBeenRepaired)
{
    Units units = encodeVideo("64x48", 5);
    Bytes& first = units.front().bytes;
    // The headers are taken out of the first unit, up to the group header 0xB3. What goes into the
    // decoder info starts at the layer header 0x20, without the object headers that came before
    // it.
    const auto group = findStartCode(first.begin(), first, 0xB3);
    const Bytes layerHeader(findStartCode(first.begin(), first, 0x20), group);
    first.erase(first.begin(), group);

    StreamRig rig(visual(OD_ObjectType::kMPEG4Visual, layerHeader), units);
    ASSERT_EQ(rig.open(), kOk);
    // All five pictures are due at this time, so the last one is shown; it is right only if the
    // ones before it were decoded too.
    ASSERT_EQ(rig.decode(1.0), kOk);
    EXPECT_EQ(copyOf<uint32_t>(rig.decoded), referenceTexels(path, 64, 48).back());
}

TEST_F(Plugin, VideoHandsOutPaddedPlanes)
{
    StreamRig rig(visual(OD_ObjectType::kMPEG4Visual), encodeVideo("100x60", 1));
    ASSERT_EQ(rig.open(), kOk);
    EXPECT_EQ(rig.decoder->set<kPropertyPictureFormat>(5), kBadPropertyValue);
    EXPECT_EQ(rig.decoder->set<kPropertyDeblocking>(true), kOk);
    ASSERT_EQ(rig.decoder->set<kPropertyPictureFormat>(kPictureFormatYUV420), kOk);
    ASSERT_EQ(rig.decode(0.0), kOk);
    rig.restart(); // The picture has to outlast a stop.

    const auto& picture = *static_cast<const UT_YUVPicture*>(rig.decoded.data);
    EXPECT_EQ(picture.stride % 8, 0);
    Bytes planes;
    // Copies the visible part of the rows and leaves out the padding, as the raw video from ffmpeg
    // has none. The colour planes have half the width, height and stride: 50 x 30 samples for a
    // picture of 100 x 60.
    for (const auto& [plane, shift] :
         {std::pair{picture.y, 0}, std::pair{picture.u, 1}, std::pair{picture.v, 1}}) {
        for (int row = 0; row < picture.height >> shift; ++row)
            std::copy_n(plane + row * (picture.stride >> shift), picture.width >> shift,
                        std::back_inserter(planes));
    }
    EXPECT_EQ(planes, ffmpeg("-i " + path + " -f rawvideo -"));
}

TEST_F(Plugin, VideoKeepsThePictureBeforeItsLastForACallerThatStillShowsIt)
{
    StreamRig rig(visual(OD_ObjectType::kMPEG4Visual), encodeVideo("64x48", 4));
    ASSERT_EQ(rig.open(), kOk);
    ASSERT_EQ(rig.decoder->set<kPropertyPictureFormat>(kPictureFormatYUV420), kOk);
    const auto samples = [](const UT_YUVPicture& picture) {
        Bytes bytes;
        for (const auto& [plane, shift] :
             {std::pair{picture.y, 0}, std::pair{picture.u, 1}, std::pair{picture.v, 1}}) {
            for (int row = 0; row < picture.height >> shift; ++row)
                std::copy_n(plane + row * (picture.stride >> shift), picture.width >> shift,
                            std::back_inserter(bytes));
        }
        return bytes;
    };

    ASSERT_EQ(rig.decode(0.0), kOk);
    UT_PreviousPicture previous{};
    // After one picture there is none before it yet.
    EXPECT_EQ(rig.decoder->read<kPropertyPreviousPicture>(previous), kPropertyNotAvailable);
    uint64_t lastNumber = 0;
    for (const double time : {0.04, 0.08}) {
        // The samples are copied before the next decode, so the comparison does not depend on what
        // that decode does with the buffers.
        const Bytes before = samples(*static_cast<const UT_YUVPicture*>(rig.decoded.data));
        ASSERT_EQ(rig.decode(time), kOk);
        ASSERT_EQ(rig.decoder->read<kPropertyPreviousPicture>(previous), kOk);
        EXPECT_EQ(samples(previous.planes), before) << time;
        // Guards against a decoder that hands out the present picture twice, which the numbers
        // alone would not show.
        EXPECT_NE(samples(previous.planes), samples(*static_cast<const UT_YUVPicture*>(rig.decoded.data)));
        EXPECT_NE(previous.number, 0u);
        EXPECT_GT(previous.lastNumber, previous.number);
        // Zero marks the first round, in which there is no earlier number to compare with.
        if (lastNumber != 0) {
            EXPECT_EQ(previous.number, lastNumber)
                << "the last picture is the previous one of the next decode";
        }
        lastNumber = previous.lastNumber;
    }

    // Texels have no planes to compare, and after a stop the picture before may not be shown.
    ASSERT_EQ(rig.decoder->set<kPropertyPictureFormat>(kPictureFormatTexels), kOk);
    ASSERT_EQ(rig.decode(0.12), kOk);
    EXPECT_EQ(rig.decoder->read<kPropertyPreviousPicture>(previous), kPropertyNotAvailable);
    ASSERT_EQ(rig.decoder->set<kPropertyPictureFormat>(kPictureFormatYUV420), kOk);
    rig.restart();
    EXPECT_EQ(rig.decoder->read<kPropertyPreviousPicture>(previous), kPropertyNotAvailable);
}

TEST_F(Plugin, VideoKeepsItsFirstSizeAndBuffer)
{
    Units units = encodeVideo("64x48", 1);
    // Taken before the second encode, which overwrites the file at the same path.
    const Texels small = referenceTexels(path, 64, 48).front();
    units.push_back(encodeVideo("256x192", 1, 40).front());
    StreamRig rig(visual(OD_ObjectType::kMPEG4Visual), units);
    ASSERT_EQ(rig.open(), kOk);
    ASSERT_EQ(rig.decode(0.0), kOk);
    const UT_DecodedUnit first = rig.decoded;

    ASSERT_EQ(rig.decode(0.04), kOk);
    // The larger picture is scaled into the buffer of the first, so the address and the size stay
    // as they were.
    EXPECT_EQ(std::pair(rig.decoded.data, rig.decoded.size), std::pair(first.data, first.size));
    EXPECT_EQ(rig.decoder->get<kPropertyPictureWidth>(), 64u);
    const size_t insideABar = 2 * 64 + 28; // The pattern scales with the picture.
    EXPECT_NE(copyOf<uint32_t>(rig.decoded), small);
    // Row 2, column 28 lies within a bar of the test pattern and away from its edges, where
    // scaling would mix colours. A tolerance of 24 allows for the different coding of the two
    // sizes.
    EXPECT_LE(largestDifference(Texels{copyOf<uint32_t>(rig.decoded)[insideABar]}, Texels{small[insideABar]}),
              24);
}

TEST_F(Plugin, VideoHoldsOnlyAFewPicturesAheadOfTheirTime)
{
    Units units = encodeVideo("64x48", 40);
    for (FakeUnit& unit : units)
        unit.adjust = [](DL_Packet& packet) { packet.CTS += 10'000; };
    StreamRig rig(visual(OD_ObjectType::kMPEG4Visual), units);
    ASSERT_EQ(rig.open(), kOk);
    EXPECT_EQ(rig.decode(5.0), kNoData);
    // Nothing is due at 5 seconds, and the decoder must stop fetching well before it has taken in
    // all 40 units.
    EXPECT_LT(rig.channel.next, 20u);
    ASSERT_EQ(rig.decode(20.0), kOk);
    EXPECT_EQ(rig.decoded.time, 11.56);
    EXPECT_EQ(rig.decode(20.0), kEndOfStream);
}

TEST_F(Plugin, AudioAnnouncesItsFormatFromTheConfiguration)
{
    struct Case {
        const char* info;
        uint32_t rate, channels, frames;
    };
    // The first entry reads 00010 0100 0010 in bits: object type 2, rate index 4 for 44100 Hz and
    // two channels. Six channels are announced as two because they are mixed down. With SBR a
    // frame has twice the samples, 2048, at the higher rate.
    for (const Case& test : {
             Case{"12 10 56 E5 00", 44100, 2, 1024},                      // LC, SBR announced absent
             Case{"15 88", 8000, 1, 1024}, Case{"11 B0", 48000, 2, 1024}, // 5.1
             Case{"12 14", 44100, 2, 960},                                // short frames
             Case{"2B 92 08 00", 44100, 2, 2048},                         // SBR as the object type
             Case{"EB 8A 08 00", 44100, 2, 2048},    // parametric stereo over one channel
             Case{"13 88 56 E5 A0", 44100, 1, 2048}, // SBR in the sync extension
             Case{"2E 0D 88 00", 8000, 1, 2000},     // a frame too long for a block
         }) {
        StreamRig rig(audio(test.info));
        ASSERT_EQ(rig.open(), kOk) << test.info;
        EXPECT_EQ(rig.decoder->get<kPropertySampleRate>(), test.rate) << test.info;
        EXPECT_EQ(rig.decoder->get<kPropertyChannels>(), test.channels) << test.info;
        EXPECT_EQ(rig.decoder->get<kPropertyFramesPerBlock>(), test.frames) << test.info;
    }
    // An empty configuration and one of a single byte are too short, and 16 90 has the rate index
    // 13, which is reserved.
    for (const char* refused : {"", "12", "16 90", "44 08 00 00" /* CELP */, "4D 88 00 00" /* HVXC */})
        EXPECT_EQ(StreamRig(audio(refused)).open(), kBadDecoderSpecificInfo) << refused;
}

TEST_F(Plugin, AudioDownmixesSurroundSound)
{
    StreamRig rig(audio("11 B0"), encodeAudio(48000, 6));
    ASSERT_EQ(rig.open(), kOk);
    std::vector<int16_t> samples;
    while (rig.decode(10.0) == kOk)
        std::ranges::copy(copyOf<int16_t>(rig.decoded), std::back_inserter(samples));
    // Without this check, silence on both sides would pass as a match.
    EXPECT_GT(std::ranges::max(samples), 500);
    EXPECT_LE(largestDifference(samples, referenceSamples(path, "-ac 2")), 1);
}

TEST_F(Plugin, AudioKeepsTheAnnouncedFormatWhenTheStreamDoesNot)
{
    // The configuration promises 44100 Hz in stereo, but the frames and their ADTS headers say
    // 8000 Hz and one channel. The output has to follow the promise.
    StreamRig rig(audio("12 10"), encodeAudio(8000, 1, true));
    ASSERT_EQ(rig.open(), kOk);
    std::vector<int16_t> samples;
    for (int n = 0; rig.decode(10.0) == kOk; ++n) {
        // A block is 1024 frames of two channels with 2 bytes each.
        ASSERT_EQ(rig.decoded.size, 4096u);
        ASSERT_NEAR(rig.decoded.time, n * 1024 / 44100.0, 1e-4);
        // A unit of 128 ms gives about 5645 frames at 44100 Hz, or 5.5 blocks. By block n the
        // decoder therefore needs at most n / 5 + 2 units, and a higher number means that it reads
        // ahead.
        ASSERT_LE(rig.channel.next, n / 5 + 2u) << "a unit fills more than five blocks";
        std::ranges::copy(copyOf<int16_t>(rig.decoded), std::back_inserter(samples));
    }
    std::vector<int16_t> expected = referenceSamples(path, "-ar 44100 -ac 2");
    // The last block is filled up with silence, so the reference is extended with zeros to whole
    // blocks of 2048 samples.
    expected.resize(UT_roundUp(expected.size(), 2048));
    EXPECT_LE(largestDifference(samples, expected), 1);
}

TEST_F(Plugin, ImagesMatchFFmpegInAnyLayout)
{
    struct Case {
        OD_ObjectType type;
        std::string options;
        bool hasAlpha;
        int width = 101;
        int height = 75;
    };
    for (const Case& test : {
             Case{OD_ObjectType::kJPEG, "-c:v mjpeg -pix_fmt yuvj420p", false},
             Case{OD_ObjectType::kJPEG, "-c:v mjpeg -pix_fmt yuvj444p", false},
             // Converted in bands of rows, the last of them short and of an odd height.
             Case{OD_ObjectType::kJPEG, "-c:v mjpeg -pix_fmt yuvj420p", false, 2048, 1031},
             Case{OD_ObjectType::kJPEG2000, "-c:v jpeg2000 -pix_fmt gray", false},
             Case{OD_ObjectType::kJPEG2000, "-c:v jpeg2000 -pix_fmt rgb24", false},
             Case{OD_ObjectType::kJPEG2000, "-vf format=rgba,geq=r=X:g=Y:b=0:a=X+Y -c:v libopenjpeg", true},
         }) {
        const Bytes image = encode(UT_format("testsrc=s=%dx%d -frames:v 1 ", test.width, test.height)
                                       + test.options + " -f image2pipe",
                                   "image");
        // At 1 second the images for 0 and 40 ms are due and the one for 2 seconds is not. The
        // first may be passed over, since a still image does not depend on another.
        StreamRig rig(visual(test.type, Bytes(7)), {{0, image}, {40, image}, {2000, image}});
        ASSERT_EQ(rig.open(), kOk);
        EXPECT_EQ(rig.decoder->set<kPropertyPictureFormat>(kPictureFormatYUV420), kBadPropertyValue);
        ASSERT_EQ(rig.decode(1.0), kOk);
        EXPECT_EQ(rig.decoded.time, 0.04) << "the newest of the images that are due";
        EXPECT_LE(largestDifference(copyOf<uint32_t>(rig.decoded),
                                    referenceImages(path, test.width, test.height).at(0)),
                  1)
            << test.options;
        EXPECT_EQ(rig.decoder->get<kPropertyHasAlpha>(), test.hasAlpha) << test.options;

        const void* shown = rig.decoded.data;
        ASSERT_EQ(rig.decode(3.0), kOk);
        // The next image goes into another buffer, so the one on show is not overwritten.
        EXPECT_NE(rig.decoded.data, shown);
    }
}

TEST_F(Plugin, JPEGServesATableWithoutAHost)
{
    // Declared before the table, whose functions live in the library and can be called only while
    // it is loaded.
    OS_Library library;
    ML_DecoderSetupTable table{.version = kDecoderInterfaceVersion};
    ASSERT_NO_FATAL_FAILURE(setUpJPEGTable(library, table));

    // The second round opens the same table again after a close and gets a narrower image, so a
    // size left over from the first would be noticed.
    for (const uint32_t expected : {48u, 20u}) {
        const Bytes image = encode("testsrc=s=" + std::to_string(expected) + "x16 -frames:v 1", "image.jpg");
        const ML_DecoderOpenParams params{};
        UT_DecodedUnit decoded;
        uint32_t width = 0;
        uint32_t size = 0;
        EXPECT_EQ(table.getProperty(&table, kPropertyNestedLibraries, &width, 4, &size), kUnknownProperty);
        ASSERT_EQ(table.open(&table, &params), kOk);
        EXPECT_EQ(table.decodeBuffer(&table, 0.0, 0.0, image.data(), static_cast<uint32_t>(image.size()),
                                     &decoded.data, &decoded.size, &decoded.extra),
                  kOk);
        // Two bytes are too few for the width. The call still reports the right length in size,
        // and the next one uses it.
        EXPECT_EQ(table.getProperty(&table, kPropertyPictureWidth, &width, 2, &size), kBadPropertyLength);
        EXPECT_EQ(table.getProperty(&table, kPropertyPictureWidth, &width, size, &size), kOk);
        EXPECT_EQ(std::pair(width, decoded.size), std::pair(expected, expected * 16 * 4));
        EXPECT_EQ(table.close(&table), kOk);
    }
}

TEST_F(Plugin, AnImageStopsWhenThePlayerSaysTheProcessIsToEnd)
{
    OS_Library library;
    ML_DecoderSetupTable table{.version = kDecoderInterfaceVersion};
    ASSERT_NO_FATAL_FAILURE(setUpJPEGTable(library, table));
    const Bytes image = encode("testsrc=s=2048x1536 -frames:v 1", "image.jpg");
    const ML_DecoderOpenParams params{};
    ASSERT_EQ(table.open(&table, &params), kOk);

    // The check answers "go on" so many times, then "end".
    static int s_looks = 0;
    static int s_calmLooks = 0;
    const ML_InterruptCheck check = [] { return ++s_looks > s_calmLooks ? 1 : 0; };
    ASSERT_EQ(table.setProperty(&table, kPropertyInterruptCheck, &check, sizeof check), kOk);
    struct Case {
        int calmLooks;
        OS_Status expected;
        const char* when;
    };
    // The same open decoder serves all three cases, so it also has to decode again after two
    // interrupted images.
    for (const auto& [calmLooks, expected, when] : {
             Case{0, kDecoderError, "before decoding"},
             Case{1, kDecoderError, "between two bands of the conversion"},
             Case{1000, kOk, "never"},
         }) {
        s_looks = 0;
        s_calmLooks = calmLooks;
        UT_DecodedUnit decoded;
        EXPECT_EQ(table.decodeBuffer(&table, 0.0, 0.0, image.data(), static_cast<uint32_t>(image.size()),
                                     &decoded.data, &decoded.size, &decoded.extra),
                  expected)
            << when;
        // The look that answers "end" is the last one: one look for no calm answers and two for a
        // single one. An undisturbed image takes three, one before decoding and two between its
        // three bands.
        EXPECT_EQ(s_looks, std::min(calmLooks + 1, 3))
            << when << ": a look before decoding, and between the three bands";
    }
    EXPECT_EQ(table.close(&table), kOk);
}

TEST_F(Plugin, EachSurvivesDamageAndRecovers)
{
    const std::string image = "testsrc=s=64x48 -frames:v 1 -f image2pipe -c:v ";
    const std::pair<FakeStream, Bytes> streams[] = {
        {visual(OD_ObjectType::kMPEG4Visual), encodeVideo("64x48", 1).front().bytes},
        {visual(OD_ObjectType::kJPEG), encode(image + "mjpeg", "image")},
        {visual(OD_ObjectType::kJPEG2000), encode(image + "jpeg2000", "image")},
        {audio("12 10"), encodeAudio(44100, 2).at(3).bytes},
    };
    // The fixed seed makes the damage the same in every run, so a failure can be repeated.
    std::mt19937 random(1);
    for (const auto& [stream, good] : streams) {
        StreamRig rig(stream, {{0, good}, {0, Bytes(30, 0x5A)}, {0, {}}});
        for (int i = 0; i < 50; ++i) {
            Bytes& damaged = rig.channel.units.emplace_back(FakeUnit{0, good}).bytes;
            // At least one byte remains, which keeps the next remainder from dividing by zero.
            damaged.resize(1 + random() % damaged.size());
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(random());
        }
        // Units one millisecond apart let the first two decodes pick the good unit and the junk
        // separately. By 1 second everything is due.
        for (int64_t time = 0; FakeUnit & unit : rig.channel.units)
            unit.time = time++;
        ASSERT_EQ(rig.open(), kOk);
        ASSERT_EQ(rig.decode(0.0), kOk);
        const Bytes first = copyOf<uint8_t>(rig.decoded);
        EXPECT_EQ(rig.decode(0.001), kDecoderError) << rig.decoder->getName();

        // Damaged units may fail or yield nothing, but the size of the output must stay that of
        // the first good unit until the stream ends.
        for (OS_Status status = kOk; status != kEndOfStream; status = rig.decode(1.0)) {
            ASSERT_TRUE(status == kOk || status == kNoData || status == kDecoderError) << status;
            ASSERT_EQ(rig.decoded.size, first.size());
        }
        rig.restart();
        // Rewinds the channel to the good unit, which has to decode again after a restart whatever
        // the damage left behind.
        rig.channel.next = 0;
        EXPECT_EQ(rig.decode(0.0), kOk) << rig.decoder->getName();
    }
}

} // namespace
