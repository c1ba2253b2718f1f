// Opens a file and reads every access unit, against ffmpeg copying the same file to nowhere.

#include "bench/support/Ratio.h"
#include "general/mp4/MP4Movies.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr int kClipSeconds = 12;
constexpr int kShortSeconds = 6 * 60;
constexpr int kLongSeconds = 60 * 60;
constexpr double kMegabyte = 1 << 20;

void require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

/// Gives the bytes that the open movie holds on the heap at the end.
size_t readEverything(const std::string& path)
{
    const size_t heapBefore = heapInUse();
    MP4MoviePtr movie;
    require(MP4OpenMovieFile(movie, path) == MP4Status::kOk, "cannot open " + path);
    MP4Handle data;
    for (uint32_t index = 1; index <= MP4GetMovieTrackCount(*movie); ++index) {
        MP4Track* track = nullptr;
        MP4TrackReaderPtr reader;
        MP4AccessUnit unit;
        MP4Status status = MP4GetMovieIndTrack(*movie, index, track);
        if (status == MP4Status::kOk)
            status = MP4TrackReader_create(*track, reader);
        while (status == MP4Status::kOk)
            status = MP4TrackReader_getNextAccessUnit(*reader, &data, unit);
        require(status == MP4Status::kEndOfFile, "cannot read " + path);
    }
    return heapInUse() - heapBefore;
}

/// Reads copies of the file in turn, as many bytes in all as the long file has. A single short file would
/// stay in the processor's cache from round to round, which the long one cannot.
double measureShort(const std::string& path)
{
    std::array<std::string, kLongSeconds / kShortSeconds> copies;
    for (size_t i = 0; i < copies.size(); ++i) {
        copies[i] = path + "." + std::to_string(i);
        std::filesystem::copy_file(path, copies[i]);
    }
    return measure([&] { std::ranges::for_each(copies, readEverything); }) / copies.size();
}

/// Set, this program only reads the file that it names: so it is measured as a whole process, as ffmpeg is.
constexpr const char* kReadOnly = "LUMISTO_BENCH_READ";

void compare(const std::string& what, const std::string& shortFile, const std::string& longFile)
{
    const double hour = measure([&] { readEverything(longFile); });
    const double sixMinutes = measureShort(shortFile);
    reportRatio(
        what + ", one hour, a whole process against ffmpeg's",
        measureCommandPair(std::string(kReadOnly) + "=" + longFile + " " + buildPath("bench/mp4_bench"),
                           "ffmpeg -nostdin -v error -i " + longFile + " -c copy -f null -"),
        1);
    reportRatio(what + ", one hour against six minutes", hour, sixMinutes, 12);
    reportFigure(what + ", one hour, megabytes of heap",
                 static_cast<double>(readEverything(longFile)) / kMegabyte, 8);
}

} // namespace

void runBenchmarks()
{
    if (const char* path = std::getenv(kReadOnly)) {
        readEverything(path);
        return;
    }
    const TempDir folder;
    const std::string clip = folder.path("clip.mp4");
    ffmpeg("-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine -c:v mpeg4 -bf 2 -c:a aac -t "
           + std::to_string(kClipSeconds) + " " + clip);

    const auto interleaved = [&](int seconds) {
        std::string path = folder.path(std::to_string(seconds) + ".mp4");
        ffmpeg("-stream_loop " + std::to_string(seconds / kClipSeconds - 1) + " -i " + clip + " -c copy "
               + path);
        return path;
    };
    // GStreamer's multiplexer puts a lone stream into a single chunk.
    const auto oneChunk = [](const std::string& source) {
        std::string path = source + ".audio.mp4";
        const std::string command =
            "gst-launch-1.0 -q filesrc location=" + source
            + " ! qtdemux name=d d.audio_0 ! queue ! mp4mux ! filesink location=" + path;
        require(runCommand(command).exitStatus == 0, command);
        return path;
    };
    const std::string shortFile = interleaved(kShortSeconds);
    const std::string longFile = interleaved(kLongSeconds);
    compare("audio and video", shortFile, longFile);
    compare("audio in one chunk", oneChunk(shortFile), oneChunk(longFile));
}
