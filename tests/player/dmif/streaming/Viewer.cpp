/*
 * Judges what the player draws by comparing its window with the frames that ffmpeg decodes from
 * the same clip. A Viewer steps the player to a time, takes the picture and has ClipFrames find
 * its number. Tests set further properties and the clock before they start the player.
 */
#include "tests/player/dmif/streaming/Viewer.h"

#include <regex>

StreamClip makeSmallClip(int seconds)
{
    return StreamClip({.width = 176, .height = 144, .seconds = seconds, .encoder = "-q:v 2 -g 10"});
}

ClipFrames::ClipFrames(const StreamClip& clip)
    : m_frames(decodePictures("-i " + clip.path(), clip.options().width, clip.options().height))
{}

bool ClipFrames::matches(const Picture& picture, int number) const
{
    return psnr(picture, m_frames.at(static_cast<size_t>(number))) > 40.0;
}

int ClipFrames::identify(const Picture& picture, int likely) const
{
    // Starts at the likely frame and wraps round, so a wrong guess costs time but misses nothing:
    // of 100 frames with 98 likely, it tries 98, 99, 0, 1 and so on. A negative guess starts at 0.
    for (int i = 0; i < size(); ++i) {
        if (const int number = (std::max(likely, 0) + i) % size(); matches(picture, number))
            return number;
    }
    return -1;
}

std::vector<int> ClipFrames::identifyAll(const std::string& path) const
{
    std::vector<int> numbers;
    int previous = -1;
    for (const Picture& picture : splitPictures(readFile(path), m_frames[0].width, m_frames[0].height)) {
        // Only a change is noted, and the start counts as -1: pictures showing -1, 0, 0, 1 give 0,
        // 1. An unknown picture after a known one does add a -1.
        if (const int number = identify(picture, previous); number != previous)
            numbers.push_back(previous = number);
    }
    return numbers;
}

Viewer::Viewer(const StreamClip& clip, const char* protocol) : frames(clip)
{
    EXPECT_EQ(player.call(&CL_HostBlock::setProperty, "network.protocol", protocol), kOk);
    EXPECT_EQ(player.call(&CL_HostBlock::setProperty, "network.bufferSize", "1"), kOk);
}

testing::AssertionResult Viewer::shows(int first, int last)
{
    for (int number = first; number <= last; ++number) {
        const auto isThere = [&] {
            // The middle of the frame's time keeps rounding from choosing a neighbour. Each try
            // draws at this same time, so a frame that arrives late still counts.
            player.step((number + 0.5) * Player::kFrameDuration);
            return frames.matches(player.frame(), number);
        };
        if (!waitUntil(isThere, std::chrono::seconds(20))) {
            return testing::AssertionFailure()
                   << "frame " << frames.identify(player.frame()) << " shows in place of " << number << "\n"
                   << log.text();
        }
    }
    return testing::AssertionSuccess();
}

int Viewer::stepTo(int number)
{
    player.step((number + 0.5) * Player::kFrameDuration);
    return frames.identify(player.frame(), number - 10);
}

int Viewer::stepNow()
{
    EXPECT_EQ(player.call(&CL_HostBlock::idle, CL_OWN_CLOCK, &ownTime), kOk);
    // At 0.5 s, with 0.04 s to a frame, frame 12 is due and the search begins at 9, as a late
    // player shows an earlier one.
    return frames.identify(player.frame(), static_cast<int>(ownTime / Player::kFrameDuration) - 3);
}

std::optional<std::pair<double, int>> firstSkipOf(const LogCapture& log)
{
    static const std::regex skip(
        R"(Buffer skip at ([0-9.]+) \(decoder \S*video\S* ES \d+ skipped (\d+) frames\))");
    std::smatch found;
    // The matches point into this string, so it has to outlive them.
    const std::string text = log.text();
    if (!std::regex_search(text, found, skip))
        return std::nullopt;
    return std::pair(std::stod(found[1].str()), std::stoi(found[2].str()));
}
