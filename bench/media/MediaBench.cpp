// Every picture of a clip as texels, through a media object and through ffmpeg.

#include "bench/support/Ratio.h"
#include "general/os/OS_Clock.h"
#include "tests/support/Process.h"
#include "tests/support/media/PlayingFile.h"

#include <stdexcept>

namespace {

constexpr int kPicturesPerSecond = 25;
// Twenty seconds at 25 pictures a second, which must match the rate and duration of the clip made
// below.
constexpr int kPictures = 500;

void fetchEveryPicture(const std::string& path)
{
    OS_ManualClock clock;
    const PlayingFile file(path, PlayingFile::kVideo);
    for (int k = 0; k < kPictures; ++k) {
        clock.advance(1);
        // Steps to the moment at which picture k is due: k = 37 gives 1.48 s. A picture that fails
        // to decode throws, so a skipped one cannot pass for speed.
        file.root->step(static_cast<double>(k) / kPicturesPerSecond);
        UT_DecodedUnit picture;
        if (file.track->decode(ML_MediaObject::kOwnClock, picture) != kOk)
            throw std::runtime_error("a picture is missing");
    }
}

} // namespace

void runBenchmarks()
{
    const TempDir folder;
    const std::string path = folder.path("clip.mp4");
    ffmpeg("-f lavfi -i testsrc2=s=1280x720:r=25:d=20 -c:v mpeg4 -q:v 4 -g 25 -skip_iods 0 -use_editlist 0 "
           + path);

    const std::string peer =
        "ffmpeg -nostdin -v error -threads 1 -filter_threads 1 -i " + path + " -an -pix_fmt bgr0 -f null -";
    constexpr int kPairs = 5;
    // The file is opened anew inside each timed round, as ffmpeg has to open it in each of its
    // runs.
    reportRatio("720p MPEG-4 video to texels, against ffmpeg",
                measureInTurn(
                    kPairs, [&] { return measureRound([&] { fetchEveryPicture(path); }); },
                    [&] { return measureCommandRun(peer); }),
                1.1);
}
