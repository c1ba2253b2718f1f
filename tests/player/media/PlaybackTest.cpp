// Whole files, from the container to the decoded picture or sound block, with ffmpeg as the judge.

#include "general/os/OS_Clock.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/media/PlayingFile.h"
#include "tests/support/media/Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace {

// The size is repeated as "s=176x144" in the ffmpeg arguments, and the two must agree for the
// pictures to be compared.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

class Playback : public testing::Test {
protected:
    void TearDown() override
    {
        // Closing the file comes first, so that the log also covers what the closing reports.
        file.reset();
        EXPECT_FALSE(log.contains("Assert")) << log.text();
    }

    // The flags make ffmpeg write the initial object descriptor and leave out edit lists, so the
    // sound includes the encoder's priming and starts with it. The output path goes last, after
    // the caller's options.
    void encode(const std::string& arguments) { ffmpeg(arguments + " -skip_iods 0 -use_editlist 0 " + path); }

    void playVideo(const std::string& options)
    {
        // 100 pictures, with a key picture at least every 25: at 0, 1, 2 and 3 s. The caller's
        // options come last and can shorten the clip.
        encode("-f lavfi -i testsrc2=s=176x144:r=25:d=4 -c:v mpeg4 -g 25 " + options);
        frames = referenceTexels(path, kWidth, kHeight);
        file.emplace(path, PlayingFile::kVideo);
    }

    OS_Status decodeAt(double time)
    {
        // One millisecond per call and nothing else moves this clock, so a test can tell from it
        // whether the player slept.
        clock.advance(1);
        file->root->step(time);
        return file->track->decode(ML_MediaObject::kOwnClock, decoded);
    }

    /// The number of the reference frame that is shown at the time, or -1.
    int frameAt(double time)
    {
        if (decodeAt(time) != kOk)
            return -1;
        // Pictures are recognised by their exact pixels. A picture that differs from the reference
        // in a single texel gives -1, just as no picture does.
        const auto found = std::ranges::find(frames, copyOf<uint32_t>(decoded));
        return found == frames.end() ? -1 : static_cast<int>(found - frames.begin());
    }

    OS_ManualClock clock;
    LogCapture log;
    TempDir folder;
    // Built from the folder, so it has to be declared after it. The file comes later still and is
    // closed before the folder is removed.
    std::string path = folder.path("clip.mp4");
    std::vector<Texels> frames;
    std::optional<PlayingFile> file;
    UT_DecodedUnit decoded;
};

TEST_F(Playback, ShowsEveryPictureExactly)
{
    const uint64_t start = OS_getMilliseconds();
    playVideo("");
    EXPECT_EQ(file->root->getDuration(), 4.0);
    const ML_VideoSize size = file->root->get<kPropertyVideoSize>().value();
    EXPECT_EQ(std::pair(size.width, size.height), std::pair(176u, 144u));

    for (int k = 0; k < 100; ++k) {
        ASSERT_EQ(frameAt(k / 25.0), k);
        ASSERT_DOUBLE_EQ(decoded.time, k / 25.0);
    }
    EXPECT_EQ(file->root->getFrameDuration(), 0.04);
    EXPECT_EQ(decodeAt(4.0), kEndOfStream);
    // The end of the stream leaves the last picture in place, so a host can go on showing it.
    EXPECT_EQ(copyOf<uint32_t>(decoded), frames.back());
    EXPECT_FALSE(log.contains("Buffer"));

    file.reset();
    // 100 pictures and the one call at 4.0 advance the clock by 1 ms each, which makes 101; a
    // sleep anywhere would add to it.
    EXPECT_EQ(OS_getMilliseconds() - start, 101u) << "open, play and close never sleep";
}

TEST_F(Playback, ReordersBFramesAndDrainsTheLastPicture)
{
    playVideo("-bf 2");
    // With B-frames the decoder holds each picture back until the next unit, so everything is one
    // picture late: picture 0 at 0.04 s, and picture 99 at 4.0 s, where there is no further unit
    // and it has to be drained. The end therefore moves to 4.04 s.
    EXPECT_EQ(decodeAt(0.0), kNoData);
    for (int k = 1; k <= 100; ++k)
        ASSERT_EQ(frameAt(k / 25.0), k - 1);
    EXPECT_EQ(decodeAt(4.04), kEndOfStream);

    file->playFrom(0.0);
    // After the jump back the first picture must be number 0, not one left in the decoder from the
    // first run.
    EXPECT_EQ(frameAt(0.04), 0);
}

TEST_F(Playback, CatchesUpAfterALeapAndASeek)
{
    playVideo("");
    EXPECT_EQ(frameAt(0.2), 5);
    // 2.5 s times 25 is 62.5, and the picture shown is the last one that has begun, 62.
    EXPECT_EQ(frameAt(2.5), 62);
    // Pictures 6 to 49 passed over to the key picture at 2 s, and 50 to 61 decoded and not shown: as many as
    // a decoder that is given them all passes.
    EXPECT_TRUE(log.contains("ES 1 skipped 56 frames")) << log.text();
    file->playFrom(1.0);
    EXPECT_EQ(frameAt(1.0), 25);
    file->playFrom(2.5);
    // Picture 62 is not a key picture: decoding has to start from 50 for its pixels to match
    // exactly.
    EXPECT_EQ(frameAt(2.5), 62);

    const ScopedConfig noSkip("media.autoSkip", "false");
    // The file is opened again under the setting. Without skipping, all the pictures are decoded,
    // but the right one is still shown.
    file.emplace(path, PlayingFile::kVideo);
    EXPECT_EQ(frameAt(0.2), 5);
    EXPECT_EQ(frameAt(2.5), 62);
    EXPECT_TRUE(log.contains("skipped 56 frames"));
}

TEST_F(Playback, HandsOutSoundBlockByBlock)
{
    encode("-f lavfi -i sine=f=440:r=44100:d=4 -ac 2 -c:a aac");
    const std::vector<int16_t> expected = referenceSamples(path);
    file.emplace(path, PlayingFile::kAudio);
    ML_MediaObject& sound = *file->track;
    EXPECT_EQ(sound.get<kPropertySampleRate>(), 44100u);
    EXPECT_EQ(sound.get<kPropertyChannels>(), 2u);
    EXPECT_EQ(sound.get<kPropertyFramesPerBlock>(), 1024u);
    EXPECT_EQ(sound.get<kPropertyBytesPerSample>(), 2u);

    std::vector<int16_t> samples;
    // Four seconds are 176,400 samples, or 172.3 blocks of 1024, so 173 blocks, and the priming
    // adds one.
    for (int n = 0; n < 174; ++n) {
        // The time lies beyond the whole clip, so each call hands out the next block without
        // waiting for it to fall due.
        ASSERT_EQ(sound.decode(10.0, decoded), kOk);
        ASSERT_DOUBLE_EQ(decoded.time, n * 1024 / 44100.0);
        ASSERT_EQ(decoded.size, 4096u);
        std::ranges::copy(copyOf<int16_t>(decoded), std::back_inserter(samples));
    }
    EXPECT_EQ(sound.decode(10.0, decoded), kEndOfStream);
    // The decoders may round differently, so the samples may be off by one.
    EXPECT_LE(largestDifference(samples, expected), 1);
}

// A host that comes back two seconds late hears the sound from then on, and is told what was passed over, as
// it is for pictures: also when the first unit of all is late, before the step between units is known (the
// line then comes a block later). The blocks are ffmpeg's from where the sound goes on.
TEST_F(Playback, PassesOverTheSoundOfALeapAndSaysHowMuch)
{
    encode("-f lavfi -i sine=f=440:r=44100:d=4 -ac 2 -c:a aac");
    const std::vector<int16_t> expected = referenceSamples(path);
    constexpr int kFrame = 1024;
    static const std::regex skip(R"(Buffer skip at [0-9.]+ \(decoder \S+ ES \d+ skipped (\d+) frames\))");
    for (const int before : {5, 0}) {
        SCOPED_TRACE(before);
        const LogCapture lines;
        file.emplace(path, PlayingFile::kAudio);
        ML_MediaObject& sound = *file->track;
        const auto blockAt = [&](double now) {
            clock.advance(1);
            file->root->step(now);
            EXPECT_EQ(sound.decode(now + 3.0, decoded), kOk);
            // The number of the block within the stream, from its time: one block lasts 1024 /
            // 44100 s.
            return static_cast<int>(std::lround(decoded.time * 44100 / kFrame));
        };
        for (int n = 0; n < before; ++n)
            ASSERT_EQ(blockAt(0.0), n);
        const int resumed = blockAt(2.0);
        // 2.0 * 44100 / 1024 is 86.1, so the sound goes on with block 86.
        EXPECT_EQ(resumed, static_cast<int>(2.0 * 44100 / kFrame)) << "the last unit at or before 2 s";
        // The samples of this second block are compared, not those of 86: an AAC block overlaps
        // the one before it, which was passed over. This call also brings the late log line when
        // `before` is 0.
        ASSERT_EQ(blockAt(2.0), resumed + 1);
        const std::vector<int16_t> block = copyOf<int16_t>(decoded);
        // Samples of the two channels alternate, hence the factor 2: block 87 begins at 87 * 1024
        // * 2 = 178,176.
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>((resumed + 1) * kFrame * 2);
        EXPECT_LE(largestDifference(block, std::vector<int16_t>(from, from + std::ssize(block))), 1);

        std::smatch found;
        const std::string text = lines.text();
        ASSERT_TRUE(std::regex_search(text, found, skip)) << text;
        // Blocks already heard are not counted: 86 - 5 = 81 in the first pass and 86 in the
        // second.
        EXPECT_EQ(std::stoi(found[1].str()), resumed - before);
        EXPECT_FALSE(std::regex_search(found.suffix().first, text.cend(), skip)) << "said once: " << text;
    }
}

// ffmpeg's edits hide the encoder's priming; a cut hides what lies before it, here 2826 samples. What is left
// starts at time 0, together with the pictures.
TEST_F(Playback, SoundStartsWhereTheEditsSay)
{
    const std::string whole = folder.path("whole.mp4");
    ffmpeg(
        "-f lavfi -i testsrc2=s=176x144:r=25:d=3 -f lavfi -i sine=f=440:r=44100:d=3 -ac 2 -c:v mpeg4 -bf 2 "
        "-c:a aac -skip_iods 0 "
        + whole);
    // The packets are copied, not encoded again, so the cut file still holds sound from before 0.9
    // s and relies on its edits to hide it.
    ffmpeg("-ss 0.9 -i " + whole + " -c copy -skip_iods 0 " + path);
    for (const std::string& each : {whole, path}) {
        SCOPED_TRACE(each);
        const std::vector<int16_t> expected = referenceSamples(each);
        file.emplace(each, PlayingFile::kAudio);
        std::vector<int16_t> samples;
        for (OS_Status status; (status = file->track->decode(10.0, decoded)) != kEndOfStream;) {
            ASSERT_EQ(status, kOk);
            if (samples.empty()) {
                EXPECT_NEAR(decoded.time, 0.0, 1e-9);
            }
            std::ranges::copy(copyOf<int16_t>(decoded), std::back_inserter(samples));
        }
        // The last block is filled up with silence.
        ASSERT_GE(samples.size(), expected.size());
        // Less than one block too many: 1024 samples for each of two channels. The surplus is cut
        // off before the comparison.
        ASSERT_LT(samples.size(), expected.size() + 2048);
        samples.resize(expected.size());
        EXPECT_LE(largestDifference(samples, expected), 1);
    }
}

TEST_F(Playback, DecodesAJPEGSequenceOnTheThreadAndLoops)
{
    encode("-f lavfi -i testsrc2=s=176x144:r=25:d=0.4 -c:v mjpeg -q:v 2");
    const std::vector<Texels> expected = referenceImages(path, kWidth, kHeight);
    file.emplace(path, PlayingFile::kVideo);

    for (int round = 0; round < 2; ++round) {
        // The picture is decoded on another thread, so the first request finds nothing yet and the
        // loop below asks until it is there.
        EXPECT_EQ(decodeAt(0.0), kNoData);
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(waitUntil([&] { return decodeAt(k / 25.0) == kOk; }));
            ASSERT_LE(largestDifference(copyOf<uint32_t>(decoded), expected[k]), 1) << "picture " << k;
        }
        EXPECT_TRUE(waitUntil([&] { return decodeAt(0.4) == kEndOfStream; }));
        // The second round must begin just like the first, with kNoData and then picture 0, and so
        // must not find pictures left over from the end.
        file->root->restart();
        file->root->step(ML_MediaObject::kOwnClock);
    }
}

TEST_F(Playback, AnUnsupportedCodecFailsOnlyItsOwnStream)
{
    encode("-f lavfi -i testsrc2=s=176x144:d=0.2 -f lavfi -i sine=d=0.2 -c:v png -c:a aac");
    file.emplace(path, PlayingFile::kAudio);
    ML_MediaHandle video;
    // Opening succeeds although no decoder takes PNG; the child itself carries the error, and the
    // sound beside it decodes.
    ASSERT_EQ(file->root->openChild(PlayingFile::kVideo, video), kOk);
    EXPECT_EQ(video->getStatus(), kNoDecoderForObjectType);
    EXPECT_EQ(decodeAt(0.0), kOk);
}

TEST_F(Playback, NestingEndsAtAFixedDepth)
{
    playVideo("-t 0.2");
    std::vector<ML_MediaHandle> chain{file->root};
    ML_MediaHandle child;
    // The clip opens itself by its relative name, each time as a child of the last one. The chain
    // keeps all the handles, so no level is closed while the depth is being counted.
    while (chain.back()->openChild("clip.mp4", child) == kOk) {
        ASSERT_EQ(child->getStatus(), kOk);
        chain.push_back(child);
    }
    EXPECT_EQ(chain.size(), 1u + ML_MediaObject::kMaxDepth);
    EXPECT_EQ(chain.back()->openChild("clip.mp4", child), kMaxSessionDepth);
}

} // namespace
