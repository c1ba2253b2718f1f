#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"
#include "tests/support/TimedPipe.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/net/PrivateNetwork.h"
#include "tests/support/net/StreamClip.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <deque>
#include <span>
#include <sstream>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::HasSubstr;
using testing::Not;

namespace {

struct Tone {
    double frames = 0; ///< of 44100 a second
    double level = 0;  ///< root mean square
    double pitch = 0;  ///< Hz, from the upward crossings of 0
};

/// The first channel of 16-bit stereo. Only what sounds is measured, since a busy machine leaves gaps.
Tone measureTone(const Bytes& bytes)
{
    constexpr double kRate = 44100;
    double energy = 0, count = 0, crossings = 0;
    int16_t previous = 0, sample = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4, previous = sample) {
        std::memcpy(&sample, &bytes[i], sizeof sample);
        energy += sample * sample;
        count += sample != 0 || previous != 0;
        crossings += previous < 0 && sample >= 0;
    }
    if (count == 0)
        return {};
    return {count, std::sqrt(energy / count), crossings * kRate / count};
}

class Host : public testing::Test {
protected:
    std::string makeClip(int seconds, const std::string& options = "-skip_iods 0")
    {
        ffmpeg(UT_format("-f lavfi -i testsrc2=s=320x240:r=25:d=%d -f lavfi -i sine=f=1000:r=44100:d=%d -ac "
                         "2 -c:v mpeg4 -q:v 2 -c:a aac ",
                         seconds, seconds)
               + options + " " + m_clip);
        return m_clip;
    }

    CommandResult play(const std::string& arguments) { return runCommand(m_player + arguments + " 2>&1"); }
    /// What SDL's disk driver was given while lumisto-play played headless in `mode` with these arguments, at
    /// the pace of the mode's buffers.
    std::vector<int16_t> soundOfPlay(int mode, const std::string& arguments);

    [[nodiscard]] std::vector<Picture> frames() const { return splitPictures(readFile(m_frames), 320, 240); }

    [[nodiscard]] Picture reference(double time) const
    {
        return decodePicture("-i " + m_clip + UT_format(" -ss %f", time), 320, 240);
    }

    const ScopedVariable m_shippedConfiguration{"MPEG4_CONFIG", std::nullopt};
    const TempDir m_folder;
    std::string m_clip = m_folder.path("a.mp4");
    const std::string m_frames = m_folder.path("frames");
    const std::string m_player = "exec " + buildPath("bin/lumisto-play") + " ";
};

TEST_F(Host, WritesEachSteppedFrameAndSaysNothing)
{
    const CommandResult result = play("--headless --start 0.4 --step 0.2 --frames " + m_frames + " "
                                      + makeClip(2, "-skip_iods 0 -t 2"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
    const std::vector<Picture> pictures = frames();
    ASSERT_GE(pictures.size(), 8u);
    for (const size_t k : {0, 3, 7})
        EXPECT_GT(psnr(pictures[k], reference(0.4 + 0.2 * static_cast<double>(k))), 40.0) << k;

    EXPECT_THAT(
        play("--headless --verbose --step 0.04 --until 0.12 --frames " + m_frames + " " + m_clip).output,
        HasSubstr("[info:?] Opening file:/"));
    EXPECT_EQ(frames().size(), 3u);
}

TEST_F(Host, ShowsVideoOfEveryWidthAsFFmpegDecodesIt)
{
    // The conversion works in steps of many pixels; the narrowest pictures have less than one.
    for (const auto& [width, height] :
         {std::pair(2, 2), std::pair(2, 18), std::pair(4, 6), std::pair(34, 6)}) {
        SCOPED_TRACE(UT_format("%d x %d", width, height));
        ffmpeg(UT_format("-f lavfi -i testsrc2=s=%dx%d:r=25:d=0.2 -c:v mpeg4 -q:v 2 -skip_iods 0 ", width,
                         height)
               + m_clip);
        ASSERT_EQ(play("--headless --step 0.04 --frames " + m_frames + " " + m_clip).exitStatus, 0);
        const std::vector<Picture> ours = splitPictures(readFile(m_frames), width, height);
        const std::vector<Picture> theirs =
            splitPictures(ffmpeg("-i " + m_clip + " -pix_fmt bgr0 -f rawvideo -"), width, height);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t k = 0; k < ours.size(); ++k)
            EXPECT_LE(maxDifference(ours[k], theirs[k]), 3) << k;
    }
}

TEST_F(Host, VideoStraightToTheWindowLooksAsComposedVideo)
{
    makeClip(1);
    const auto framesOf = [&](const std::string& options) {
        EXPECT_EQ(play("--headless --step 0.2 --frames " + m_frames + " " + options + m_clip).exitStatus, 0);
        return readFile(m_frames);
    };
    const Bytes straight = framesOf("");
    const Bytes blitter = framesOf("--mode 1 ");
    const ScopedVariable composed("MPEG4_CONFIG",
                                  m_folder.write("composed.cfg", "presenter.pureAudioVideo=no\n"));
    const Bytes drawn = framesOf("");
    ASSERT_EQ(straight.size(), 5u * 320 * 240 * 4);
    EXPECT_TRUE(straight == drawn);
    EXPECT_TRUE(straight == blitter);
    EXPECT_GT(psnr(splitPictures(straight, 320, 240).at(3), reference(0.6)), 40.0);
}

/// The pictures that ffmpeg decodes from a file, with the times at which it shows them.
struct ShownPictures {
    ShownPictures(const std::string& path, int width, int height)
        : pictures(decodePictures("-i " + path + " -map 0:v -fps_mode passthrough", width, height))
    {
        std::istringstream lines(runCommand("ffprobe -v error -select_streams v -show_entries "
                                            "frame=best_effort_timestamp_time -of csv=p=0 "
                                            + path)
                                     .output);
        for (std::string line; std::getline(lines, line);)
            times.push_back(std::stod(line));
    }

    /// The last one due by then; -1 before the first.
    [[nodiscard]] int at(double time) const
    {
        return static_cast<int>(std::ranges::upper_bound(times, time + 1e-6) - times.begin()) - 1;
    }

    std::vector<Picture> pictures;
    std::vector<double> times;
};

/// Steps through a file and holds each frame against the picture that ffmpeg shows by then: that one, and
/// neither its predecessor nor its successor.
void expectPicturesDueAsFfmpegShows(const std::vector<Picture>& shown, const ShownPictures& expected,
                                    double start, double step)
{
    ASSERT_EQ(expected.times.size(), expected.pictures.size());
    ASSERT_GE(shown.size(), 15u);
    for (size_t k = 0; k < shown.size(); ++k) {
        const double time = start + step * static_cast<double>(k);
        const int due = expected.at(time);
        if (due < 0) {
            EXPECT_EQ(shown[k].count(0), shown[k].pixels.size()) << time;
            continue;
        }
        const double likeness = psnr(shown[k], expected.pictures[due]);
        EXPECT_GT(likeness, 40.0) << time;
        for (const int other : {due - 1, due + 1}) {
            if (other >= 0 && other < std::ssize(expected.pictures)) {
                EXPECT_GT(likeness, psnr(shown[k], expected.pictures[other])) << time;
            }
        }
    }
}

// Files with B-frames carry an edit that hides the first frame's delay, as do cut files, which also hide
// pictures and sound before the cut. Nothing may be shown before a track's first picture.
TEST_F(Host, ShowsEachPictureWhenFfmpegDoesAndSeeksToIt)
{
    const std::string whole = makeClip(3, "-skip_iods 0 -bf 2");
    const std::string cut = m_folder.path("cut.mp4");
    const std::string hidden = m_folder.path("hidden.mp4");
    const std::string negative = m_folder.path("negative.mp4");
    ffmpeg("-ss 0.9 -i " + whole + " -c copy -skip_iods 0 " + cut);
    // This one starts with a key frame that is decoded but never shown.
    ffmpeg("-ss 1 -i " + whole + " -c copy -skip_iods 0 " + hidden);
    m_clip = negative;
    makeClip(3, "-skip_iods 0 -bf 2 -movflags +negative_cts_offsets");

    for (const std::string& path : {whole, cut, hidden, negative}) {
        const ShownPictures expected(path, 320, 240);
        for (const double start : {0.0, 1.37}) {
            SCOPED_TRACE(path + UT_format(" from %.2f", start));
            ASSERT_EQ(play(UT_format("--headless --start %.2f --step 0.04 --frames ", start) + m_frames + " "
                           + path)
                          .exitStatus,
                      0);
            expectPicturesDueAsFfmpegShows(frames(), expected, start, 0.04);
        }
    }
}

// On a time scale as coarse as the frame rate, half a tick is half a frame: a picture is due once the clock
// has reached its time, and not half a tick before.
TEST_F(Host, ShowsNoPictureBeforeItsTimeOnACoarseTimeScale)
{
    const std::pair<int, const char*> clips[] = {
        {25, "-video_track_timescale 25"},
        {30, "-video_track_timescale 30"},
        {25, "-bf 2 -video_track_timescale 50"},
    };
    for (const auto& [rate, options] : clips) {
        SCOPED_TRACE(options);
        ffmpeg(UT_format("-f lavfi -i testsrc2=s=320x240:r=%d:d=1 -c:v mpeg4 -q:v 2 -skip_iods 0 %s ", rate,
                         options)
               + m_clip);
        ASSERT_EQ(play("--headless --step 0.01 --frames " + m_frames + " " + m_clip).exitStatus, 0);
        expectPicturesDueAsFfmpegShows(frames(), ShownPictures(m_clip, 320, 240), 0.0, 0.01);
    }
}

// A presentation without a scene is as large as its pictures, which JPEG and JPEG 2000 tracks state only in
// each picture: the whole of it shows, at its own size, as ffmpeg decodes it.
TEST_F(Host, ShowsAStillPictureTrackWholeAtItsOwnSize)
{
    const std::tuple<const char*, int, int> tracks[] = {
        {"mjpeg", 640, 480}, {"jpeg2000", 640, 480}, {"jpeg2000 -format j2k", 160, 120}, {"mjpeg", 160, 120}};
    for (const auto& [codec, width, height] : tracks) {
        SCOPED_TRACE(UT_format("%s %d x %d", codec, width, height));
        ffmpeg(UT_format("-f lavfi -i testsrc2=s=%dx%d:r=25:d=1 -c:v %s -skip_iods 0 ", width, height, codec)
               + m_clip);
        ASSERT_EQ(play("--headless --step 0.4 --frames " + m_frames + " " + m_clip).exitStatus, 0);
        const Bytes bytes = readFile(m_frames);
        ASSERT_EQ(bytes.size(), 3u * static_cast<size_t>(width * height) * 4);
        const std::vector<Picture> shown = splitPictures(bytes, width, height);
        for (size_t k = 0; k < shown.size(); ++k) {
            const Picture expected =
                decodePicture(UT_format("-i %s -ss %.1f -sws_flags accurate_rnd+full_chroma_int",
                                        m_clip.c_str(), 0.4 * static_cast<double>(k)),
                              width, height);
            EXPECT_GT(psnr(shown[k], expected), 50.0) << k;
        }
        keepPicture(UT_format("still-track-%dx%d", width, height), shown.back());
    }
}

// An ImageTexture shows a JPEG under either name, and JPEG 2000 as a JP2 file or a bare codestream, as ffmpeg
// decodes them; a picture of another format is named for what it is, not for a failed read.
TEST_F(Host, ShowsTheJPEGAndJPEG2000PicturesOfAnImageTextureAndNamesOtherFormats)
{
    const auto scene = [&](const std::string& picture) {
        return m_folder.write("scene.wrl", "BIFSConfig { pixelMetric TRUE  hasSize TRUE  pixelWidth 160  "
                                           "pixelHeight 120 }\nShape { appearance Appearance { texture "
                                           "ImageTexture { url \""
                                               + picture + "\" } } geometry Bitmap { } }\n");
    };
    const std::string source = "-f lavfi -i testsrc2=s=160x120 -frames:v 1 ";
    for (const char* shown : {"picture.jpeg", "picture.jp2", "codestream.j2c"}) {
        SCOPED_TRACE(shown);
        const std::string picture = m_folder.path(shown);
        ffmpeg(source
               + (std::string_view(shown).ends_with(".j2c") ? "-c:v jpeg2000 -format j2k -f image2pipe " : "")
               + picture);
        const CommandResult result =
            play("--headless --step 0.1 --until 0.1 --frames " + m_frames + " " + scene(picture));
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, "");
        const Picture expected =
            decodePicture("-i " + picture + " -sws_flags accurate_rnd+full_chroma_int", 160, 120);
        EXPECT_GT(psnr(splitPictures(readFile(m_frames), 160, 120).back(), expected), 40.0);
    }

    const std::pair<const char*, const char*> refused[] = {
        {"picture.png", "PNG"}, {"picture.gif", "GIF"}, {"png-named.jpg", "PNG"}};
    for (const auto& [name, format] : refused) {
        const std::string picture = m_folder.path(name);
        ffmpeg(source + (std::string_view(name).ends_with(".jpg") ? "-f image2 -c:v png " : "") + picture);
        const CommandResult result = play("--headless --until 0.1 " + scene(picture));
        EXPECT_EQ(result.exitStatus, 0) << name;
        EXPECT_THAT(result.output, HasSubstr(picture + " is a " + format
                                             + " picture, a format that the player does not show: it shows "
                                               "JPEG and JPEG 2000"));
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
    }
}

/// A track file as a movie description names it: the codec's four letters, the time scale and the decoder
/// configuration (a descriptor of tag 4 around `fields` and the decoder's own descriptor of tag 5, `info`),
/// then each unit with appendUnit().
class TrackFile {
public:
    TrackFile(const char (&codec)[5], uint32_t timeScale, Bytes fields, const Bytes& info)
        : m_bytes{'m', 'a', 'g', 'n', 'e', 't', 0, 0}
    {
        m_bytes.insert(m_bytes.end(), codec, codec + 4);
        const Bytes infoElement = element(5, info);
        fields.insert(fields.end(), infoElement.begin(), infoElement.end());
        const Bytes config = element(4, fields);
        word(timeScale);
        word(static_cast<uint32_t>(config.size()));
        m_bytes.insert(m_bytes.end(), config.begin(), config.end());
    }

    void appendUnit(std::span<const uint8_t> unit, uint32_t time, bool key)
    {
        word(static_cast<uint32_t>(unit.size()));
        word(time);
        word(time);
        word(key ? 1 : 0);
        m_bytes.insert(m_bytes.end(), unit.begin(), unit.end());
    }

    [[nodiscard]] const Bytes& bytes() const { return m_bytes; }

private:
    static Bytes element(uint8_t tag, const Bytes& body)
    {
        const auto size = static_cast<uint32_t>(body.size());
        Bytes out{tag, static_cast<uint8_t>(0x80 | (size >> 21 & 127)),
                  static_cast<uint8_t>(0x80 | (size >> 14 & 127)),
                  static_cast<uint8_t>(0x80 | (size >> 7 & 127)), static_cast<uint8_t>(size & 127)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    void word(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(static_cast<uint8_t>(value >> shift));
    }

    Bytes m_bytes;
};

/// An elementary stream file of MPEG-4 video, as a movie description's track names it, from the raw stream
/// that ffmpeg writes with its headers before each key picture, at 25 pictures a second.
Bytes mpeg4VideoTrackFromM4V(const Bytes& m4v)
{
    // A picture begins with the headers before its VOP (0xB6); the sequence (0xB0) and group (0xB3) headers
    // are the only ones that ffmpeg writes between pictures.
    const auto startCode = [&](size_t at, std::initializer_list<uint8_t> codes) {
        for (; at + 4 <= m4v.size(); ++at) {
            if (m4v[at] == 0 && m4v[at + 1] == 0 && m4v[at + 2] == 1
                && std::ranges::find(codes, m4v[at + 3]) != codes.end())
                return at;
        }
        return m4v.size();
    };
    const size_t firstPicture = startCode(0, {0xB3, 0xB6});
    constexpr uint32_t kMilliseconds = 1000, kPictureTicks = 40;
    TrackFile track("mp4v", kMilliseconds, {0x20, 4 << 2 | 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    Bytes(m4v.begin(), m4v.begin() + static_cast<ptrdiff_t>(firstPicture)));
    for (size_t at = firstPicture, unit = 0; at < m4v.size(); ++unit) {
        const size_t vop = startCode(at, {0xB6});
        const size_t end = startCode(vop + 4, {0xB0, 0xB3, 0xB6});
        const bool key = vop + 4 < m4v.size() && m4v[vop + 4] >> 6 == 0;
        track.appendUnit(std::span(m4v).subspan(at, end - at), static_cast<uint32_t>(unit * kPictureTicks),
                         key);
        at = end;
    }
    return track.bytes();
}

// A movie of its own runs from when it came into the scene, whether the scene played up to a time or was
// built there: at 1.75 s, the Inline or MovieTexture that a Switch shows from 1 s is 0.75 s into its movie,
// and one there from the start 1.75 s; a MovieTexture past the end of a movie that does not loop shows its
// last picture, one that loops the time since its start in the loop. A MovieTexture began its movie anew at
// each, as if it had just come into the scene.
TEST_F(Host, ShowsAMovieOfItsOwnAtTheSameTimeWhenTheSceneIsBuiltLater)
{
    makeClip(3, "-skip_iods 0 -an");
    m_folder.write("a.mmf",
                   mpeg4VideoTrackFromM4V(ffmpeg("-i " + m_clip + " -c copy -bsf:v dump_extra -f m4v -")));
    m_folder.write("a.mtx", R"(<mp4movie duration="3000" timescale="1000">
        <initialobjectdescriptor id="1"> <ESDescriptor id="3"/> </initialobjectdescriptor>
        <track id="3" duration="3000"> <media src="a.mmf"/> </track> </mp4movie>)");
    const std::string inlined = R"(Inline { url "a.mp4" })";
    const auto texture = [](const char* fields) {
        return UT_format(R"(Shape { appearance Appearance { texture MovieTexture { url "a.mtx" %s } }
            geometry Bitmap { } })",
                         fields);
    };
    const auto switched = [](const std::string& node) {
        return R"(Update { action "SCENEREPLACE" node DEF SW Switch { whichChoice -1 choice )" + node
               + R"( } } Update { action "REPLACE" what "FIELD" time 1000 absoluteTime TRUE ID "SW.whichChoice"
               value "0" })";
    };
    const auto alone = [](const std::string& node) {
        return R"(Update { action "SCENEREPLACE" node )" + node + " }";
    };
    const struct {
        std::string scene;
        double until;
        double movieTime; ///< the same at each start
    } runs[] = {{switched(inlined), 2, 0.72},     {alone(inlined), 2, 1.72},
                {switched(texture("")), 2, 0.72}, {alone(texture("")), 2, 1.72},
                {alone(texture("")), 4, 2.96},    {alone(texture("loop TRUE")), 4, 0.72}};
    for (const auto& [scene, until, movieTime] : runs) {
        const std::string path = m_folder.write(
            "scene.wrl", std::string("BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 "
                                     "pixelHeight 240 }\n")
                             + scene);
        for (const char* start : {"0", "1.5"}) {
            SCOPED_TRACE(scene.substr(0, 120) + " from " + start);
            const CommandResult result =
                play(UT_format("--headless --step 0.25 --until %g --start %s --frames ", until, start)
                     + m_frames + " " + path);
            ASSERT_EQ(result.exitStatus, 0) << result.output;
            EXPECT_GT(psnr(frames().back(), reference(movieTime)), 40.0);
        }
    }
}

// A MovieTexture or an AudioClip that names a file of video and sound is told what that is: a presentation,
// which an Inline brings in, as ffplay would play the file. An AudioClip that names a file of sound alone,
// which ffplay plays too, is told how to play it; such a file said only "cannot be opened: i/o error".
TEST_F(Host, SaysWhatAFileThatAMediaNodeNamesIsInsteadOfAStream)
{
    makeClip(1);
    ffmpeg("-f lavfi -i sine=d=1 -c:a aac -f adts " + m_folder.path("tone.aac"));
    ffmpeg("-f lavfi -i sine=d=1 -c:a libmp3lame " + m_folder.path("tone.mp3"));
    const std::string scene = m_folder.write(
        "scene.wrl",
        "Shape { appearance Appearance { texture MovieTexture { url \"a.mp4\" } } geometry Bitmap "
        "{ } }\nSound2D { source AudioClip { url \"a.mp4\" } }\n"
        "Sound2D { source AudioClip { url \"tone.aac\" } }\nSound2D { source AudioClip { url \"tone.mp3\" } "
        "}\n");
    const CommandResult result = play("--headless --step 0.1 --until 0.5 " + scene);
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* line :
         {R"(MovieTexture at scene line 1: "a.mp4" is a presentation with a scene, not a video )"
          R"(or picture stream: an Inline brings a presentation into the scene)",
          R"(AudioClip at scene line 2: "a.mp4" is a presentation with a scene, not a sound )"
          R"(stream: an Inline brings a presentation into the scene)",
          R"(AudioClip at scene line 3: "tone.aac" is a file of AAC alone: an AudioClip plays AAC from a )"
          R"(stream of the presentation or of a movie description (.mtx), and an Inline plays the sound of )"
          R"(an MP4 file, which ffmpeg -i INPUT -c:a copy -skip_iods 0 OUTPUT.mp4 makes)",
          R"(AudioClip at scene line 4: "tone.mp3" is MP3, which the player does not decode: an AudioClip )"
          R"(plays AAC)"})
        EXPECT_THAT(result.output, HasSubstr(line));
    EXPECT_EQ(std::ranges::count(result.output, '\n'), 4) << result.output;

    // What the line says makes a file that the player plays.
    ffmpeg("-i " + m_folder.path("tone.mp3") + " -c:a aac -skip_iods 0 " + m_folder.path("tone.mp4"));
    const std::string inlined = m_folder.write("inline.wrl", "Inline { url \"tone.mp4\" }\n");
    const std::vector<int16_t> heard = soundOfPlay(3, "--until 0.6 " + inlined);
    EXPECT_GT(std::ranges::count_if(heard, [](int16_t sample) { return std::abs(sample) > 1000; }), 11025);
}

// Every key of the configuration that docs/configuration.md documents can be given with --set, so that the
// keys that the player takes and the documents cannot drift apart. (The user's own settings, after them,
// belong in a file of their own.)
TEST_F(Host, TakesEveryDocumentedSettingFromTheCommandLine)
{
    std::istringstream documents(readText(sourcePath("docs/configuration.md")));
    size_t keys = 0;
    for (std::string line; std::getline(documents, line) && line != "## The user's settings";) {
        if (!line.starts_with("| `"))
            continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        std::string stem; // of "`network.httpProxy.enabled`, `.host`"
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            const size_t close = cell.find('`', open + 1);
            std::string key = cell.substr(open + 1, close - open - 1);
            open = close;
            if (key.starts_with('.'))
                key.insert(0, stem);
            else
                stem = key.substr(0, key.rfind('.'));
            if (const size_t level = key.find("LEVEL"); level != std::string::npos)
                key.replace(level, 5, "warning");
            if (const size_t id = key.find("<ES id>"); id != std::string::npos)
                key.replace(id, 7, "3");
            ++keys;
            EXPECT_THAT(play("--set " + key + "=1 --version").output, Not(HasSubstr("no such setting")))
                << key;
        }
    }
    EXPECT_GT(keys, 60u);
}

TEST_F(Host, ExplainsWhatWentWrong)
{
    const std::tuple<std::string, int, std::string> cases[] = {
        {"--version", 0, "lumisto-play 1."},
        {"--help", 0, "--frames FILE"},
        {"", 2, "no file or URL"},
        {"--step 0 a.mp4", 2, "--step needs"},
        {"--start -1 a.mp4", 2, "--start needs"},
        {"a.mp4 --set", 2, "--set needs"},
        {"--set foo.bar=1 a.mp4", 2,
         "--set foo.bar: no such setting; " + buildPath("share/doc/lumisto/configuration.md")
             + " lists them"},
        {"--set network.protocl=udp a.mp4", 2, "--set network.protocl: no such setting"},
        {"--set network.bufferSize=abc a.mp4", 2, "network.bufferSize needs a number that is not negative"},
        {"--set network.protocol=foo a.mp4", 2, "network.protocol needs udp, tcp or http, not \"foo\""},
        {"--set media.autoSkip=yes a.mp4", 2, "media.autoSkip needs true or false"},
        {"--set network.reliable.x=true a.mp4", 2, "no such setting"},
        {"--set error.output=/nonexistent/dir/x.log a.mp4", 2,
         "--set error.output: cannot write /nonexistent/dir/x.log: No such file or directory"},
        {"--start 3 --until 1 a.mp4", 2, "--until needs a time after --start"},
        {"-h", 0, "--frames FILE"},
        {"-- --help", 1, "lumisto-play: --help: file not found"},
    };
    for (const auto& [arguments, exitStatus, text] : cases) {
        const CommandResult result = play(arguments);
        EXPECT_EQ(result.exitStatus, exitStatus) << arguments;
        EXPECT_THAT(result.output, HasSubstr(text));
    }

    // A key of the configuration file counts from the command line too.
    makeClip(1);
    const CommandResult noNodes = play("--headless --set scene.maxMemory=0 " + m_clip);
    EXPECT_EQ(noNodes.exitStatus, 1);
    EXPECT_THAT(noNodes.output, HasSubstr(m_clip + ": out of memory"));
    EXPECT_THAT(play("--headless --start 10 " + m_clip).output,
                HasSubstr(m_clip + ": --start 10 is past the end at 1 s; nothing to play"));
    EXPECT_EQ(play("--headless --until 0.2 --set network.reliable.3=TRUE --set scene.maxMemory=1 " + m_clip)
                  .exitStatus,
              0);

    const ScopedVariable realDisplay("SDL_VIDEODRIVER", std::nullopt);
    {
        const ScopedVariable none("DISPLAY", std::nullopt);
        EXPECT_THAT(play(m_clip).output,
                    HasSubstr("there is no display to open a window on; use --headless"));
    }
    const ScopedVariable refused("DISPLAY", ":97"); // no server listens there
    EXPECT_THAT(play(m_clip).output,
                HasSubstr("cannot open the display :97 that DISPLAY names; use --headless"));
}

// Each input that the player refuses gets one line: the input, what is wrong with it, and what would play.
TEST_F(Host, SaysWhatWouldPlayInsteadOfWhatItRefuses)
{
    makeClip(1);
    const auto copy = [&](const std::string& name) {
        std::filesystem::copy_file(m_clip, m_folder.path(name));
        return m_folder.path(name);
    };
    const std::string fragmented = m_folder.path("fragmented.mp4");
    ffmpeg("-i " + m_clip + " -c copy -skip_iods 0 -movflags frag_keyframe+empty_moov " + fragmented);
    const std::string mp3 = m_folder.path("tone.mp3");
    ffmpeg("-f lavfi -i sine=d=1 " + mp3);
    const std::string withoutIod = m_folder.path("plain.mp4");
    ffmpeg("-i " + m_clip + " -c copy " + withoutIod);
    const std::string picture = m_folder.path("picture.jpg");
    ffmpeg("-f lavfi -i color=red:s=64x48 -frames:v 1 " + picture);
    const std::string jpegNamed = m_folder.path("picture.jpeg");
    std::filesystem::copy_file(picture, jpegNamed);
    const std::string ffmpegSdp = m_folder.path("ffmpeg.sdp");
    ffmpeg("-f lavfi -i testsrc2=s=64x48:d=0.1 -c:v mpeg4 -f rtp -sdp_file " + ffmpegSdp
           + " rtp://127.0.0.1:9");
    const std::string jpeg2000 = m_folder.path("picture.jp2");
    ffmpeg("-f lavfi -i color=red:s=64x48 -frames:v 1 " + jpeg2000);
    const std::string png = m_folder.path("picture.png");
    ffmpeg("-f lavfi -i color=red:s=64x48 -frames:v 1 " + png);
    // A table that claims more entries than it holds, by the top byte of its count, or a few more.
    const auto overstated = [&](const std::string& name, std::string_view table, size_t countAt,
                                bool byFar = true) {
        Bytes bytes = readFile(m_clip);
        const size_t at =
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(table);
        if (byFar)
            bytes.at(at + table.size() + countAt) = 0x7F;
        else
            bytes.at(at + table.size() + countAt + 3) += 5;
        return m_folder.write(name, bytes);
    };
    const std::string matroska = m_folder.path("matroska.mp4");
    ffmpeg("-i " + m_clip + " -c copy -f matroska " + matroska);
    copy("ep#1.mp4");
    const std::string plainSdp = m_folder.write("plain.sdp", "v=0\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                                             "m=video 5004 RTP/AVP 96\r\n");

    const std::string pipe = m_folder.path("pipe.mp4");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    const std::pair<std::string, const char*> cases[] = {
        {m_folder.write("notes.txt", "hello\n"),
         "by its name and opens an .mp4, .wrl, .sdp, .mtx or .m4e file"},
        {mp3, "make an .mp4 of other media with: ffmpeg -i INPUT -c:v mpeg4"},
        {copy("clip.mov"),
         "an MP4 file named .mov, and the player tells a file's kind by its name: rename it"},
        {copy("clip.m4v"), "an MP4 file named .m4v"},
        {copy("clip"), "an MP4 file without an extension"},
        {copy("clip.wrl"),
         "an MP4 file named .wrl, and the player tells a file's kind by its name: rename it "
         "to end in .mp4"},
        {m_folder.write("scene.mp4", "#VRML V2.0 utf8\nShape { geometry Circle {} }\n"),
         "a text scene (#VRML) named .mp4, and the player tells a file's kind by its name: rename it to end "
         "in "
         ".wrl"},
        {fragmented,
         "bad parameter (MP4); a fragmented MP4, which the player cannot read; write it whole with: "
         "ffmpeg -i INPUT -c copy -skip_iods 0 OUTPUT.mp4"},
        {withoutIod,
         "invalid media (MP4); the player needs MPEG-4 video, AAC and an initial object descriptor"},
        {m_folder.write("empty.sdp", ""),
         "empty.sdp: the description has no initial object descriptor, so it is no MPEG-4 Systems "
         "presentation"},
        {m_folder.write("noise.sdp", "\x01\x7f\xfe garbage =\n"), "with its a=mpeg4-iod line"},
        {plainSdp,
         "with its a=mpeg4-iod line; scripts/complete-sdp adds it to an SDP of MPEG-4 video and AAC"},
        {ffmpegSdp, "scripts/complete-sdp adds it to an SDP of MPEG-4 video and AAC, such as ffmpeg writes"},
        {"http://127.0.0.1:9/a.mp4", "bad URL format (DL); the player streams rtsp: URLs only"},
        {"/no/such.mp4", "file not found (MP4)"},
        {m_folder.write("empty.mp4", ""), "i/o error (MP4); the file is empty"},
        {overstated("offsets.mp4", "stco", 4), "i/o error (MP4); a track of the file is damaged: its chunk "
                                               "offsets (stco) say 2130706457 entries and hold 25"},
        {overstated("sizes.mp4", "stsz", 8),
         "a track of the file is damaged: its sample sizes (stsz) say 21307064"},
        {matroska,
         "bad data (MP4); a Matroska or WebM file, whatever its name; make an .mp4 of it with: ffmpeg"},
        {m_folder.write("hash.m4e", "url=ep#1.mp4\n"),
         "hash.m4e names ep#1.mp4, in which # begins a fragment of the URL; write %23 for a # of a file "
         "name"},
        {m_folder.write("dot.m4e", "url=.\n"), "dot.m4e names ., which is a folder"},
        {picture, ": a picture alone has no scene to be shown in; name it in the url of an ImageTexture"},
        {jpegNamed, ": a picture alone has no scene to be shown in; name it in the url of an ImageTexture"},
        {jpeg2000, ": a picture alone has no scene to be shown in; name it in the url of an ImageTexture"},
        {png, ": a picture that the player cannot read; it reads JPEG and JPEG 2000: make a JPEG of it"},
    };
    for (const auto& [source, advice] : cases) {
        const CommandResult result = play("--headless " + source);
        EXPECT_EQ(result.exitStatus, 1) << source;
        EXPECT_THAT(result.output, testing::StartsWith("lumisto-play: " + source + ": "));
        EXPECT_THAT(result.output, HasSubstr(advice));
        // What the library refuses as an internal error is no fault of its own, and is not called one.
        EXPECT_THAT(result.output, Not(HasSubstr("internal error"))) << source;
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
        EXPECT_LT(result.cpuSeconds, 1.0) << source;
    }

    // What is no file at all is said to be what it is, whatever its name, and not a missing file.
    const std::string folderNamedAsAFilm = m_folder.path("films.mp4");
    std::filesystem::create_directory(folderNamedAsAFilm);
    const std::pair<std::string, std::string> noFiles[] = {
        {m_folder.path(),
         "a folder, not a file; the player opens an .mp4, .wrl, .sdp, .mtx or .m4e file, or an "
         "rtsp: URL"},
        {folderNamedAsAFilm, "a folder, not a file; the player opens an .mp4, .wrl"},
        {pipe, "a pipe, socket or device, not a file: the player reads a file that it can seek in; save what "
               "comes through it to a file first"},
    };
    for (const auto& [source, advice] : noFiles) {
        const CommandResult result = play("--headless " + source);
        EXPECT_EQ(result.exitStatus, 1) << source;
        EXPECT_THAT(result.output, testing::StartsWith("lumisto-play: " + source + ": " + advice));
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
    }

    // GStreamer's server, with its own description, which is no MPEG-4 Systems presentation.
    const StreamClip stream({.seconds = 1});
    const GStreamerServer server(stream, GStreamerServer::Description::kStock);
    const std::pair<std::string, const char*> streams[] = {
        {server.url(), "RTSP bad content type (DL); the server describes no MPEG-4 Systems presentation; its "
                       "SDP needs the a=mpeg4-iod"},
        {server.url() + "-not", "RTSP response 404 file not found (DL); the server has nothing at that path"},
    };
    for (const auto& [source, advice] : streams) {
        const CommandResult result = play("--headless --set network.protocol=tcp " + source);
        EXPECT_EQ(result.exitStatus, 1) << source;
        EXPECT_THAT(result.output, testing::StartsWith("lumisto-play: " + source + ": " + advice));
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
    }

    // What the advice says works.
    const std::string whole = m_folder.path("whole.mp4");
    ffmpeg("-i " + fragmented + " -c copy -skip_iods 0 " + whole);
    const std::string converted = m_folder.path("tone.mp4");
    ffmpeg("-i " + mp3 + " -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 " + converted);
    const std::string escaped = m_folder.write("escaped.m4e", "url=ep%231.mp4\n");
    // A movie header whose time scale is 0 counts in seconds, as ffmpeg takes it.
    Bytes clip = readFile(m_clip);
    const std::string_view text(reinterpret_cast<const char*>(clip.data()), clip.size());
    const size_t header = text.find("mvhd");
    ASSERT_NE(header, std::string_view::npos);
    std::fill_n(clip.begin() + static_cast<std::ptrdiff_t>(header + 16), 4, 0); // version 0: after two times
    const std::string noTicks = m_folder.write("no-ticks.mp4", clip);
    // An edit list that claims more edits than it holds, as ffmpeg plays it.
    const std::string edited = m_folder.path("edited.mp4");
    ffmpeg("-ss 0.2 -i " + m_clip + " -c copy -skip_iods 0 " + edited);
    Bytes edits = readFile(edited);
    const size_t list =
        std::string_view(reinterpret_cast<const char*>(edits.data()), edits.size()).find("elst");
    ASSERT_NE(list, std::string_view::npos);
    edits.at(list + 9) = 0x10; // the count, after the version and the flags
    const std::string lying = m_folder.write("lying.mp4", edits);
    // Tables that claim a few more entries than they hold, as ffmpeg plays them.
    const std::string fewOffsets = overstated("few-offsets.mp4", "stco", 4, false);
    const std::string fewSizes = overstated("few-sizes.mp4", "stsz", 8, false);
    for (const std::string& source : {whole, converted, escaped, noTicks, lying, fewOffsets, fewSizes})
        EXPECT_EQ(play("--headless --until 0.2 " + source).exitStatus, 0) << source;
}

// A file that may not be read, and a configuration that cannot be, are said as such.
TEST_F(Host, SaysWhatItMayNotRead)
{
    makeClip(1);
    std::filesystem::permissions(m_folder.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(m_clip, std::filesystem::perms::none);
    // The superuser reads every file, so the player runs as nobody.
    const std::string asNobody = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const CommandResult refused =
        runCommand(asNobody + buildPath("bin/lumisto-play") + " --headless " + m_clip + " 2>&1");
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output,
              "lumisto-play: " + m_clip
                  + ": unable to open file for reading; permission denied: the file may not be "
                    "read\n");

    std::filesystem::permissions(m_clip, std::filesystem::perms::owner_read);
    const ScopedVariable missing("MPEG4_CONFIG", m_folder.path("missing.cfg"));
    const CommandResult result = play("--headless --until 0.2 " + m_clip);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "lumisto-play: MPEG4_CONFIG names " + m_folder.path("missing.cfg")
                                 + ", which cannot be read (No such file or directory); the shipped settings "
                                   "apply\n");
}

// A name that names a file is that file, whatever it holds; a file: URL is escaped as URLs are.
TEST_F(Host, PlaysAFileByTheNameItHas)
{
    makeClip(1);
    const auto copy = [&](const std::string& name) {
        std::filesystem::copy_file(m_clip, m_folder.path(name));
        return m_folder.path(name);
    };
    copy("Episode #1.mp4");
    copy("take 10:30.mp4");
    copy("100%.mp4");
    std::filesystem::create_directory(m_folder.path("a#b"));
    copy("a#b/c.mp4");
    m_folder.write("a#b/c.m4e", "url=c.mp4\n");
    m_folder.write("pointer.m4e", "url=Episode%20%231.mp4\n");
    m_folder.write("s#1.wrl", "Shape { geometry Circle { radius 10 } }\n");
    const std::string names[] = {
        "'Episode #1.mp4'",
        "'./take 10:30.mp4'",
        "'take 10:30.mp4'",
        "'" + m_folder.path("Episode #1.mp4") + "'",
        "'file://" + m_folder.path("Episode%20%231.mp4") + "'",
        "'file:" + m_folder.path("100%25.mp4") + "'",
        "100%.mp4",
        "'a#b/c.m4e'",
        "pointer.m4e",
        "'s#1.wrl'",
    };
    for (const std::string& name : names) {
        const CommandResult result = runCommand("cd '" + m_folder.path() + "' && " + m_player
                                                + "--headless --until 0.2 " + name + " 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.output;
    }
    EXPECT_THAT(play("--headless 'Episode #2.mp4'").output, HasSubstr("file not found"));
}

// A description that the player refuses gets one line that names the element or the file at fault.
/// An MMF file, laid out as docs/movie-files.md says, of a stream at 25 ticks a second, given its
/// DecoderConfigDescriptor and its access units in order, the first a random access point; `code` is the
/// four characters of the writer's choosing.
std::string mmfFile(std::string_view code, const std::string& config, const std::vector<std::string>& units)
{
    const auto word = [](std::string& bytes, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(value >> shift & 0xFF);
    };
    std::string file = std::string("magnet\0\0", 8).append(code);
    word(file, 25);
    word(file, static_cast<uint32_t>(config.size()));
    file += config;
    for (uint32_t time = 0; time < units.size(); ++time) {
        for (const uint32_t value :
             {static_cast<uint32_t>(units[time].size()), time, time, time == 0 ? 1u : 0u})
            word(file, value);
        file += units[time];
    }
    return file;
}

TEST_F(Host, SaysWhatIsWrongWithADescriptionByName)
{
    ffmpeg("-f lavfi -i color=red:s=160x120 -frames:v 1 " + m_folder.path("picture.jpg"));
    m_folder.write("scene.wrl", "Shape { appearance Appearance { texture ImageTexture { url \"od:5\" } } "
                                "geometry Bitmap { } }\n");
    const std::string movie = R"(<mp4movie duration="3000" timescale="1000">
  <initialobjectdescriptor id="1"> <ESDescriptor id="1"/> <ESDescriptor id="2"/> </initialobjectdescriptor>
  <track id="1">
    <media type="odsm"/>
    <ObjectDescriptor id="5"> <ESDescriptor id="3"/> </ObjectDescriptor>
  </track>
  <track id="2" dependsOn="1"> <media src="scene.wrl"/> </track>
  <track id="3"> <media src="picture.jpg"/> </track>
</mp4movie>
)";
    const auto variant = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string text = movie;
        text.replace(text.find(from), from.size(), to);
        return m_folder.write(name, text);
    };
    // objectTypeIndication 0x6E (ISO/IEC 15444-1), streamType 4 (visual), no DecoderSpecificInfo
    const std::string jpeg2000Config("\x04\x0D\x6E\x11\0\0\0\0\0\0\0\0\0\0\0", 15);
    const Bytes codestream =
        ffmpeg("-f lavfi -i color=red:s=160x120 -frames:v 1 -c:v jpeg2000 -f image2pipe -");
    m_folder.write("picture.j2k",
                   mmfFile("j2k1", jpeg2000Config, {std::string(codestream.begin(), codestream.end())}));
    const auto pictureAlone = [](const std::string& picture) {
        return R"(<mp4movie duration="1000" timescale="1000">
  <initialobjectdescriptor id="1"> <ESDescriptor id="3"/> </initialobjectdescriptor>
  <track id="3"> <media src=")"
               + picture + "\"/> </track>\n</mp4movie>\n";
    };
    constexpr const char* kSceneless =
        "the presentation has no scene: its stream of type 4 plays only in a scene's "
        "ImageTexture, MovieTexture or AudioClip; a description names its scene as a track";
    makeClip(1);
    const std::pair<std::string, std::string> cases[] = {
        {variant("missing.mtx", "picture.jpg", "nothere.jpg"),
         "file not found; track 3 names nothere.jpg, which is not there"},
        {variant("od.mtx", "<ESDescriptor id=\"3\"/>", "<ESDescriptor id=\"7\"/>"),
         "od.mtx: object descriptor 5 names stream 7, which no track has"},
        {variant("iod.mtx", "<ESDescriptor id=\"2\"/>", "<ESDescriptor id=\"9\"/>"),
         "iod.mtx: the initial object descriptor names stream 9, which no track has"},
        {variant("twice.mtx", "<track id=\"3\">", "<track id=\"2\">"), "twice.mtx: two tracks have the id 2"},
        {variant("cut.mtx", "</mp4movie>", ""),
         "i/o error; the XML is not well-formed: no element found at line 10"},
        {m_folder.write("empty.mtx", ""), "i/o error; the movie description is empty"},
        {variant("mp4.mtx", "picture.jpg", "a.mp4"),
         "track 3 names a.mp4, an MP4 file, and a track is one stream ("
             + buildPath("share/doc/lumisto/movie-files.md") + " says which)"},
        {m_folder.write("pointer.m4e", "url=nothere.mp4\n"),
         "file not found (MP4); pointer.m4e names nothere.mp4, which is not there"},
        {m_folder.write("junk.m4e", "junk\n"), "i/o error; junk.m4e is no URL file: it holds one line, url="},
        {m_folder.write("self.m4e", "url=self.m4e\n"), "bad URL format (DL); self.m4e names itself"},
        {m_folder.write("ring.m4e", "url=back.m4e\n"),
         "URL files that name each other in a ring: ring.m4e names back.m4e names ring.m4e"},
        {m_folder.write("pointer-to-bad.m4e", "url=od.mtx\n"),
         "od.mtx: object descriptor 5 names stream 7, which no track has"},
        {m_folder.write("chain1.m4e", "url=chain2.m4e\n"), "a chain of more than 8 URL files"},
        // A picture on its own has nothing to be shown in.
        {m_folder.write("picture.mtx", pictureAlone("picture.jpg")), kSceneless},
        {m_folder.write("picture2000.mtx", pictureAlone("picture.j2k")), kSceneless},
    };
    m_folder.write("back.m4e", "url=ring.m4e\n");
    for (int i = 2; i <= 9; ++i)
        m_folder.write(UT_format("chain%d.m4e", i), UT_format("url=chain%d.m4e\n", i + 1));
    m_folder.write("chain10.m4e", "url=" + m_folder.path("missing.mtx") + "\n");
    for (const auto& [source, advice] : cases) {
        const CommandResult result = play("--headless " + source);
        EXPECT_EQ(result.exitStatus, 1) << source;
        EXPECT_THAT(result.output, testing::StartsWith("lumisto-play: " + source + ": "));
        EXPECT_THAT(result.output, HasSubstr(advice));
        // What the library refuses as an internal error is no fault of its own, and is not called one.
        EXPECT_THAT(result.output, Not(HasSubstr("internal error"))) << source;
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
    }
    // A chain of eight is followed, and the description at its end plays.
    m_folder.write("chain10.m4e", "url=" + m_folder.write("good.mtx", movie) + "\n");
    EXPECT_EQ(play("--headless --until 0.2 " + m_folder.path("chain3.m4e")).exitStatus, 0);

    // Its duration is the presentation's: 3 s, drawn in steps of a tenth.
    EXPECT_EQ(
        play("--headless --step 0.1 --frames " + m_frames + " " + m_folder.path("chain3.m4e")).exitStatus, 0);
    EXPECT_EQ(readFile(m_frames).size(), size_t{30} * 352 * 288 * 4); // the window of a scene without a size
}

/// An MMF file of the access units of an H.264 stream in Annex B form, each of which begins with an access
/// unit delimiter.
std::string writeH264Track(const TempDir& folder, const Bytes& stream)
{
    // objectTypeIndication 0x21 (ISO/IEC 14496-10), streamType 4 (visual), no DecoderSpecificInfo
    const std::string config("\x04\x0D\x21\x11\0\0\0\0\0\0\0\0\0\0\0", 15);
    const std::string text(stream.begin(), stream.end());
    const std::string delimiter("\0\0\0\x01\x09", 5);
    std::vector<std::string> units;
    for (size_t start = text.find(delimiter); start != std::string::npos;) {
        const size_t end = text.find(delimiter, start + 1);
        units.push_back(text.substr(start, end - start));
        start = end;
    }
    return folder.write("video.avc", mmfFile("avc1", config, units));
}

// A stream that the player has no decoder for is named as ffprobe names it, in one line that says what would
// play: the presentation plays on without it when another stream plays, and is refused when none does.
TEST_F(Host, NamesAStreamThatItCannotDecode)
{
    const auto probe = [](const std::string& file, const std::string& entry) {
        return runCommand("ffprobe -v error -show_entries stream=" + entry + " -of default=nw=1:nk=1 " + file)
            .output;
    };
    constexpr std::string_view kConversion =
        "as written by: ffmpeg -i INPUT -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 OUTPUT.mp4\n";

    // MPEG-4 video with MP3 sound: the pictures play as ffmpeg decodes them.
    makeClip(1, "-c:a libmp3lame -skip_iods 0");
    ASSERT_EQ(probe(m_clip, "codec_name,id"), "mpeg4\n0x1\nmp3\n0x2\n");
    const CommandResult withMP3 = play("--headless --step 0.2 --frames " + m_frames + " " + m_clip);
    EXPECT_EQ(withMP3.exitStatus, 0);
    EXPECT_EQ(withMP3.output,
              "lumisto-play: " + m_clip
                  + ": stream 2 is left out: MP3 or MP2 sound, which the player cannot decode; "
                    "it decodes AAC, "
                  + std::string(kConversion));
    EXPECT_GT(psnr(frames().at(3), reference(0.6)), 35.0);

    // An MP4 track without an MPEG-4 decoder configuration is refused whole by the file reader.
    const std::tuple<const char*, const char*, const char*> refusedFiles[] = {
        {"-c:v libx264 -c:a aac", "h264\n0x1\naac\n0x2\n",
         "its track 1 is H.264 / AVC video (avc1), which the player cannot read; "},
        {"-c:v mpeg4 -c:a ac3", "mpeg4\n0x1\nac3\n0x2\n",
         "its track 2 is AC-3 sound (ac-3), which the player cannot read; "},
    };
    for (const auto& [codecs, streams, advice] : refusedFiles) {
        const std::string file = m_folder.path("other.mp4");
        ffmpeg("-f lavfi -i testsrc2=s=160x120:r=25:d=1 -f lavfi -i sine=d=1 " + std::string(codecs)
               + " -skip_iods 0 " + file);
        ASSERT_EQ(probe(file, "codec_name,id"), streams);
        const CommandResult result = play("--headless " + file);
        EXPECT_EQ(result.exitStatus, 1) << codecs;
        EXPECT_EQ(result.output, "lumisto-play: " + file + ": invalid media (MP4); " + advice
                                     + "the player needs MPEG-4 video, AAC and an initial object descriptor, "
                                     + std::string(kConversion));
    }

    // H.264 in a movie description, beside a picture that covers it.
    const std::string h264 = m_folder.path("video.h264");
    ffmpeg("-f lavfi -i testsrc2=s=160x120:r=25:d=1 -c:v libx264 -x264-params aud=1 -f h264 " + h264);
    ASSERT_EQ(probe(h264, "codec_name"), "h264\n");
    writeH264Track(m_folder, readFile(h264));
    ffmpeg("-f lavfi -i color=red:s=160x120 -frames:v 1 " + m_folder.path("picture.jpg"));
    m_folder.write(
        "scene.wrl",
        "BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 160 pixelHeight 120 }\n"
        "Shape { appearance Appearance { texture MovieTexture { url \"od:5\" } } geometry Bitmap { } }\n"
        "Shape { appearance Appearance { texture ImageTexture { url \"od:6\" } } geometry Bitmap { } "
        "}\n");
    const std::string both = m_folder.write("both.mtx", R"(<mp4movie duration="1000" timescale="1000">
  <initialobjectdescriptor id="1"> <ESDescriptor id="1"/> <ESDescriptor id="2"/> </initialobjectdescriptor>
  <track id="1">
    <media type="odsm"/>
    <ObjectDescriptor id="5"> <ESDescriptor id="3"/> </ObjectDescriptor>
    <ObjectDescriptor id="6"> <ESDescriptor id="4"/> </ObjectDescriptor>
  </track>
  <track id="2" dependsOn="1"> <media src="scene.wrl"/> </track>
  <track id="3"> <media src="video.avc"/> </track>
  <track id="4"> <media src="picture.jpg"/> </track>
</mp4movie>
)");
    const std::string h264Advice =
        "stream 3 is H.264 / AVC video, which the player cannot decode; it decodes MPEG-4 video, "
        + std::string(kConversion);
    const CommandResult played = play("--headless --step 0.25 --frames " + m_frames + " " + both);
    EXPECT_EQ(played.exitStatus, 0);
    EXPECT_EQ(played.output, "lumisto-play: " + both
                                 + ": stream 3 is left out: " + h264Advice.substr(h264Advice.find("H.264")));
    const std::vector<Picture> shown = splitPictures(readFile(m_frames), 160, 120);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_GT(psnr(shown.back(), decodePicture("-i " + m_folder.path("picture.jpg"), 160, 120)), 30.0);

    // The same stream alone.
    const std::string alone = m_folder.write("alone.mtx", R"(<mp4movie duration="1000" timescale="1000">
  <initialobjectdescriptor id="1"> <ESDescriptor id="3"/> </initialobjectdescriptor>
  <track id="3"> <media src="video.avc"/> </track>
</mp4movie>
)");
    const CommandResult refused = play("--headless " + alone);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output, "lumisto-play: " + alone + ": no decoder for object type (ML); " + h264Advice);

    // What the advice says plays, without a word.
    const std::string converted = m_folder.path("converted.mp4");
    ffmpeg("-i " + h264 + " -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 " + converted);
    const CommandResult convertedPlayed = play("--headless --until 0.5 " + converted);
    EXPECT_EQ(convertedPlayed.exitStatus, 0);
    EXPECT_EQ(convertedPlayed.output, "");
}

// A file cut short, as an interrupted download leaves it, plays as far as its data goes, as ffmpeg decodes
// it.
TEST_F(Host, PlaysWhatThereIsOfAFileCutShort)
{
    const std::string whole = makeClip(4, "-skip_iods 0 -movflags +faststart");
    const Bytes bytes = readFile(whole);
    m_clip = m_folder.write("cut.mp4", std::span(bytes).first(bytes.size() * 6 / 10));
    const CommandResult result = play("--headless --step 0.04 --frames " + m_frames + " " + m_clip);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.output,
                testing::MatchesRegex(".*cut.mp4 is cut short: its samples end at [0-9.]+ s of "
                                      "4.0[0-9]*, and it plays that far.*\n"));
    EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;

    const std::vector<Picture> drawn = frames();
    const int decoded = std::stoi(runCommand("ffprobe -v quiet -count_frames -select_streams v -show_entries "
                                             "stream=nb_read_frames -of csv=p=0 "
                                             + m_clip)
                                      .output);
    EXPECT_NEAR(static_cast<int>(drawn.size()), decoded, 2);
    ASSERT_GT(drawn.size(), 50U);
    for (const size_t index : {size_t{0}, size_t{30}, drawn.size() - 4})
        EXPECT_GT(psnr(drawn[index], reference(static_cast<double>(index) * 0.04)), 40.0) << index;

    // A free atom that claims more than there is costs nothing.
    Bytes padded = readFile(whole);
    const uint8_t freeAtom[] = {0, 1, 0, 0, 'f', 'r', 'e', 'e'};
    padded.insert(padded.end(), std::begin(freeAtom), std::end(freeAtom));
    const CommandResult tail = play("--headless --until 0.2 " + m_folder.write("tail.mp4", padded));
    EXPECT_EQ(tail.exitStatus, 0);
    EXPECT_EQ(tail.output, "");
}

// A file cut short while it plays, as by a copy that starts afresh over it, plays what it held and ends with
// one line, instead of ending the player with a signal. The frames go through a FIFO, so that the player
// cannot step past the moment of the cut before it comes.
TEST_F(Host, PlaysWhatThereWasOfAFileCutShortWhileItPlays)
{
    constexpr size_t kFrameBytes = size_t{320} * 240 * 4;
    constexpr size_t kFramesBeforeTheCut = 10;
    makeClip(6, "-skip_iods 0 -movflags +faststart");
    const size_t cut = std::filesystem::file_size(m_clip) / 2;
    const std::string whole = m_folder.path("whole.mp4");
    std::filesystem::copy_file(m_clip, whole);
    ASSERT_EQ(mkfifo(m_frames.c_str(), 0600), 0);
    Process player(m_player + "--headless --step 0.04 --frames " + m_frames + " " + m_clip + " 2>&1");
    const int fifo = open(m_frames.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    Bytes shown;
    for (std::array<uint8_t, 1 << 16> buffer{};;) {
        const ssize_t count = read(fifo, buffer.data(), buffer.size());
        if (count <= 0)
            break;
        const size_t before = shown.size();
        shown.insert(shown.end(), buffer.begin(), buffer.begin() + count);
        if (before < kFramesBeforeTheCut * kFrameBytes && shown.size() >= kFramesBeforeTheCut * kFrameBytes) {
            ASSERT_EQ(truncate(m_clip.c_str(), static_cast<off_t>(cut)), 0);
        }
    }
    close(fifo);
    const CommandResult result = player.wait();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.output,
                testing::MatchesRegex("lumisto-play: .*a.mp4: i/o error \\(MP4\\); the file was cut "
                                      "short while it played: what it held up to [0-9.]+ s has "
                                      "played\n"));

    // Each picture that ffmpeg decodes whole from what is left, as ffmpeg shows it from the file before the
    // cut; the one that the cut splits may be missing, or whole if the player had read it before the cut.
    // Where the pictures end before the sound, the last of them stays until the sound has played.
    const std::vector<Picture> drawn = splitPictures(shown, 320, 240);
    const int decoded = std::stoi(runCommand("ffprobe -v quiet -count_frames -select_streams v -show_entries "
                                             "stream=nb_read_frames -of csv=p=0 "
                                             + m_clip)
                                      .output);
    ASSERT_GT(decoded, 50);
    const ShownPictures expected(whole, 320, 240);
    size_t moving = 0;
    while (moving < drawn.size()
           && psnr(drawn[moving],
                   expected.pictures.at(static_cast<size_t>(expected.at(static_cast<double>(moving) * 0.04))))
                  > 40.0)
        ++moving;
    EXPECT_GE(static_cast<int>(moving), decoded - 2) << result.output;
    EXPECT_LE(static_cast<int>(moving), decoded + 1) << result.output;
    ASSERT_GT(moving, 0U);
    for (size_t index = moving; index < drawn.size(); ++index)
        EXPECT_GT(psnr(drawn[index], drawn[moving - 1]), 40.0) << index;
}

// The library writes nothing to a host's standard output, and logs only what its configuration asks for.
TEST_F(Host, LeavesTheTerminalToTheHost)
{
    for (const auto& entry : std::filesystem::directory_iterator(sourcePath("examples"))) {
        if (entry.path().extension() != ".wrl")
            continue;
        const CommandResult result = play("--headless --until 0.3 " + entry.path().string());
        EXPECT_EQ(result.exitStatus, 0) << entry.path();
        EXPECT_EQ(result.output, "") << entry.path();
    }
    const std::string shapes = sourcePath("examples/shapes.wrl");
    EXPECT_THAT(play("--headless --verbose --until 0.1 " + shapes).output,
                HasSubstr("[trace:TextParser] SG_Parser::pushDataInputSource : 0x"));

    // Its lexer, values, nodes and commands all log as the parser, so that one rule reaches them all.
    const std::string faulty = m_folder.write("faulty.wrl", R"(Group { children [
        Shape { geometry Circle { radius "big" } }
        = ;
    ] }
    ROUTE A.b TO C.d
    REPLACE X.y BY 3
    )");
    const ScopedVariable errorsOnly("MPEG4_CONFIG",
                                    m_folder.write("errors.cfg", "trace.off=*\nwarning.off=*\ninfo.off=*\n"));
    const std::string errors = play("--headless --until 0.1 " + faulty).output;
    EXPECT_GE(std::ranges::count(errors, '\n'), 5) << errors;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with(faulty + ":")) << line;

    const ScopedVariable rule("MPEG4_CONFIG",
                              m_folder.write("rule.cfg", "trace.off=*\nwarning.off=*\ninfo.off=*\n"
                                                         "error.off=SG_Parser\n"));
    EXPECT_EQ(play("--headless --until 0.1 " + faulty).output, "");
}

// Each error of a text scene is one line that names the file and the line, and the player plays what was
// read.
TEST_F(Host, NamesTheFileAndLineOfEachErrorInATextScene)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Group { children [\n  Shape {\n    geometry Circel { radius 10 } }\n] }\n",
         "typo.wrl:3: invalid node name 'Circel'\n"},
        {"Shape { geometry Text {\n string \"abc } }\n",
         "typo.wrl:2: Unexpected EOF: the string that begins on this line is not closed\n"},
        {"Shape { geometry Circle { radius 10 } }\n}\n", "typo.wrl:2: node expected instead of }\n"},
        {"Shape { geometry Circle { radius 10 } }\n", ""},
        // An included file's error is its own, and the lines after the inclusion are the scene's again.
        {"Group { children [\n#! \"part.wrl\"\n  Circel { }\n] }\n",
         "part.wrl:2: invalid node name 'Rectangel'\ntypo.wrl:3: invalid node name 'Circel'\n"},
        // So is an inlined file's, which a decoder of its own reads.
        {"Group { children [\n  Inline { url \"part.wrl\" }\n  Circel { }\n] }\n",
         "typo.wrl:3: invalid node name 'Circel'\npart.wrl:2: invalid node name 'Rectangel'\n"},
    };
    m_folder.write("part.wrl", "Shape {\n  geometry Rectangel { } }\n");
    for (const auto& [text, expected] : cases) {
        m_folder.write("typo.wrl", text);
        const CommandResult result = runCommand("cd " + m_folder.path() + " && " + m_player
                                                + "--headless --until 0.2 --frames frames typo.wrl 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << text;
        EXPECT_TRUE(result.output.starts_with(expected)) << result.output;
        EXPECT_FALSE(readFile(m_frames).empty());
    }
    // A text of which no node could be read is no presentation.
    const std::pair<const char*, const char*> empty[] = {
        {"hello\n", "typo.wrl:1: invalid node name 'hello'\n"},
        {"", ""},
    };
    for (const auto& [text, expected] : empty) {
        m_folder.write("typo.wrl", text);
        const CommandResult result =
            runCommand("cd " + m_folder.path() + " && " + m_player + "--headless --until 0.2 typo.wrl 2>&1");
        EXPECT_EQ(result.exitStatus, 1) << text;
        EXPECT_EQ(result.output,
                  std::string(expected) + "lumisto-play: typo.wrl: no node could be read from it; "
                      + buildPath("share/doc/lumisto/text-scenes.md") + " shows what a scene holds\n");
    }

    // Another host, or a user who sends the errors elsewhere, gets the library's own lines.
    m_folder.write("typo.wrl", "Shape { geometry Circle { radius 10 } }\n");
    const ScopedVariable own("MPEG4_CONFIG",
                             m_folder.write("own.cfg", "trace.off=*\nwarning.off=*\ninfo.off=*\n"
                                                       "error.output=stderr\n"));
    EXPECT_THAT(play("--headless --until 0.1 " + m_folder.path("typo.wrl")).output, testing::IsEmpty());
    m_folder.write("typo.wrl", "Circel { }\n");
    EXPECT_THAT(play("--headless --until 0.1 " + m_folder.path("typo.wrl")).output,
                testing::StartsWith("SG_Parser.cpp("));
}

// A scene that says one thing again and again, or text that the library could not hold, gets one line each;
// libavcodec's own lines are the log's.
TEST_F(Host, SaysEachThingOnce)
{
    ffmpeg("-f lavfi -i color=red:s=64x48 -frames:v 1 " + m_folder.path("small.jpg"));
    Bytes picture = readFile(m_folder.path("small.jpg"));
    const std::array<uint8_t, 2> startOfFrame = {0xFF, 0xC0};
    const auto frameStart =
        std::search(picture.begin(), picture.end(), startOfFrame.begin(), startOfFrame.end());
    ASSERT_NE(frameStart, picture.end());
    std::ranges::fill_n(frameStart + 5, 4, uint8_t{0xFF}); // 65535 x 65535 pixels
    m_folder.write("huge.jpg", picture);

    const std::string scene = m_folder.write("loop.wrl", R"(Group { children [
        Script { url "javascript: function initialize() {
            for (var i = 0; i < 1000; i++) Browser.loadURL(new MFString('next.wrl'), new MFString());
            print('p'.repeat(1e6)); }" }
        Shape { appearance Appearance { texture ImageTexture { url "huge.jpg" } } geometry Bitmap { } }
        Inline { url "loop.wrl" }
    ] })");
    // Stepped, so that the Inline has its steps however long the script and the picture take.
    const CommandResult result = play("--headless --step 0.1 --until 0.5 " + scene);
    EXPECT_EQ(result.exitStatus, 0);
    // What each copy of the Script prints is shown, as far as the log holds it. The inlined copy comes in on
    // the frame of the top scene's, and lumisto-play takes the first link of the frame, which it says.
    EXPECT_EQ(std::ranges::count(result.output, '\n'), 5) << result.output;
    const std::string cutPrint = "pppppppppp [cut]\n";
    const size_t first = result.output.find(cutPrint);
    EXPECT_NE(first, std::string::npos) << result.output;
    EXPECT_NE(result.output.find(cutPrint, first + 1), std::string::npos) << result.output;
    EXPECT_THAT(result.output, HasSubstr("The scene links to next.wrl\n"));
    EXPECT_THAT(result.output, HasSubstr("[error:inline] loop.wrl is not inlined again inside itself ("));
    EXPECT_THAT(result.output,
                HasSubstr("[error:media] ImageTexture at scene line 5: \"huge.jpg\" cannot be decoded: "));

    const std::string verbose = play("--headless --verbose --step 0.1 --until 0.5 " + scene).output;
    EXPECT_THAT(verbose, HasSubstr("[warning:libavcodec] [mjpeg @ "));
    EXPECT_THAT(verbose, HasSubstr("ppppp [cut]\n"));
    EXPECT_THAT(verbose, testing::Not(HasSubstr("Assert")));
}

// What a Script prints is the author's output, and so are the reasons of its failures; an error that comes
// at every frame is said once, and counted at the end.
TEST_F(Host, ShowsWhatAScriptSaysAndEachOfItsErrorsOnce)
{
    const std::string scene = m_folder.write("says.wrl", R"(Group { children [
        DEF T TimeSensor { loop TRUE cycleInterval 0 }
        DEF S Script { eventIn SFTime tick
            url "javascript: function initialize() { print('hello (world)'); new SFColor().setHSV(2, 1, 1); }
                 function tick(t) { null.x; }" }
        DEF G Script { url "go.js" }
        ROUTE T.time TO S.tick
    ] })");
    m_folder.write("go.js", "function initialize() {\n  nothing();\n}\n");
    const CommandResult result = play("--headless --step 0.1 --until 1 " + scene);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; (end = result.output.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(result.output.substr(start, end - start));
    const auto has = [&](const std::string& line) { return std::ranges::count(lines, line); };
    EXPECT_EQ(has("hello (world)"), 1) << result.output;
    EXPECT_EQ(has(scene + ": Script S: call function [initialize] failed"), 1) << result.output;
    // In the form of the parser's errors, at the scene's line of the code, or the script file's.
    EXPECT_EQ(has(scene + ":4: Script S: Invalid HSV Setting !"), 1) << result.output;
    EXPECT_EQ(has(m_folder.path("go.js") + ":2: Script G: ReferenceError: nothing is not defined"), 1)
        << result.output;
    const std::string typeError = scene + ":5: Script S: TypeError: null has no properties";
    EXPECT_EQ(has(typeError), 1) << result.output;
    EXPECT_EQ(std::ranges::count_if(lines,
                                    [&](const std::string& line) {
                                        return line.starts_with(typeError + " (")
                                               && line.ends_with(" times in all)");
                                    }),
              1)
        << result.output;
    EXPECT_THAT(result.output, HasSubstr("T: a cycleInterval of 0 is not above 0, so 1 stays"));
    EXPECT_LT(lines.size(), 14U) << result.output;

    // The Scripts of an inlined scene name its file.
    const CommandResult inlined = play("--headless --step 0.1 --until 1 "
                                       + m_folder.write("outer.wrl", "Inline { url \"says.wrl\" }\n"));
    EXPECT_THAT(inlined.output, HasSubstr("says.wrl:5: Script S: TypeError: null has no properties\n"));
    EXPECT_THAT(inlined.output, HasSubstr("go.js:2: Script G: ReferenceError: nothing is not defined\n"));
    EXPECT_THAT(inlined.output, testing::Not(HasSubstr("outer.wrl")));
}

/// The picture of a scene of the player's own size, 352 x 288, in the middle.
uint32_t middleOf(const Picture& picture)
{
    return picture.at(picture.width / 2, picture.height / 2);
}

// Browser.loadURL opens what lumisto-play would open from its command line, resolved against the scene, in
// place of the scene; any other link is said, and the scene plays on.
TEST_F(Host, EndsAtUntilAlsoWhenTheSceneLoadsItselfAgain)
{
    m_folder.write("again.wrl",
                   "Group { children [ Background2D { backColor 1 0 0 }\n"
                   "  Script { url \"javascript: function initialize() {\n"
                   "    Browser.loadURL(new MFString('again.wrl'), new MFString()); }\" } ] }\n");
    for (const std::string options : {"--step 0.1 --until 0.5", "--until 1"}) {
        const CommandResult result =
            runCommand("cd " + m_folder.path() + " && timeout 30 " + buildPath("bin/lumisto-play")
                       + " --headless " + options + " again.wrl 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << options;
        EXPECT_EQ(result.output, "The scene loads itself again\n") << options;
    }
}

TEST_F(Host, FollowsALinkThatAScriptLoadsAndSaysTheOthers)
{
    constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
    std::filesystem::create_directory(m_folder.path("scenes"));
    m_folder.write("scenes/green.wrl", "Background2D { backColor 0 1 0 }\n");
    m_folder.write("blue.wrl", "Background2D { backColor 0 0 1 }\n");
    m_folder.write("garbage.mp4", "not a presentation");
    const auto playLinking = [&](const std::string& url, const std::string& parameter,
                                 const std::string& options = "--step 0.1 --until 0.3 --frames frames") {
        m_folder.write("scenes/red.wrl", "Group { children [ Background2D { backColor 1 0 0 }\n"
                                         "  Script { url \"javascript: function initialize() {\n"
                                         "    Browser.loadURL(new MFString('"
                                             + url + "'), new MFString('" + parameter + "')); }\" } ] }\n");
        return runCommand("cd " + m_folder.path() + " && " + m_player + "--headless " + options
                          + " scenes/red.wrl 2>&1");
    };
    const std::tuple<const char*, const char*, uint32_t> cases[] = {
        {"green.wrl", "", kGreen},
        {"../blue.wrl#top", "target=_self", kBlue},
        {"file:green.wrl", "", kGreen},
        {"green.wrl", "target=_blank", kRed},
        {"#top", "", kRed},
        {"missing.wrl", "", kRed},
        {"../garbage.mp4", "", kRed},
        {"http://127.0.0.1:9/green.wrl", "", kRed},
    };
    for (const auto& [url, parameter, colour] : cases) {
        SCOPED_TRACE(std::string(url) + " " + parameter);
        const CommandResult result = playLinking(url, parameter);
        EXPECT_EQ(result.exitStatus, 0);
        const bool follows = colour != kRed;
        EXPECT_EQ(result.output, follows ? "" : std::string("The scene links to ") + url + "\n");
        // The linked scene starts at 0 and plays until 0.3 too.
        const std::vector<Picture> shown = splitPictures(readFile(m_frames), 352, 288);
        ASSERT_EQ(shown.size(), follows ? 4u : 3u);
        EXPECT_EQ(middleOf(shown.front()), kRed);
        EXPECT_EQ(middleOf(shown.back()), colour);
    }

    // A script in an inlined scene links from that scene's file, as its Anchors do.
    playLinking("green.wrl", "");
    m_folder.write("top.wrl", "Group { children [ Inline { url \"scenes/red.wrl\" } ] }\n");
    const CommandResult inlined =
        runCommand("cd " + m_folder.path() + " && " + m_player
                   + "--headless --step 0.1 --until 0.3 --frames frames" + " top.wrl 2>&1");
    EXPECT_EQ(inlined.output, "");
    EXPECT_EQ(middleOf(splitPictures(readFile(m_frames), 352, 288).back()), kGreen);

    // A clip takes the window at its own size.
    makeClip(1);
    const CommandResult clip = playLinking("../a.mp4", "");
    EXPECT_EQ(clip.output, "");
    const Bytes bytes = readFile(m_frames);
    ASSERT_EQ(bytes.size(), (352u * 288 + 3u * 320 * 240) * 4);
    const std::vector<Picture> pictures = splitPictures(std::span(bytes).subspan(352u * 288 * 4), 320, 240);
    EXPECT_GT(psnr(pictures.at(2), reference(0.2)), 40.0);
    {
        // Its sound is heard whole, as from a fresh start.
        const ScopedVariable driver("SDL_AUDIODRIVER", "disk"), delay("SDL_DISKAUDIODELAY", "46"),
            file("SDL_DISKAUDIOFILE", m_frames);
        makeClip(2);
        EXPECT_EQ(playLinking("../a.mp4", "", "").exitStatus, 0);
        const Tone tone = measureTone(readFile(m_frames));
        EXPECT_GT(tone.frames, 44100);
        EXPECT_NEAR(tone.level, 2044, 100);
        EXPECT_NEAR(tone.pitch, 1000, 30);
    }

    // And so does a stream.
    const StreamClip stream({.seconds = 2, .encoder = "-q:v 2 -g 5"});
    const GStreamerServer server(stream, GStreamerServer::Description::kComplete);
    EXPECT_EQ(playLinking(server.url(), "").output, "");
    const Bytes streamed = readFile(m_frames);
    ASSERT_EQ(streamed.size(), (352u * 288 + 3u * 320 * 240) * 4);
    const Picture last = splitPictures(std::span(streamed).subspan(352u * 288 * 4), 320, 240).back();
    EXPECT_GT(psnr(last, decodePicture("-i " + stream.path() + " -ss 0.2", 320, 240)), 30.0);
}

TEST_F(Host, PlaysTheToneAtItsPitchAndLevel)
{
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk"), delay("SDL_DISKAUDIODELAY", "46"),
        file("SDL_DISKAUDIOFILE", m_frames);
    ASSERT_EQ(play("--headless " + makeClip(3)).exitStatus, 0);

    const Tone tone = measureTone(readFile(m_frames));
    ASSERT_GT(tone.frames, 22050);
    EXPECT_NEAR(tone.level, 2044, 100);
    EXPECT_NEAR(tone.pitch, 1000, 30);
}

/// Where a sound begins after a quarter of a second of silence, in frames of the first channel.
std::vector<size_t> soundOnsets(std::span<const int16_t> samples, size_t channels)
{
    constexpr size_t kQuietFrames = 44100 / 4;
    std::vector<size_t> onsets;
    size_t quiet = kQuietFrames;
    for (size_t frame = 0; frame < samples.size() / channels; ++frame) {
        if (std::abs(samples[frame * channels]) < 3000) {
            ++quiet;
            continue;
        }
        if (quiet >= kQuietFrames)
            onsets.push_back(frame);
        quiet = 0;
    }
    return onsets;
}

/// Compiles a host in C from one source, with the sanitizers of the library that it links, warnings as
/// errors.
CommandResult compileHostInC(const std::string& source, const std::string& libraries,
                             const std::string& program)
{
    const std::string sanitizers =
        *SANITIZERS ? " -fsanitize=" SANITIZERS " -fsanitize-link-c++-runtime -lstdc++" : "";
    return runCommand(C_COMPILER " -Wall -Wextra -Werror " + sourcePath(source) + sanitizers + " " + libraries
                      + " -o " + program + " 2>&1");
}

std::vector<int16_t> toSamples(const Bytes& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), 2 * samples.size());
    return samples;
}

/// A clip with a white picture and a beep at every whole second, the sound given an empty edit that makes
/// it start `late` seconds after the picture.
std::string makeFlashesAndBeeps(const TempDir& folder, int seconds, double late)
{
    const std::string clip = folder.path("beeps.mp4");
    ffmpeg(
        UT_format("-f lavfi -i color=c=black:s=128x96:r=25:d=%d,drawbox=c=white:t=fill:enable='lt(mod(t\\,1)"
                  "\\,0.039)' -itsoffset %g -f lavfi -i aevalsrc='if(lt(mod(t\\,1)\\,0.1)\\,"
                  "0.5*sin(2*PI*1000*t)\\,0)':s=44100:d=%g -c:v mpeg4 -c:a aac -skip_iods 0 %s",
                  seconds, late, seconds - late, clip.c_str()));
    return clip;
}

/// When each picture of a clip 128 by 96 turns white, by ffmpeg's decode.
std::vector<double> flashesOf(const std::string& clip)
{
    const ShownPictures shown(clip, 128, 96);
    std::vector<double> flashes;
    for (size_t i = 0; i < shown.pictures.size(); ++i) {
        if ((shown.pictures[i].at(64, 48) & 0xFF) > 128
            && (i == 0 || (shown.pictures[i - 1].at(64, 48) & 0xFF) < 128))
            flashes.push_back(shown.times[i]);
    }
    return flashes;
}

/// The times of each flash and each beep of such a clip, by ffmpeg's decode.
std::pair<std::vector<double>, std::vector<double>> flashesAndBeepsOf(const std::string& clip)
{
    const std::vector<double> flashes = flashesOf(clip);
    const double start = std::stod(
        runCommand("ffprobe -v error -select_streams a -show_entries stream=start_time -of csv=p=0 " + clip)
            .output);
    std::vector<double> beeps;
    for (const size_t onset : soundOnsets(toSamples(ffmpeg("-i " + clip + " -map 0:a -ac 1 -f s16le -")), 1))
        beeps.push_back(start + static_cast<double>(onset) / 44100);
    return {flashes, beeps};
}

/// A run of the player whose frames and sound go to pipes, so that it shows when it puts out each.
struct TimedRun {
    /// The device takes `bufferFrames` at a time after waiting `deviceDelay` milliseconds.
    TimedRun(const TempDir& folder, const std::string& name, const std::string& arguments, int deviceDelay,
             size_t bufferFrames = 2048)
        : bufferFrames(bufferFrames),
          deviceDelay(deviceDelay),
          frames(folder.path(name + ".frames")),
          sound(folder.path(name + ".sound")),
          process(UT_format(
              "exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=%d SDL_DISKAUDIOFILE=%s %s --headless "
              "--frames %s %s 2>&1",
              deviceDelay, sound.path().c_str(), buildPath("bin/lumisto-play").c_str(), frames.path().c_str(),
              arguments.c_str()))
    {}

    /// When the player put out each frame that turned white.
    std::vector<TimedPipe::Moment> flashes()
    {
        constexpr size_t kFrameBytes = 128 * 96 * 4;
        const Bytes& bytes = frames.bytes();
        std::vector<TimedPipe::Moment> times;
        bool white = false;
        for (size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes) {
            const bool now = bytes[at + (48 * 128 + 64) * 4] > 128;
            if (now && !white)
                times.push_back(frames.arrival(at));
            white = now;
        }
        return times;
    }

    /// When the device played that frame of what it took: it takes a buffer at a time, and plays it from then
    /// on.
    [[nodiscard]] TimedPipe::Moment heardAt(size_t frame) const
    {
        const size_t buffer = frame / bufferFrames * bufferFrames;
        return sound.blockArrival(4 * buffer, 4 * bufferFrames, deviceDelay / 1000.0)
               + static_cast<double>(frame - buffer) / 44100;
    }

    /// When the device took each beep.
    std::vector<TimedPipe::Moment> beeps()
    {
        std::vector<TimedPipe::Moment> times;
        for (const size_t onset : soundOnsets(toSamples(sound.bytes()), 2))
            times.push_back(heardAt(onset));
        return times;
    }

    size_t bufferFrames;
    int deviceDelay;
    TimedPipe frames;
    TimedPipe sound;
    Process process;
};

/// Whether a flash came as long after its beep as it is meant to. The player lets a block of sound be heard
/// up to 30 ms off its time, and the flash, a picture long, is on time anywhere in its picture's 40 ms; the
/// pipes time each to within what their readers saw, which a busy machine makes wider.
testing::AssertionResult comeTogether(const TimedPipe::Moment& heard, const TimedPipe::Moment& shown,
                                      double apart = 0)
{
    constexpr double kSoundSeconds = 0.03, kPictureSeconds = 0.04;
    const TimedPipe::Moment late = shown.since(heard + apart);
    if (late.canLieWithin(-kSoundSeconds, kPictureSeconds + kSoundSeconds))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the flash came " << late.earliest << " to " << late.latest
                                       << " s after its time against the beep";
}

/// Whether each beep that a run heard came with the flash that ffmpeg shows with it, of a clip whose flashes
/// and beeps ffmpeg gives; a run from a later start misses the first flash.
void expectBeepsWithFlashes(TimedRun& run, const std::vector<double>& flashes,
                            const std::vector<double>& beeps, bool missesFirstFlash, const std::string& name)
{
    const CommandResult result = run.process.wait();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    const std::vector<TimedPipe::Moment> shown = run.flashes(), heard = run.beeps();
    ASSERT_EQ(shown.size(), flashes.size() - missesFirstFlash) << name;
    ASSERT_EQ(heard.size(), beeps.size()) << name;
    for (size_t beep = 0; beep < beeps.size(); ++beep) {
        const size_t flash = beep + 1 - missesFirstFlash;
        EXPECT_TRUE(comeTogether(heard[beep], shown[flash], flashes[beep + 1] - beeps[beep]))
            << name << ", beep " << beep;
    }
}

// The sound starts after an empty edit, on devices that keep the system clock's time, run 15 % fast or
// 15 % slow (SDL's disk driver takes a buffer of 46.4 ms after waiting the delay it is told).
TEST_F(Host, PlaysEachBeepWithItsFlash)
{
    const std::string clip = makeFlashesAndBeeps(m_folder, 4, 1.0);
    const auto [flashes, beeps] = flashesAndBeepsOf(clip);
    ASSERT_EQ(flashes.size(), 4u);
    ASSERT_EQ(beeps.size(), 3u);

    const std::pair<const char*, int> devices[] = {{"steady", 46}, {"fast", 40}, {"slow", 54}};
    std::deque<TimedRun> runs;
    for (const auto& [name, delay] : devices)
        runs.emplace_back(m_folder, name, clip, delay);
    runs.emplace_back(m_folder, "later", "--start 0.3 " + clip, 46);
    for (size_t run = 0; run < runs.size(); ++run)
        expectBeepsWithFlashes(runs[run], flashes, beeps, run == 3, std::to_string(run));
}

// The same sound after an empty edit in the other modes, whose devices take 512 frames at a time: from the
// start, and from a later one, at which the first beep is still to come, on devices 5.5 % fast (11 ms for
// 11.6 ms of sound) and 3.3 % slow.
TEST_F(Host, PlaysEachBeepWithItsFlashInEveryMode)
{
    const std::string clip = makeFlashesAndBeeps(m_folder, 4, 1.0);
    const auto [flashes, beeps] = flashesAndBeepsOf(clip);
    ASSERT_EQ(flashes.size(), 4u);
    ASSERT_EQ(beeps.size(), 3u);

    const struct {
        int mode;
        double start;
        int delay;
    } modes[] = {{0, 0, 11},   {1, 0, 11},   {2, 0, 11}, {4, 0, 11},
                 {1, 0.3, 11}, {4, 0.3, 11}, {1, 0, 12}, {4, 0, 12}};
    // One player at a time: on a loaded machine, four at once measure how they share the processors more
    // than how each keeps its sound with its pictures.
    constexpr size_t kAtOnce = 1;
    for (size_t first = 0; first < std::size(modes); first += kAtOnce) {
        const std::span wave = std::span(modes).subspan(first, std::min(kAtOnce, std::size(modes) - first));
        std::deque<TimedRun> runs;
        for (const auto& [mode, start, delay] : wave)
            runs.emplace_back(m_folder, UT_format("mode%d-%g-%d", mode, start, delay),
                              UT_format("--mode %d --start %g %s", mode, start, clip.c_str()), delay, 512);
        for (size_t run = 0; run < runs.size(); ++run) {
            const auto& [mode, start, delay] = wave[run];
            expectBeepsWithFlashes(runs[run], flashes, beeps, start > 0,
                                   UT_format("mode %d from %g, delay %d", mode, start, delay));
        }
    }
}

/// What a continuous tone of 440 Hz that turns to 1,000 Hz for a tenth of each second sounds like: when each
/// turn to the higher tone begins, in frames of the first channel, and how often the tone breaks, where two
/// upward crossings of 0 lie further apart or closer than either tone's period allows: a hole of silence, or
/// a piece cut out of a period. Either tone's periods, 100 and 44 frames, may be dropped or repeated whole.
struct ToneBreaks {
    std::vector<size_t> onsets;
    size_t breaks = 0;
    size_t holes = 0; ///< Breaks of 3 ms of silence or more.
};

ToneBreaks toneBreaksOf(std::span<const int16_t> samples, size_t channels)
{
    constexpr size_t kShortest = 38, kLongest = 108, kBeepPeriod = 70, kHoleFrames = 44100 * 3 / 1000;
    constexpr size_t kPeriodsBetweenBeeps = 300;
    ToneBreaks tone;
    size_t last = 0, lowPeriods = kPeriodsBetweenBeeps;
    for (size_t frame = 1; frame < samples.size() / channels; ++frame) {
        if (samples[(frame - 1) * channels] >= 0 || samples[frame * channels] < 0)
            continue;
        if (last != 0) {
            const size_t period = frame - last;
            tone.breaks += period < kShortest || period > kLongest;
            tone.holes += period > kHoleFrames;
            if (period < kBeepPeriod && lowPeriods >= kPeriodsBetweenBeeps)
                tone.onsets.push_back(last);
            lowPeriods = period < kBeepPeriod ? 0 : lowPeriods + 1;
        }
        last = frame;
    }
    return tone;
}

// A tone that never stops, on devices whose clocks run 16 % fast and 14 % slow: the player stretches it to
// the device's pace, so that it has no hole, from its first second on, while the player learns the device's
// pace, and each higher tone comes with its flash. The first, at the start, comes when the device first asks.
TEST_F(Host, FollowsADeviceFarOffWithoutBreakingTheSound)
{
    constexpr int kSeconds = 8;
    const std::string clip = m_folder.path("tone.mp4");
    ffmpeg(
        UT_format("-f lavfi -i color=c=black:s=128x96:r=25:d=%d,drawbox=c=white:t=fill:enable='lt(mod(t\\,1)"
                  "\\,0.039)' -f lavfi -i aevalsrc='0.5*sin(2*PI*if(lt(mod(t\\,1)\\,0.1)\\,1000\\,440)*t)'"
                  ":s=44100:d=%d -ac 2 -c:v mpeg4 -c:a aac -skip_iods 0 %s",
                  kSeconds, kSeconds, clip.c_str()));
    const std::vector<double> flashes = flashesOf(clip);
    const ToneBreaks expected =
        toneBreaksOf(toSamples(ffmpeg("-i " + clip + " -map 0:a -ac 1 -f s16le -")), 1);
    ASSERT_EQ(flashes.size(), static_cast<size_t>(kSeconds));
    // The encoder's padding at the end may begin one more.
    ASSERT_GE(expected.onsets.size(), flashes.size()) << testing::PrintToString(expected.onsets);
    ASSERT_EQ(expected.holes, 0u);

    std::deque<TimedRun> runs;
    for (const int delay : {40, 54})
        runs.emplace_back(m_folder, UT_format("delay%d", delay), clip, delay);
    for (TimedRun& run : runs) {
        const CommandResult result = run.process.wait();
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        const std::vector<int16_t> samples = toSamples(run.sound.bytes());
        // What lies before the first sound and after the last is the device's own silence.
        const auto first = std::ranges::find_if(samples, [](int16_t sample) { return sample != 0; });
        const auto end =
            std::find_if(samples.rbegin(), samples.rend(), [](int16_t sample) { return sample != 0; });
        ASSERT_LT(first, end.base());
        const auto offset = static_cast<size_t>(first - samples.begin()) / 2;
        const ToneBreaks heard = toneBreaksOf(std::span(first, end.base()), 2);
        const std::vector<TimedPipe::Moment> shownAt = run.flashes();
        ASSERT_EQ(shownAt.size(), flashes.size()) << run.bufferFrames;
        ASSERT_GE(heard.onsets.size(), flashes.size()) << testing::PrintToString(heard.onsets);
        double farthest = 0;
        for (size_t beep = 1; beep < flashes.size(); ++beep) {
            const TimedPipe::Moment heardAt = run.heardAt(offset + heard.onsets[beep]);
            const double apart = flashes[beep] - static_cast<double>(expected.onsets[beep]) / 44100;
            EXPECT_TRUE(comeTogether(heardAt, shownAt[beep], apart))
                << run.sound.path() << ", beep " << beep << " of the tones heard at "
                << testing::PrintToString(heard.onsets) << " against ffmpeg's "
                << testing::PrintToString(expected.onsets);
            farthest = std::max(farthest, std::abs(shownAt[beep].since(heardAt + apart).middle()));
        }
        // The encoder smooths the turns from one tone to the other, which ffmpeg's decode shows as breaks
        // too.
        EXPECT_EQ(heard.holes, 0u) << run.sound.path() << ": " << heard.breaks << " breaks against ffmpeg's "
                                   << expected.breaks << ", the farthest flash " << farthest
                                   << " s from its tone";
    }
}

// Over UDP, one datagram in 50 lost on the way in: a lost piece of sound is a gap in time, so every beep
// still comes a second after the one before, and with its flash.
TEST_F(Host, KeepsTheBeatOfTheSoundUnderPacketLoss)
{
    RUN_IN_PRIVATE_NETWORK();
    ASSERT_EQ(
        runCommand("PATH=$PATH:/usr/sbin:/sbin && nft add table inet loss && nft add chain inet loss input "
                   "'{ type filter hook input priority 0; }' && nft add rule inet loss input meta l4proto "
                   "udp numgen inc mod 50 == 0 drop")
            .exitStatus,
        0);
    const StreamClip clip({.source = "color",
                           .filter = ",drawbox=c=white:t=fill:enable=lt(mod(t\\,1)\\,0.039)",
                           .sound = "aevalsrc=if(lt(mod(t\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0):s=44100",
                           .width = 128,
                           .height = 96,
                           .seconds = 5,
                           .encoder = "-q:v 4 -g 25"});
    const GStreamerServer server(clip);
    TimedRun run(m_folder, "lossy", "--set network.protocol=udp --set network.bufferSize=1 " + server.url(),
                 46);
    const CommandResult result = run.process.wait();
    EXPECT_EQ(result.exitStatus, 0) << result.output;

    const std::vector<TimedPipe::Moment> heard = run.beeps(), shown = run.flashes();
    const auto middles = [](const std::vector<TimedPipe::Moment>& moments) {
        std::vector<double> times;
        for (const TimedPipe::Moment& moment : moments)
            times.push_back(moment.middle());
        return testing::PrintToString(times);
    };
    ASSERT_GE(heard.size(), 4u);
    // The first, at the start, comes when the device next asks for sound, up to a buffer late. A lost
    // packet may carry a whole beep away; those that come keep the beat.
    for (size_t beep = 2; beep < heard.size(); ++beep) {
        const TimedPipe::Moment seconds = heard[beep].since(heard[1]);
        const double beat = std::round(seconds.middle());
        EXPECT_GE(beat, 1.0) << middles(heard);
        EXPECT_TRUE(seconds.canLieWithin(beat - 0.04, beat + 0.04))
            << seconds.earliest << " to " << seconds.latest << " s in " << middles(heard);
    }
    // Loss may also cost a flash, or bring one late, which is the picture's concern; those that come on time
    // come with their beep.
    for (size_t flash = 1; flash < shown.size(); ++flash) {
        if (const double seconds = shown[flash].since(shown[0]).middle();
            std::abs(seconds - std::round(seconds)) > 0.1)
            continue;
        const auto near = std::ranges::min_element(heard, {}, [&](const TimedPipe::Moment& beep) {
            return std::abs(beep.middle() - shown[flash].middle());
        });
        EXPECT_TRUE(comeTogether(*near, shown[flash]))
            << flash << ": " << middles(heard) << " against " << middles(shown);
    }
}

/// Seconds of 16-bit stereo whose first channel rises through 0 at least every `period` frames.
double secondsOfPeriodsBelow(const std::vector<int16_t>& stereo, size_t period)
{
    size_t frames = 0, last = 0;
    for (size_t frame = 1; frame < stereo.size() / 2; ++frame) {
        if (stereo[2 * frame - 2] < 0 && stereo[2 * frame] >= 0) {
            frames += last != 0 && frame - last < period ? frame - last : 0;
            last = frame;
        }
    }
    return static_cast<double>(frames) / 44100;
}

/// The first and the last upward crossing of 0 of a run of periods below `period` frames, in the first
/// channel of 16-bit stereo.
std::pair<size_t, size_t> spanOfPeriodsBelow(const std::vector<int16_t>& stereo, size_t period)
{
    std::pair<size_t, size_t> span;
    for (size_t frame = 1, last = 0; frame < stereo.size() / 2; ++frame) {
        if (stereo[2 * frame - 2] < 0 && stereo[2 * frame] >= 0) {
            if (last != 0 && frame - last < period)
                span = {span.first == 0 ? last : span.first, frame};
            last = frame;
        }
    }
    return span;
}

// When the presentation ends, the device still holds the last of its sound: it plays that to its end. The
// player keeps the sound on the system clock, and lets the stretcher shorten what a device that a busy
// machine holds back plays late, by up to a fifth: all of the last tone is heard, without a hole, within that
// bound. How long the device took to play it is the device's own pace, which SDL's disk driver loses on a
// busy machine, and says nothing of the player.
TEST_F(Host, LetsTheSoundPlayOutAtTheEnd)
{
    const std::string clip = m_folder.path("end.mp4");
    ffmpeg("-f lavfi -i color=c=gray:s=128x96:r=25:d=1 -f lavfi -i "
           "aevalsrc='0.5*sin(2*PI*if(lt(t\\,0.8)\\,1000\\,3000)*t)':s=44100:d=1 -ac 2 -c:v mpeg4 -c:a aac "
           "-skip_iods 0 "
           + clip);
    // The sound ends with 0.2 s of a higher tone.
    const double ending = secondsOfPeriodsBelow(toSamples(ffmpeg("-i " + clip + " -map 0:a -f s16le -")), 25);
    ASSERT_NEAR(ending, 0.2, 0.01);

    TimedPipe sound(m_folder.path("sound"));
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk"), delay("SDL_DISKAUDIODELAY", "46"),
        file("SDL_DISKAUDIOFILE", sound.path());
    ASSERT_EQ(play("--headless " + clip).exitStatus, 0);
    const std::vector<int16_t> heard = toSamples(sound.bytes());
    // The stretcher changes a block by a fifth at most; a period may be cut at either end of the tone.
    constexpr double kMostStretch = 0.2, kPeriod = 25.0 / 44100;
    const auto [first, last] = spanOfPeriodsBelow(heard, 25);
    const double tone = secondsOfPeriodsBelow(heard, 25), span = static_cast<double>(last - first) / 44100;
    EXPECT_LE(span - tone, kPeriod) << "a hole in the last tone: " << tone << " s of it over " << span
                                    << " s";
    EXPECT_GE(tone, ending * (1 - kMostStretch) - 2 * kPeriod) << "of the tone's " << ending << " s";
    EXPECT_LE(tone, ending * (1 + kMostStretch) + 2 * kPeriod) << "of the tone's " << ending << " s";
    // A buffer of silence after it shows that the device was still open when the last sound had played.
    const auto silent =
        std::find_if(heard.rbegin(), heard.rend(), [](int16_t sample) { return sample != 0; });
    EXPECT_GE(silent - heard.rbegin(), 2 * 2048);
}

/// Where a piece of sound lies in a reference of the same sound: the first frame of the reference, between
/// `from` and `to`, at which the `frames` of the first channel of 16-bit stereo `heard` from `at` on agree
/// with it best, by normalised cross-correlation.
size_t placeIn(std::span<const int16_t> reference, size_t from, size_t to, std::span<const int16_t> heard,
               size_t at, size_t frames)
{
    double best = -2;
    size_t place = from;
    for (size_t start = from; start + frames <= std::min(to, reference.size() / 2); ++start) {
        double product = 0, referenceEnergy = 0, heardEnergy = 0;
        for (size_t i = 0; i < frames; ++i) {
            const double r = reference[2 * (start + i)], h = heard[2 * (at + i)];
            product += r * h;
            referenceEnergy += r * r;
            heardEnergy += h * h;
        }
        if (const double score = product / std::sqrt(referenceEnergy * heardEnergy + 1); score > best)
            std::tie(best, place) = std::pair(score, start);
    }
    return place;
}

/// The C host that pauses and plays on, built in `folder`.
std::string buildPauseHost(const TempDir& folder)
{
    const std::string host = folder.path("pause_host");
    const CommandResult built = compileHostInC(
        "tests/host/pause_host.c",
        "-I" + sourcePath("include") + " $(pkg-config --cflags --libs sdl) -L" + buildPath("lib")
            + " -Wl,-rpath," + buildPath("lib") + " -llmsmp4core -llmsplatform",
        host);
    EXPECT_EQ(built.exitStatus, 0) << built.output;
    return built.exitStatus == 0 ? host : "";
}

/// Runs the pause host built by buildPauseHost on `source` in `mode`, with `arguments` after the mode, while
/// SDL's disk driver writes what the device is given to `sound`, about as fast as the mode's buffers play.
CommandResult runPauseHost(const std::string& host, const std::string& source, int mode,
                           const std::string& arguments, const std::string& sound)
{
    return runCommand(
        UT_format("{ SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=%d SDL_DISKAUDIOFILE=/dev/fd/3 %s %s %d "
                  "%s 3>&1 1>&2 | cat > %s; } 2>&1",
                  mode == 3 ? 46 : 11, host.c_str(), source.c_str(), mode, arguments.c_str(), sound.c_str()));
}

/// Plays `source` with the pause host in `mode`, pausing for half a second at 1.0 s, `lag` s behind the time
/// drawn, and expects the sound to go on from where it stopped: the place in `reference`, ffmpeg's decode of
/// the sound, of what was heard last before the pause and of what was heard first after it. The sound is
/// written to `sound`.
void expectToGoOnFromWhereTheSoundStopped(const std::string& host, const std::string& source, int mode,
                                          double lag, std::span<const int16_t> reference,
                                          const std::string& sound)
{
    constexpr size_t kRate = 44100, kWindow = kRate / 100;
    // A decoder that starts again after the pause lets its first block of sound swell: the place of the
    // sound that follows it is found, and counted back.
    constexpr size_t kSwell = kRate / 50;
    // A run of silence within the sound, and the shortest piece of noise that is found in the reference.
    constexpr size_t kQuietRun = kRate / 1000, kShortestPlaced = 64;
    // SDL's disk driver writes each buffer that the device asks for; the Sound Manager closes the device
    // and opens it again, which the pipe takes.
    const CommandResult result = runPauseHost(host, source, mode, UT_format("1.0 2.5 %g", lag), sound);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    ASSERT_THAT(result.output, HasSubstr(lag > 0 ? "paused at 0.7" : "paused at 1.0")) << result.output;
    // The time that the host drew first after the pause: the clock runs from the play on, and a host that a
    // busy machine holds back before that step gives the device nothing meanwhile.
    const size_t drew = result.output.find("drew ");
    ASSERT_NE(drew, std::string::npos) << result.output;
    const double drawnFirst = std::strtod(result.output.c_str() + drew + 5, nullptr);
    const std::vector<int16_t> heard = toSamples(readFile(sound));

    // The pause is the only silence of a tenth of a second within the sound.
    const auto frames = heard.size() / 2;
    const auto loud = [&](size_t frame) { return std::abs(heard[2 * frame]) >= 30; };
    size_t frame = 0;
    while (frame < frames && !loud(frame))
        ++frame;
    size_t stopped = 0, resumed = 0;
    for (size_t quiet = 0; frame < frames && resumed == 0; ++frame) {
        if (!loud(frame)) {
            ++quiet;
            continue;
        }
        if (quiet > kRate / 10)
            std::tie(stopped, resumed) = std::pair(frame - quiet, frame);
        quiet = 0;
    }
    ASSERT_GT(stopped, 2 * kWindow);
    ASSERT_LT(resumed + kSwell + kWindow, frames);
    // A device a little fast, as the disk driver is, hears noise, which the player cannot stretch, ahead
    // of its time, and the player lets it wait behind some 35 ms of silence now and then; one may come
    // just before the pause, which a window over it placed anywhere. What the device played after it is
    // placed by itself when it is long enough to be found, and else left out, by less than 1.5 ms.
    size_t afterGap = 0;
    for (size_t at = stopped - kWindow, quiet = 0; at < stopped; ++at) {
        quiet = loud(at) ? 0 : quiet + 1;
        if (quiet >= kQuietRun)
            afterGap = at + 1;
    }
    size_t length = kWindow, from = kRate / 2, to = 2 * kRate;
    if (afterGap != 0 && stopped - afterGap >= kShortestPlaced) {
        // So short a piece may be found by chance anywhere: it follows on from the sound before the silence,
        // which a whole window places.
        length = stopped - afterGap;
        size_t gap = afterGap;
        while (gap > kWindow && !loud(gap - 1))
            --gap;
        from = placeIn(reference, from, to, heard, gap - kWindow, kWindow) + kWindow;
        to = from + kRate / 10 + length;
    } else if (afterGap != 0) {
        for (stopped = afterGap; !loud(stopped - 1); --stopped) {
        }
    }
    const size_t before = placeIn(reference, from, to, heard, stopped - length, length) + length;
    const size_t after = placeIn(reference, kRate / 2, 2 * kRate, heard, resumed + kSwell, kWindow) - kSwell;
    const double apart = (static_cast<double>(after) - static_cast<double>(before)) / kRate;
    // Nothing twice, but for the 5 ms to which the places are found, and what the stretcher takes from or
    // adds to the swell, which is counted back as if whole. A device that a busy machine holds back may
    // skip what comes late after the resume, by the tolerance of 30 ms. A host held back after its play
    // call until its clock had run past where the sound stopped, by more than that tolerance, hears the
    // sound go on at its time, from the time it drew first: what lies before it is late for good, as for
    // a host held back while it plays.
    const double stoppedAt = static_cast<double>(before) / kRate;
    constexpr double kTolerance = 0.03;
    const double heldBack = drawnFirst - stoppedAt > kTolerance ? drawnFirst - stoppedAt : 0;
    EXPECT_TRUE(apart >= -0.012 && apart <= 0.035 + heldBack)
        << "the sound stopped at " << stoppedAt << " s and went on from "
        << static_cast<double>(after) / kRate << " s; the host drew " << drawnFirst
        << " s first after the pause";
}

/// The runs of silence in 16-bit stereo from its first sound to its last, in frames: where both channels stay
/// below a floor for 3 ms or more.
std::vector<size_t> holesIn(std::span<const int16_t> stereo)
{
    constexpr int kFloor = 64;
    constexpr size_t kShortestHole = 44100 * 3 / 1000;
    const auto quiet = [&](size_t frame) {
        return std::abs(stereo[2 * frame]) < kFloor && std::abs(stereo[2 * frame + 1]) < kFloor;
    };
    const size_t frames = stereo.size() / 2;
    size_t first = 0, end = frames;
    while (first < frames && quiet(first))
        ++first;
    while (end > first && quiet(end - 1))
        --end;
    std::vector<size_t> holes;
    for (size_t frame = first, run = 0; frame < end; ++frame) {
        run = quiet(frame) ? run + 1 : 0;
        if (run == kShortestHole)
            holes.push_back(0);
        if (run >= kShortestHole)
            holes.back() = run;
    }
    return holes;
}

// Pink noise has no period for the stretcher to drop or repeat, and on SDL's disk driver, which plays a few
// percent fast, the sound waited behind 11 to 39 ms of silence about every 0.8 s in every mode, a hole that a
// listener hears where ffmpeg's decode has none: the noise is spliced instead. Past the end, the DirectSound
// modes played their ring a lap more now and then, a second of silence and the sound's last 0.4 s again,
// when a look found the cursor past both the sound's end and the ring's.
TEST_F(Host, StretchesNoiseWithoutAHoleInEveryMode)
{
    const std::string clip = m_folder.path("noise.mp4");
    ffmpeg("-f lavfi -i color=c=gray:s=128x96:r=25:d=4 -f lavfi -i anoisesrc=c=pink:a=0.3:d=4:r=44100 -ac 2 "
           "-c:v mpeg4 -c:a aac -skip_iods 0 "
           + clip);
    ASSERT_TRUE(holesIn(toSamples(ffmpeg("-i " + clip + " -map 0:a -f s16le -"))).empty());
    // Each device about 5 % fast: 11 ms for 11.6 ms of sound, 44 ms for 46.4.
    for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(UT_format("mode %d", mode));
        TimedPipe sound(m_folder.path(UT_format("sound%d", mode)));
        const ScopedVariable driver("SDL_AUDIODRIVER", "disk"),
            wait("SDL_DISKAUDIODELAY", mode == 3 ? "44" : "11"), file("SDL_DISKAUDIOFILE", sound.path());
        const CommandResult result = play(UT_format("--headless --mode %d ", mode) + clip);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        const std::vector<int16_t> heard = toSamples(sound.bytes());
        ASSERT_GT(heard.size(), 2u * 44100 * 3);
        const std::vector<size_t> holes = holesIn(heard);
        EXPECT_TRUE(holes.empty()) << holes.size() << " holes of silence, of "
                                   << testing::PrintToString(holes) << " frames";
    }
}

// A host pauses in the middle of a sound and plays on half a second later, in every mode: what the device
// had been given when the pause came is heard once, and the sound goes on from where it stopped, or the
// device's queue is taken back and the sound goes on from where the device left it; nothing is heard twice,
// and nothing is lost. So for a host that pauses and plays on at a time 0.3 s behind the sound, the time of
// a frame it drew long before, where modes 3 and 4 went on from that time, and 0.3 s were heard twice; and
// for a device that had played all it was given before the pause came, where the DirectSound modes went on
// from the clock and up to 0.38 s were heard twice. The sound is pink noise, whose every piece of 10 ms is
// found in ffmpeg's decode at one place only.
TEST_F(Host, GoesOnAfterAPauseFromWhereTheSoundStoppedInEveryMode)
{
    const std::string clip = m_folder.path("noise.mp4");
    ffmpeg("-f lavfi -i color=c=gray:s=128x96:r=25:d=3 -f lavfi -i anoisesrc=c=pink:a=0.3:d=3:r=44100 -ac 2 "
           "-c:v mpeg4 -c:a aac -skip_iods 0 "
           + clip);
    const std::vector<int16_t> reference = toSamples(ffmpeg("-i " + clip + " -map 0:a -f s16le -"));
    const std::string host = buildPauseHost(m_folder);
    ASSERT_FALSE(host.empty());
    const struct {
        int mode;
        double lag;
    } runs[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0.3}, {1, 0.3}, {2, 0.3}, {3, 0.3}, {4, 0.3}};
    for (const auto& [mode, lag] : runs) {
        SCOPED_TRACE(UT_format("mode %d, the host %g s behind", mode, lag));
        expectToGoOnFromWhereTheSoundStopped(host, clip, mode, lag, reference,
                                             m_folder.path(UT_format("mode%d.sound", mode)));
    }
}

// A host that seeks while paused plays on from the target, in every mode, with pictures or without, and in an
// Inline: the sound after the pause is ffmpeg's from the target on, and the host sees the target as the time
// drawn while paused.
TEST_F(Host, GoesOnFromTheTargetOfASeekWhilePausedInEveryMode)
{
    constexpr size_t kRate = 44100, kWindow = kRate / 100, kSwell = kRate / 50;
    constexpr double kTarget = 3.0;
    const std::string noise = "-f lavfi -i anoisesrc=c=pink:a=0.3:d=5:r=44100 -ac 2 -c:a aac -skip_iods 0 ";
    const std::string withPictures = m_folder.path("noise.mp4"), alone = m_folder.path("alone.mp4");
    ffmpeg("-f lavfi -i color=c=gray:s=128x96:r=25:d=5 " + noise + "-c:v mpeg4 " + withPictures);
    ffmpeg(noise + alone);
    // An Inline's presentation has a session and a clock of its own, which the seek must place too.
    const std::string inlined = m_folder.write("inline.wrl", R"(Inline { url "noise.mp4" })");
    const std::string host = buildPauseHost(m_folder);
    ASSERT_FALSE(host.empty());
    for (const std::string& clip : {withPictures, alone, inlined}) {
        const std::vector<int16_t> reference =
            toSamples(ffmpeg("-i " + (clip == inlined ? withPictures : clip) + " -map 0:a -f s16le -"));
        for (const int mode : {0, 1, 2, 3, 4}) {
            if (clip == inlined && mode != 1 && mode != 3)
                continue; // The channels are the same as for the clip itself.
            SCOPED_TRACE(UT_format("%s in mode %d", clip.c_str(), mode));
            const std::string sound = m_folder.path(UT_format("mode%d.sound", mode));
            const CommandResult result =
                runPauseHost(host, clip, mode, UT_format("1.0 4.0 @%g", kTarget), sound);
            ASSERT_EQ(result.exitStatus, 0) << result.output;
            EXPECT_THAT(result.output, HasSubstr("sought 3.000, shown 3.000"));
            const std::vector<int16_t> heard = toSamples(readFile(sound));
            // The pause is the only silence of a tenth of a second after the first sound.
            const size_t frames = heard.size() / 2;
            const auto loud = [&](size_t frame) { return std::abs(heard[2 * frame]) >= 30; };
            size_t frame = 0, resumed = 0;
            while (frame < frames && !loud(frame))
                ++frame;
            for (size_t quiet = 0; frame < frames && resumed == 0; ++frame) {
                resumed = loud(frame) && quiet > kRate / 10 ? frame : 0;
                quiet = loud(frame) ? 0 : quiet + 1;
            }
            ASSERT_GT(resumed, 0u) << "no pause heard";
            ASSERT_LT(resumed + kSwell + kWindow, frames);
            const size_t after =
                placeIn(reference, 2 * kRate, 4 * kRate, heard, resumed + kSwell, kWindow) - kSwell;
            EXPECT_NEAR(static_cast<double>(after) / kRate, kTarget, 0.03);
        }
    }
}

/// The runs of a tone of 1 kHz after silence in the first channel of 16-bit stereo: where each begins, and
/// how long it lasts, in frames.
std::vector<std::pair<size_t, size_t>> tonesOf(std::span<const int16_t> stereo)
{
    constexpr size_t kGap = 441;
    std::vector<std::pair<size_t, size_t>> tones;
    for (size_t frame = 0, quiet = kGap; frame < stereo.size() / 2; ++frame) {
        if (std::abs(stereo[2 * frame]) < 3000) {
            ++quiet;
            continue;
        }
        if (quiet >= kGap)
            tones.emplace_back(frame, 0);
        tones.back().second = frame - tones.back().first;
        quiet = 0;
    }
    return tones;
}

std::vector<int16_t> Host::soundOfPlay(int mode, const std::string& arguments)
{
    TimedPipe sound(m_folder.path(UT_format("sound%d", mode)));
    const ScopedVariable driver("SDL_AUDIODRIVER", "disk"),
        wait("SDL_DISKAUDIODELAY", mode == 3 ? "46" : "11"), file("SDL_DISKAUDIOFILE", sound.path());
    const CommandResult result = play(UT_format("--headless --mode %d ", mode) + arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    return toSamples(sound.bytes());
}

/// An elementary stream file of AAC, as a movie description's track names it, from ADTS.
Bytes aacTrackFromADTS(const Bytes& adts)
{
    const int profile = (adts[2] >> 6) + 1, rateIndex = adts[2] >> 2 & 15,
              channels = (adts[2] & 1) << 2 | adts[3] >> 6;
    TrackFile track("mp4a", 44100, {0x40, 5 << 2 | 1, 1, 0, 0, 0, 0x10, 0, 0, 0, 8, 0, 0},
                    {static_cast<uint8_t>(profile << 3 | rateIndex >> 1),
                     static_cast<uint8_t>((rateIndex & 1) << 7 | channels << 3)});
    for (size_t at = 0, unit = 0; at + 7 <= adts.size(); ++unit) {
        const size_t length =
            static_cast<size_t>((adts[at + 3] & 3) << 11 | adts[at + 4] << 3 | adts[at + 5] >> 5);
        track.appendUnit(std::span(adts).subspan(at + 7, length - 7), static_cast<uint32_t>(unit * 1024),
                         true);
        at += length;
    }
    return track.bytes();
}

/// A movie of `milliseconds` whose scene, the text `scene`, plays the AAC track of `adts` as object 5.
std::string writeSoundScene(const TempDir& folder, const Bytes& adts, const std::string& scene,
                            int milliseconds)
{
    folder.write("sound.mmf", aacTrackFromADTS(adts));
    folder.write("scene.wrl", scene);
    return folder.write("movie.mtx", UT_format(R"(<mp4movie duration="%d" timescale="1000">
        <initialobjectdescriptor id="1"> <ESDescriptor id="1"/> <ESDescriptor id="2"/> </initialobjectdescriptor>
        <track id="1"> <media type="odsm"/> <ObjectDescriptor id="5"> <ESDescriptor id="3"/> </ObjectDescriptor> </track>
        <track id="2" dependsOn="1"> <media src="scene.wrl"/> </track>
        <track id="3"> <media src="sound.mmf"/> </track> </mp4movie>)",
                                               milliseconds));
}

// The sound of an AudioClip that plays a file of its own, on its own clock, pauses with the scene: it goes on
// from where it stopped, as the presentation's own sound does. Its media went on through the pause, and half
// a second of a pause lost 0.53 to 0.55 s of the sound.
TEST_F(Host, GoesOnAfterAPauseFromWhereTheSoundOfAnAudioClipStopped)
{
    const std::string noise = m_folder.path("noise.aac");
    ffmpeg("-f lavfi -i anoisesrc=c=pink:a=0.3:d=3:r=44100 -ac 2 -c:a aac -f adts " + noise);
    const std::vector<int16_t> reference = toSamples(ffmpeg("-i " + noise + " -f s16le -ac 2 -"));
    m_folder.write("noise.mmf", aacTrackFromADTS(readFile(noise)));
    m_folder.write("noise.mtx", R"(<mp4movie duration="3000" timescale="1000">
        <initialobjectdescriptor id="1"> <ESDescriptor id="3"/> </initialobjectdescriptor>
        <track id="3"> <media src="noise.mmf"/> </track> </mp4movie>)");
    const std::string scene =
        m_folder.write("scene.wrl", R"(Sound2D { source AudioClip { url "noise.mtx" } })");
    const std::string host = buildPauseHost(m_folder);
    ASSERT_FALSE(host.empty());
    for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(UT_format("mode %d", mode));
        expectToGoOnFromWhereTheSoundStopped(host, scene, mode, 0, reference,
                                             m_folder.path(UT_format("mode%d.sound", mode)));
    }
}

// A looping AudioClip is heard as its sound played back to back, in every mode: each loop begins one length
// of the clip, as ffmpeg decodes it, after the one before, and its tone lasts as long as ffmpeg's, as the
// device hears them. The next loop was read only once the media time had reached the end of the last, which
// the device had played by then, so each began late: heard from when the device could take it, its tone was
// cut or squeezed to bring the rest back to time (0.32 to 0.37 s of 0.4 in mode 3, down to 0.36 in modes 0,
// 1 and 2), and mode 3's loops began 30 to 63 ms off.
TEST_F(Host, HearsEachLoopOfASoundBackToBackInEveryMode)
{
    const std::string tone = m_folder.path("tone.aac");
    ffmpeg("-f lavfi -i aevalsrc='if(lt(t\\,0.4)\\,0.5*sin(2*PI*1000*t)\\,0)':s=44100:d=1 -ac 2 -c:a aac -f "
           "adts "
           + tone);
    const Bytes adts = readFile(tone);
    ASSERT_GT(adts.size(), 7u);
    const std::string movie =
        writeSoundScene(m_folder, adts, R"(Sound2D { source AudioClip { url "od:5" loop TRUE } })", 4200);
    const std::vector<int16_t> samples = toSamples(ffmpeg("-i " + tone + " -f s16le -ac 2 -"));
    const std::vector<std::pair<size_t, size_t>> decoded = tonesOf(samples);
    ASSERT_EQ(decoded.size(), 1u);
    constexpr double kRate = 44100;
    const double period = static_cast<double>(samples.size() / 2) / kRate;
    const double toneSeconds = static_cast<double>(decoded[0].second) / kRate;
    // The player keeps each block of sound within 10 ms of its time, so two moments of it lie 20 ms from
    // their places at most; a device that runs fast, as the disk driver does at 11 ms for a buffer of 11.6,
    // is followed once the sound is that far off, a few milliseconds later.
    constexpr double kOff = 0.025;
    for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(UT_format("mode %d", mode));
        const int delay = mode == 3 ? 46 : 11;
        const size_t bufferFrames = mode == 3 ? 2048 : 512;
        TimedPipe sound(m_folder.path(UT_format("sound%d", mode)));
        const ScopedVariable driver("SDL_AUDIODRIVER", "disk"),
            wait("SDL_DISKAUDIODELAY", std::to_string(delay)), file("SDL_DISKAUDIOFILE", sound.path());
        ASSERT_EQ(play(UT_format("--headless --mode %d --until 4.2 ", mode) + movie).exitStatus, 0);
        const std::vector<std::pair<size_t, size_t>> heard = tonesOf(toSamples(sound.bytes()));
        ASSERT_GE(heard.size(), 4u);
        // The device plays a buffer from when it takes it.
        const auto heardAt = [&](size_t frame) {
            const size_t buffer = frame / bufferFrames * bufferFrames;
            return sound.blockArrival(4 * buffer, 4 * bufferFrames, delay / 1000.0)
                   + static_cast<double>(frame - buffer) / kRate;
        };
        // The first loop begins with the sound, when the device first asks, up to one of its buffers late,
        // and its tone is brought back to time; the loops are judged from the second on.
        for (size_t loop = 1; loop < 4; ++loop) {
            const auto [begin, length] = heard[loop];
            const TimedPipe::Moment lasted = heardAt(begin + length).since(heardAt(begin));
            EXPECT_TRUE(lasted.canLieWithin(toneSeconds - kOff, toneSeconds + kOff))
                << "loop " << loop << ": the tone lasted " << lasted.earliest << " to " << lasted.latest
                << " s, ffmpeg's " << toneSeconds << " s";
            if (loop < 2)
                continue;
            const TimedPipe::Moment apart = heardAt(begin).since(heardAt(heard[loop - 1].first));
            EXPECT_TRUE(apart.canLieWithin(period - kOff, period + kOff))
                << "loop " << loop << " began " << apart.earliest << " to " << apart.latest
                << " s after the one before, ffmpeg's clip lasts " << period << " s";
        }
    }
}

// A stopTime ends the sound of an AudioClip where it falls in the sound, as ffmpeg's decode places it, in
// every mode: the media clock may run behind the scene's, and each device still holds sound when the scene
// comes to the stop. The channels cut it there, leaving 0 to 7 ms of the 27 ms of a beep that begins before
// the stop.
TEST_F(Host, EndsASoundAtItsStopTimeInEveryMode)
{
    const std::string beeps = m_folder.path("beeps.aac");
    ffmpeg(
        "-f lavfi -i aevalsrc='if(lt(mod(t\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0)':s=44100:d=3 -ac 2 -c:a "
        "aac -f adts "
        + beeps);
    const Bytes adts = readFile(beeps);
    ASSERT_GT(adts.size(), 7u);
    constexpr double kStop = 2.05;
    const std::string movie = writeSoundScene(
        m_folder, adts, UT_format("Sound2D { source AudioClip { url \"od:5\" stopTime %g } }", kStop), 3000);
    const std::vector<std::pair<size_t, size_t>> decoded =
        tonesOf(toSamples(ffmpeg("-i " + beeps + " -f s16le -ac 2 -")));
    ASSERT_EQ(decoded.size(), 3u);
    const double heardBeforeStop = kStop - static_cast<double>(decoded[2].first) / 44100;
    ASSERT_GT(heardBeforeStop, 0.02);
    for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(UT_format("mode %d", mode));
        const std::vector<std::pair<size_t, size_t>> heard = tonesOf(soundOfPlay(mode, "--until 3 " + movie));
        EXPECT_EQ(heard.size(), 3u) << "a tone missing, or one heard after the stop";
        if (heard.size() < 3)
            continue;
        // The stretcher may have changed the tone by a fifth, in whole periods of 1 ms.
        EXPECT_NEAR(static_cast<double>(heard[2].second) / 44100, heardBeforeStop,
                    heardBeforeStop / 5 + 0.001);
    }
}

// A sound that an empty edit starts a second late is heard to its end, in every mode: its track ends on the
// presentation's time line a second after the end of its samples, where the sound was taken to end, and the
// last beep was cut to 24 of its 100 ms.
TEST_F(Host, HearsASoundThatStartsLateToItsEndInEveryMode)
{
    const std::string clip = m_folder.path("late.mp4");
    ffmpeg("-f lavfi -i color=c=black:s=128x96:r=25:d=4 -itsoffset 1.0 -f lavfi -i "
           "aevalsrc='if(lt(mod(t\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0)':s=44100:d=3 -ac 2 -c:v mpeg4 "
           "-c:a aac -skip_iods 0 "
           + clip);
    const std::vector<std::pair<size_t, size_t>> decoded =
        tonesOf(toSamples(ffmpeg("-i " + clip + " -map 0:a -f s16le -ac 2 -")));
    ASSERT_EQ(decoded.size(), 3u);
    const double beep = static_cast<double>(decoded[2].second) / 44100;
    for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(UT_format("mode %d", mode));
        const std::vector<std::pair<size_t, size_t>> heard =
            tonesOf(soundOfPlay(mode, "--until 4.2 " + clip));
        ASSERT_EQ(heard.size(), 3u);
        // The stretcher may have changed the tone by a fifth, in whole periods of 1 ms.
        EXPECT_NEAR(static_cast<double>(heard[2].second) / 44100, beep, beep / 5 + 0.001)
            << "of ffmpeg's " << beep << " s";
    }
}

TEST_F(Host, EndsCleanlyOnAnInterrupt)
{
    Process process(m_player + "--headless --until 1000 --frames " + m_frames + " " + makeClip(1));
    ASSERT_TRUE(waitUntil([&] { return fileExists(m_frames); }));
    process.sendSignal(SIGINT);
    EXPECT_EQ(process.wait().exitStatus, 128 + SIGINT);
}

TEST_F(Host, EndsWithinASecondOfATerminationAlsoInsideAScript)
{
    std::string scripts;
    for (int i = 0; i < 100; ++i)
        scripts += R"(Script { url "javascript: function initialize() {
            Browser.loadURL(new MFString('#looping'), new MFString()); for (;;) {} }" })";
    const std::string scene = m_folder.write("scene.wrl", "Group { children [" + scripts + "] }");
    Process process(m_player + "--headless --until 1000 " + scene + " 2>&1");
    while (process.readLine().find("looping") == std::string::npos) {
    }
    const double before = process.cpuSeconds();
    process.sendSignal(SIGTERM);
    const CommandResult result = process.wait();
    EXPECT_LT(result.cpuSeconds - before, 1.0) << "seconds of processor time after the signal";
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_THAT(result.output, HasSubstr("scripts stopped: the process is asked to end"));
}

TEST_F(Host, EndsWithinASecondOfATerminationWhileReadingDrawingOrDecodingALargeScene)
{
    // Reading the text takes a fraction of a second, and drawing it several seconds a frame; so does the
    // first frame of a hundred thousand uses of a disc, and of an outline of 150,000 curves.
    const std::string text(20'000'000, 'x');
    std::string discs =
        "Group { children [ DEF D Shape { appearance Appearance { material Material2D { filled "
        "TRUE } } geometry Circle { radius 60 } } ";
    for (int i = 0; i < 100'000; ++i)
        discs += "USE D ";
    std::string curve = "Shape { appearance Appearance { material Material2D { filled FALSE lineProps "
                        "LineProperties { width 3 } } } geometry Curve2D { type [";
    std::string points;
    constexpr int kCurves = 150'000;
    for (int i = 0; i < kCurves; ++i) {
        curve += " 2";
        for (int third = 1; third <= 3; ++third) {
            const double angle = 2 * std::numbers::pi * (i + third / 3.0) / kCurves;
            const double radius = 100 + 5 * std::sin(i);
            points += UT_format(" %.2f %.2f", radius * std::cos(angle), radius * std::sin(angle));
        }
    }
    // Two of the largest pictures that a decoder takes: each is a second of decoding and converting on the
    // decoding thread, which the end of the process waits for.
    std::string pictures = "Group { children [";
    for (const std::string name : {"large1.jpg", "large2.jpg"}) {
        ffmpeg("-f lavfi -i testsrc2=s=8192x8192 -frames:v 1 -q:v 3 " + m_folder.path(name));
        pictures += " Shape { appearance Appearance { texture ImageTexture { url \"" + name
                    + "\" } } geometry Rectangle { size 100 100 } }";
    }
    const std::pair<std::string, std::string> scenes[] = {
        {m_folder.write("text.wrl",
                        "Group { children [ Shape { geometry Text { string \"" + text + "\" } } ] }"),
         ""},
        {m_folder.write("discs.wrl", discs + "] }"), ""},
        {m_folder.write("curve.wrl", curve + " ] point Coordinate2D { point [ 100 0" + points + " ] } } }"),
         ""},
        {m_folder.write("pictures.wrl", pictures + " ] }"), "--set scene.maxMemory=1024 "},
    };
    // What the player does after the signal is judged by the processor time it takes, which a busy machine
    // does not stretch as it stretches the wall clock. Under a sanitizer every step costs several times as
    // much, the tear-down of a hundred thousand objects after the signal among them.
    const double bound = *SANITIZERS ? 3.0 : 1.0;
    for (const auto& [scene, options] : scenes) {
        for (const auto delay : {std::chrono::milliseconds(100), std::chrono::milliseconds(1500)}) {
            Process process(m_player + "--headless --until 1000 " + options + scene + " 2>&1");
            std::this_thread::sleep_for(delay);
            const double before = process.cpuSeconds();
            process.sendSignal(SIGTERM);
            const CommandResult result = process.wait();
            EXPECT_LT(result.cpuSeconds - before, bound)
                << "seconds of processor time after the signal: " << scene << " " << delay.count();
            EXPECT_EQ(result.exitStatus, 128 + SIGTERM) << result.output;
        }
    }
}

// The memory bounds below are judged by the player's peak, which must not grow with what earlier tests in
// the same process left this one holding.
TEST(Commands, TellThePeakOfMemoryOfWhatTheyRunAloneHoweverMuchTheTestHolds)
{
    constexpr size_t kHeldMegabytes = 256;
    const std::vector<uint8_t> held(kHeldMegabytes << 20, 1);
    EXPECT_LT(runCommand("true").peakKilobytes, 32 << 10);
    constexpr long kTakenMegabytes = 96;
    const CommandResult taken = runCommand(
        UT_format("python3 -c 'taken = bytearray(%ld << 20); print(len(taken) >> 20)'", kTakenMegabytes));
    EXPECT_EQ(taken.output, UT_format("%ld\n", kTakenMegabytes));
    EXPECT_GT(taken.peakKilobytes, kTakenMegabytes << 10);
    EXPECT_LT(taken.peakKilobytes, (kTakenMegabytes + 32) << 10);
    EXPECT_EQ(held[held.size() / 2], 1);
}

TEST_F(Host, KeepsAHugeSceneWithinTheMemoryOfTheScenes)
{
    // A quarter of what a scene file may be, against a quarter of the bound.
    constexpr long kBoundMegabytes = 64;
#ifdef LUMISTO_SANITIZED
    constexpr long kMarginMegabytes = 256;
    constexpr const char* kSanitizer = "ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=0 ";
#else
    constexpr long kMarginMegabytes = 64; // The player's own.
    constexpr const char* kSanitizer = "";
#endif
    const ScopedVariable configuration(
        "MPEG4_CONFIG",
        m_folder.write("bound.cfg", "trace.off=*\ninfo.off=*\nwarning.off=*\nscene.maxMemory=64\n"));
    std::string texts;
    for (int i = 0; i < 2'500'000; ++i)
        texts += "\"xx\" ";
    std::string indices;
    for (int i = 0; i < 625'000; ++i)
        indices += "0 1 2 -1 ";
    const std::string hidden =
        "Switch { whichChoice -1 choice Shape { geometry Text { string [" + texts + "] } } }";
    m_folder.write("a.wrl", hidden);
    m_folder.write("b.wrl", hidden);
    const struct {
        const char* name;
        std::string scene;
    } cases[] = {
        // What the fields hold, though nothing draws them.
        {"texts", hidden},
        // What the presenter builds to draw a list that fits.
        {"faces", "Shape { geometry IndexedFaceSet2D { coord Coordinate2D { point [ 0 0 9 0 9 9 ] }"
                  " coordIndex ["
                      + indices + "] } }"},
        // Scenes that each would fit share the one bound.
        {"inlines", "Group { children [ Inline { url \"a.wrl\" } Inline { url \"b.wrl\" } ] }"},
    };
    for (const auto& [name, scene] : cases) {
        SCOPED_TRACE(name);
        const std::string path = m_folder.write(UT_format("%s.wrl", name), scene);
        const CommandResult result =
            runCommand(kSanitizer + m_player + "--headless --step 0.05 --until 0.5 " + path + " 2>&1");
        // Playing on without the nodes that did not fit would show a scene that is not the author's.
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_THAT(result.output,
                    HasSubstr(": its nodes take more than the 64 MB that scene.maxMemory allows; "
                              "give them more, as with --set scene.maxMemory=128\n"))
            << result.output.substr(0, 500);
        EXPECT_THAT(result.output, Not(HasSubstr("[error:Node]")));
        EXPECT_LT(result.peakKilobytes, (kBoundMegabytes + kMarginMegabytes) << 10);
    }
}

TEST_F(Host, NamesTheBoundThatWasSetWhenTheTextOfASceneAloneIsLarger)
{
    // The text of a scene counts whole while it is read, so the count stands past the bound when the line
    // comes: the line must name the bound, as the advice to give more than it would otherwise mislead.
    const std::string path =
        m_folder.write("long.wrl", "Shape { geometry Rectangle { } }\n#" + std::string(10 << 20, 'x') + "\n");
    const struct {
        const char* bound;
        const char* said;
    } cases[] = {
        {"8",
         "more than the 8 MB that scene.maxMemory allows; give them more, as with --set scene.maxMemory=16"},
        {"1.5", "more than the 1.5 MB that scene.maxMemory allows; give them more, as with --set "
                "scene.maxMemory=3"},
        {"0",
         "more than the 0 MB that scene.maxMemory allows; give them more, as with --set scene.maxMemory=1"},
    };
    for (const auto& [bound, said] : cases) {
        SCOPED_TRACE(bound);
        const CommandResult result =
            runCommand(m_player + "--headless --step 0.05 --until 0.5 --set scene.maxMemory=" + bound + " "
                       + path + " 2>&1");
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_THAT(result.output, HasSubstr(std::string(": its nodes take ") + said + "\n"))
            << result.output;
    }
}

TEST_F(Host, RefusesAPictureLargerThanTheMemoryOfTheScenesBeforeDecodingIt)
{
    // 8192 x 8192 takes 256 MB of texels, and libavcodec's planes and the conversion's on top while it is
    // decoded: the frame header tells the size first. Chroma of half and of full resolution alike.
    constexpr long kBoundMegabytes = 64;
#ifdef LUMISTO_SANITIZED
    constexpr long kMarginMegabytes = 256;
#else
    constexpr long kMarginMegabytes = 64; // The player's own.
#endif
    const std::string halfChroma = m_folder.path("half.jpg");
    ffmpeg("-f lavfi -i color=c=red:s=8192x8192 -frames:v 1 " + halfChroma);
    const std::string fullChroma = m_folder.path("full.jpg");
    ffmpeg("-f lavfi -i color=c=red:s=8192x8192 -frames:v 1 -pix_fmt yuvj444p " + fullChroma);
    for (const std::string& picture : {halfChroma, fullChroma}) {
        SCOPED_TRACE(picture);
        const std::string scene =
            m_folder.write("picture.wrl", "Shape { appearance Appearance { texture ImageTexture { url \""
                                              + picture + "\" } } geometry Rectangle { size 1 1 } }");
        const CommandResult result = runCommand(
            m_player
            + UT_format("--headless --step 0.05 --until 0.5 --set scene.maxMemory=%ld ", kBoundMegabytes)
            + scene + " 2>&1");
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_THAT(result.output,
                    HasSubstr(": its nodes take more than the 64 MB that scene.maxMemory allows"));
        EXPECT_LT(result.peakKilobytes, (kBoundMegabytes + kMarginMegabytes) << 10);
    }
}

class HostInMode : public Host, public testing::WithParamInterface<int> {};

// SDL's own drawing, and that of the platform layer on pixels lent by the host.
INSTANTIATE_TEST_SUITE_P(OnX11, HostInMode, testing::Values(3, 1), testing::PrintToStringParamName());

TEST_P(HostInMode, ShowsAWindowThatSpacePauses)
{
    makeClip(40, "-skip_iods 0 -an");
    const VirtualDisplay display(m_folder, 320, 240);
    const auto screenshot = [&] { return display.screenshot(); };
    const auto standsStill = [&] {
        const Picture before = screenshot();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return maxDifference(before, screenshot()) == 0;
    };

    Process player(m_player + UT_format("--mode %d ", GetParam()) + m_clip);
    const Picture first = reference(0.0);
    ASSERT_TRUE(waitUntil([&] { return psnr(screenshot(), first) > 12.0; }))
        << "the colour bars never showed";
    ASSERT_EQ(runCommand("xdotool search --name a.mp4 mousemove 100 100 key space").exitStatus, 0);
    ASSERT_TRUE(waitUntil(standsStill, std::chrono::seconds(15)));
    keepPicture("window", screenshot());

    runCommand("xdotool key space");
    EXPECT_TRUE(waitUntil([&] { return !standsStill(); }));
    // Escape ends, and so does Q, as in ffplay.
    runCommand(GetParam() == 3 ? "xdotool key q" : "xdotool key Escape");
    EXPECT_EQ(player.wait().exitStatus, 0);
}

// Each click on an Anchor opens the other scene in the window, as often as the user clicks. The link of an
// inlined scene is relative to that scene's file.
TEST_P(HostInMode, FollowsEachLinkClickedInTheWindow)
{
    const auto anchor = [](const char* link) {
        return UT_format("Anchor { url \"%s\" description \"The other\" children [\n"
                         "  Shape { geometry Rectangle { size 200 200 } } ] }\n",
                         link);
    };
    std::filesystem::create_directory(m_folder.path("parts"));
    m_folder.write("parts/anchor.wrl", anchor("../green.wrl"));
    m_folder.write("red.wrl", "Group { children [ Background2D { backColor 1 0 0 }\n"
                              "  Inline { url \"parts/anchor.wrl\" } ] }\n");
    m_folder.write("green.wrl", "Group { children [ Background2D { backColor 0 1 0 }\n"
                                    + anchor("red.wrl#back") + "] }\n");
    const VirtualDisplay display(m_folder, 400, 300);
    const auto corner = [&] { return display.screenshot().at(10, 10); };

    Process player(m_player + UT_format("--mode %d ", GetParam()) + m_folder.path("red.wrl") + " 2>&1");
    for (int click = 0; click < 6; ++click) {
        const bool isRed = click % 2 == 0;
        SCOPED_TRACE(click);
        ASSERT_TRUE(waitUntil([&] { return corner() == (isRed ? 0xFF0000u : 0x00FF00u); }));
        // The window is the new presentation's, with its name.
        ASSERT_EQ(runCommand(std::string("xdotool search --name ") + (isRed ? "red" : "green")
                             + ".wrl mousemove 176 144 click 1")
                      .exitStatus,
                  0);
    }
    ASSERT_TRUE(waitUntil([&] { return corner() == 0xFF0000u; }));
    runCommand("xdotool key Escape");
    const CommandResult result = player.wait();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.output, Not(HasSubstr("links to")));
}

// Before, keys pressed while a seek was buffering were thrown away: of two quick jumps ahead, one was made.
TEST_F(Host, KeysPressedWhileASeekBuffersAreKeptForAfterIt)
{
    const StreamClip clip({.width = 176, .height = 144, .seconds = 20, .encoder = "-q:v 2 -g 10"});
    const GStreamerServer server(clip, GStreamerServer::Description::kComplete);
    const VirtualDisplay display(m_folder, 320, 240);
    Process player(m_player + "--set network.bufferSize=1 --frames " + m_frames + " " + server.url()
                   + " 2>&1");
    ASSERT_TRUE(
        waitUntil([&] { return fileExists(m_frames) && readFile(m_frames).size() > 176u * 144 * 4; }));

    // Each jump buffers for a second, so the second key comes while the first jump buffers.
    ASSERT_EQ(runCommand("xdotool search --name test mousemove 50 50 key Right").exitStatus, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    runCommand("xdotool key Right");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    runCommand("xdotool key Escape");
    EXPECT_EQ(player.wait().exitStatus, 0);

    constexpr double kReferenceRate = 5.0;
    const std::vector<Picture> references = decodePictures("-i " + clip.path() + " -vf fps=5", 176, 144);
    const Picture last = splitPictures(readFile(m_frames), 176, 144).back();
    const auto closest = std::ranges::max_element(
        references, {}, [&](const Picture& reference) { return psnr(last, reference); });
    EXPECT_GT(static_cast<double>(closest - references.begin()) / kReferenceRate, 10.5)
        << "two jumps of 5 s from about 1 s";
}

TEST_F(Host, AnInstalledCopyServesAHostInCAndWritesNothingIntoItself)
{
    const std::string prefix = m_folder.path("prefix");
    ASSERT_EQ(runCommand("cmake --install " + buildPath("") + " --prefix " + prefix).exitStatus, 0);
    const std::string listing = "find " + prefix + " | sort";
    const std::string before = runCommand(listing).output;
    EXPECT_THAT(before, HasSubstr("share/man/man1/lumisto-play.1"));
    EXPECT_THAT(before, HasSubstr("share/doc/lumisto/text-scenes.md"));
    EXPECT_EQ(runCommand("nm -D --defined-only --just-symbols " + prefix + "/lib/liblmsmp4core.so").output,
              "CL_Client_Setup\n");
    EXPECT_THAT(runCommand("ldd " + prefix + "/lib/liblmsmp4core.so").output,
                testing::Not(HasSubstr("libav")));

    const CommandResult installed = runCommand(
        "cd / && env -i " + prefix + "/bin/lumisto-play --headless --step 0.4 --until 0.5 --frames "
        + m_frames + " " + makeClip(1) + " 2>&1");
    ASSERT_EQ(installed.output, "");
    EXPECT_GT(psnr(frames().at(1), reference(0.4)), 40.0);

    const ScopedVariable packages("PKG_CONFIG_PATH", prefix + "/lib/pkgconfig");
    const std::string program = m_folder.path("minimal_host");
    const CommandResult minimal =
        compileHostInC("examples/minimal_host.c", "$(pkg-config --cflags --libs lumisto sdl)", program);
    ASSERT_EQ(minimal.exitStatus, 0) << minimal.output;
    EXPECT_EQ(runCommand(program + " " + m_clip + " 2>&1").output, m_clip + ": no error\n");
    // Under the shipped configuration a refused file gives the host its status and no line of the library.
    const std::string empty = m_folder.write("empty.mp4", "");
    EXPECT_EQ(runCommand("env -i " + program + " " + empty + " 2>&1").output, empty + ": i/o error (MP4)\n");

    // A window that a host in C makes, and the statistics overlay that it reads.
    const std::string windowHost = m_folder.path("window_host");
    const CommandResult windowBuilt =
        compileHostInC("tests/host/window_host.c", "$(pkg-config --cflags --libs lumisto)", windowHost);
    ASSERT_EQ(windowBuilt.exitStatus, 0) << windowBuilt.output;
    const ScopedVariable overlay("MPEG4_CONFIG",
                                 m_folder.write("overlay.cfg", "trace.off=*\nwarning.off=*\n"
                                                               "info.off=*\nmedia.debugger=true\n"));
    const CommandResult drawn = runCommand(windowHost + " " + m_clip + " 0.5 " + m_frames + " 2>&1");
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.output;
    double shown = 0;
    int areas = 0;
    char line[64] = {};
    ASSERT_EQ(std::sscanf(drawn.output.c_str(), "%*s no error at %lf, %d areas, overlay: %63[^\n]", &shown,
                          &areas, line),
              3)
        << drawn.output;
    EXPECT_GT(areas, 5);
    EXPECT_STRNE(line, "none");
    const Picture window = frames().at(0);
    keepPicture("window-in-c", window);
    // The frame that is due at the time shown, give or take one of 25 a second.
    double best = 0;
    for (const double due : {shown - 0.04, shown, shown + 0.04})
        best = std::max(best, psnr(window, reference(std::max(due, 0.0))));
    EXPECT_GT(best, 35.0) << shown;

    // Audio services of a host in C, which hears the tone at its pitch.
    const std::string soundHost = m_folder.path("sound_host");
    const CommandResult soundBuilt =
        compileHostInC("tests/host/sound_host.c", "$(pkg-config --cflags --libs lumisto sdl)", soundHost);
    ASSERT_EQ(soundBuilt.exitStatus, 0) << soundBuilt.output;
    const CommandResult heard = runCommand(soundHost + " " + m_clip + " 0.9 " + m_frames + " 2>&1");
    ASSERT_EQ(heard.exitStatus, 0) << heard.output;
    EXPECT_THAT(heard.output, testing::StartsWith("stream: 2 channels, 16 bits, 44100 Hz\n")) << heard.output;
    const Tone tone = measureTone(readFile(m_frames));
    EXPECT_GT(tone.frames, 22050);
    EXPECT_NEAR(tone.level, 2044, 100);
    EXPECT_NEAR(tone.pitch, 1000, 30);
    EXPECT_EQ(runCommand(listing).output, before);
}

// An AudioClip that plays a file of its own is heard where it would be, had the scene played up to the time
// at which it is built: from 1.5 s of its sound after --start 1.5, from 2 s after a host's seek to 2 s while
// paused, 0.5 s into a loop of 1 s at 2.5 s, and not at all past the end of a sound that does not loop; and
// it plays on from there, a loop from its beginning. It began its sound anew at each, as if it had just come
// into the scene, and a loop after such a start began where that start had placed it.
TEST_F(Host, HearsAnAudioClipWhereThePlayWouldBeWhenTheSceneIsBuiltLater)
{
    constexpr size_t kRate = 44100, kWindow = kRate / 100, kSwell = kRate / 50, kLater = 7; // tenths
    const std::string noise = m_folder.path("noise.aac");
    ffmpeg("-f lavfi -i anoisesrc=c=pink:a=0.3:d=3:r=44100 -ac 2 -c:a aac -f adts " + noise);
    const std::vector<int16_t> reference = toSamples(ffmpeg("-i " + noise + " -f s16le -ac 2 -"));
    m_folder.write("noise.mmf", aacTrackFromADTS(readFile(noise)));
    for (const int length : {1000, 3000})
        m_folder.write(UT_format("noise%d.mtx", length),
                       UT_format(R"(<mp4movie duration="%d" timescale="1000">
                           <initialobjectdescriptor id="1"> <ESDescriptor id="3"/> </initialobjectdescriptor>
                           <track id="3" duration="%d"> <media src="noise.mmf"/> </track> </mp4movie>)",
                                 length, length));
    const std::string once =
        m_folder.write("once.wrl", R"(Sound2D { source AudioClip { url "noise3000.mtx" } })");
    const std::string looping =
        m_folder.write("loop.wrl", R"(Sound2D { source AudioClip { url "noise1000.mtx" loop TRUE } })");
    const std::string host = buildPauseHost(m_folder);
    ASSERT_FALSE(host.empty());
    const struct {
        const char* how;
        const std::string& scene;
        double expected; ///< where in the sound it is heard from; negative for not at all
    } runs[] = {{"--start 1.5", once, 1.5},
                {"@2", once, 2.0},
                {"--start 2.5", looping, 0.5},
                {"--start 3.5", once, -1}};
    for (const auto& [how, scene, expected] : runs) {
        for (const int mode : {1, 3}) {
            SCOPED_TRACE(UT_format("%s of %s in mode %d", how, scene.c_str(), mode));
            std::vector<int16_t> heard;
            if (how[0] == '@') {
                const std::string sound = m_folder.path("seek.sound");
                const CommandResult result =
                    runPauseHost(host, scene, mode, std::string("1.0 2.6 ") + how, sound);
                ASSERT_EQ(result.exitStatus, 0) << result.output;
                heard = toSamples(readFile(sound));
            } else {
                heard = soundOfPlay(mode, std::string(how) + " --until 4 " + scene);
            }
            // What follows the pause, else the first sound.
            const size_t frames = heard.size() / 2;
            const auto loud = [&](size_t frame) { return std::abs(heard[2 * frame]) >= 30; };
            size_t frame = 0;
            while (frame < frames && !loud(frame))
                ++frame;
            for (size_t quiet = 0, first = frame; how[0] == '@' && frame < frames; ++frame) {
                if (loud(frame) && quiet > kRate / 10)
                    break;
                quiet = loud(frame) ? 0 : quiet + 1;
                ASSERT_LT(frame - first, 2 * kRate) << "no pause heard";
            }
            if (expected < 0) {
                EXPECT_EQ(frame, frames) << "heard past its end";
                continue;
            }
            ASSERT_LT(frame + kSwell + kWindow, frames) << "nothing heard";
            const size_t at = placeIn(reference, 0, 3 * kRate, heard, frame + kSwell, kWindow) - kSwell;
            EXPECT_NEAR(static_cast<double>(at) / kRate, expected, 0.03);
            // And it plays on from there, into its next loop.
            const size_t later = frame + kLater * kRate / 10;
            if (how[0] == '@')
                continue;
            ASSERT_LT(later + kWindow, frames);
            const double length = scene == looping ? 1 : 3;
            EXPECT_NEAR(static_cast<double>(placeIn(reference, 0, 3 * kRate, heard, later, kWindow)) / kRate,
                        std::fmod(expected + kLater / 10.0, length), 0.1); // less what a device's start cut
        }
    }
}

} // namespace
