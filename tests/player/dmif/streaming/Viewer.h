#pragma once

#include "tests/support/net/StreamClip.h"
#include "tests/support/player/Player.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>

/// A clip that is cheap to compare, with a key frame every 0.4 s and several packets to a frame.
[[nodiscard]] StreamClip makeSmallClip(int seconds);

/// What ffmpeg decodes from a clip.
class ClipFrames {
public:
    explicit ClipFrames(const StreamClip& clip);

    [[nodiscard]] int size() const { return static_cast<int>(m_frames.size()); }
    [[nodiscard]] bool matches(const Picture& picture, int number) const;
    /// The number of the frame that the picture shows, or -1. The search begins at `likely`.
    [[nodiscard]] int identify(const Picture& picture, int likely = 0) const;
    /// The numbers of the frames in a file that lumisto-play wrote, without repetitions.
    [[nodiscard]] std::vector<int> identifyAll(const std::string& path) const;

private:
    std::vector<Picture> m_frames;
};

/// The media time at which the first drawing went past pictures whose time had gone by, as the player's line
/// about it says, and how many it passed; none when it showed the first that it decoded.
[[nodiscard]] std::optional<std::pair<double, int>> firstSkipOf(const LogCapture& log);

/// A player with a second of buffer, whose window is compared with the frames of a clip.
struct Viewer {
    explicit Viewer(const StreamClip& clip, const char* protocol = "udp");

    /// Steps through the frames, each of which must come to show in the end.
    [[nodiscard]] testing::AssertionResult shows(int first, int last);

    /// Draws at the time of a frame, and gives the number of the one that shows, or -1.
    int stepTo(int number);

    /// The same at the player's own time, for one that was opened after useOwnClock().
    int stepNow();
    void useOwnClock() { player.call(&CL_HostBlock::setClock, nullptr); }

    LogCapture log;
    ClipFrames frames;
    Player player{Player::Clock::kReal};
    double ownTime = 0.0;
};
