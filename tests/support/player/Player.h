#pragma once

#include "general/os/OS_Clock.h"
#include "lumisto/client.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"
#include "tests/support/Picture.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A host for tests: drives the entry points frame by frame, in SDL mode without a screen. One at a time.
///
///     Player player;
///     player.showScene("Shape { ... }");   // opened, playing, and drawn at time 0
///     player.click(160, 120);
///     player.step(0.5);
///     EXPECT_EQ(player.pixel(160, 120), 0xFF0000);
///
/// The calls without a result throw when an entry point fails.
class Player {
public:
    enum class Clock {
        kManual, ///< the library's wall clock moves only with step(), so that every run is the same
        kReal,   ///< for network sources, whose time-outs and buffers follow the real clock
    };

    struct Link {
        std::string url;
        std::optional<std::string> target;
        bool operator==(const Link&) const = default;
    };

    explicit Player(Clock clock = Clock::kManual);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Calls any entry: `player.call(&CL_HostBlock::seek, 2.5)`.
    template <typename Entry, typename... Arguments>
    auto call(Entry CL_HostBlock::*entry, Arguments... arguments)
    {
        return (m_block.*entry)(&m_block, arguments...);
    }

    /// Opens, sizes the window, initialises and plays from the time. No frame is drawn yet.
    void start(const std::string& urlOrPath, double time = 0.0);

    /// The same after the test has called one of the open entries itself.
    void startOpened(double time = 0.0);

    /// Plays a text scene, written into folder(), and draws its frame at time 0. A text without a BIFSConfig
    /// gets one for 320 x 240 pixels.
    void showScene(std::string_view text);

    void resize(uint32_t width, uint32_t height);
    void play(double time);
    void pause();

    /// Draws the frame at a media time.
    void step(double time);

    /// Draws the next frame, 0.04 s after the last.
    void step() { step(m_time + kFrameDuration); }

    /// Lets 0.04 s pass and draws a frame at the time that the presentation's own clock gives, which it
    /// answers.
    double stepOnItsClock();

    /// Draws frames 0.04 s apart, the last one at the time.
    void stepTo(double time);

    /// Each sends its input and draws the next frame, since a route passes one value a frame.
    void move(int x, int y) { mouse(kMouseMove, x, y); }
    void press(int x, int y) { mouse(kMousePress, x, y); }
    void drag(int x, int y) { mouse(kMouseDrag, x, y); }
    void release(int x, int y) { mouse(kMouseRelease, x, y); }
    void click(int x, int y);
    void type(char key);

    /// What the window shows, as 0xRRGGBB.
    [[nodiscard]] Picture frame() const;
    [[nodiscard]] uint32_t pixel(int x, int y) const;

    [[nodiscard]] const CL_HostBlock& block() const { return m_block; }
    [[nodiscard]] double time() const { return m_time; }
    [[nodiscard]] const TempDir& folder() const { return m_folder; }

    /// What the scene has told the host.
    std::vector<Link> links;
    std::string title;
    std::string description;

    static constexpr double kFrameDuration = 0.04;

private:
    void mouse(CL_MouseEvent type, int x, int y);

    TempDir m_folder;
    std::optional<OS_ManualClock> m_manualClock;
    std::optional<ScopedConfig> m_unthreaded;
    double m_time = 0.0;
    ML_HostClock m_hostClock;
    CL_HostBlock m_block;
};
