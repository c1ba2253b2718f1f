#pragma once

#include "host/Options.h"
#include "host/Terminal.h"
#include "host/Window.h"
#include "lumisto/client.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_KeyboardEvent;

/// Plays a presentation through the entry points of a host block, and in its place each presentation that it
/// links to and that the player can open. `options.source` follows the links, so that a failure names the
/// presentation that failed. Failures are thrown as Failure.
class Playback {
public:
    explicit Playback(Options& options);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    /// Returns at the end of the presentation, or when the user ends it.
    void run();

    /// The signal that ended the last run, or 0.
    [[nodiscard]] static int getInterruption();

private:
    using Clock = std::chrono::steady_clock;

    /// A host block that ends the client it holds.
    struct PlayerBlock : CL_HostBlock {
        PlayerBlock() : CL_HostBlock{} {}
        ~PlayerBlock();
        PlayerBlock(const PlayerBlock&) = delete;
        PlayerBlock& operator=(const PlayerBlock&) = delete;
    };
    using Player = std::unique_ptr<PlayerBlock>;

    /// A presentation that the scene links to, opened once the call in which it asked has returned.
    struct Link {
        std::string text; ///< as the scene gave it
        std::string source;
    };

    [[nodiscard]] Player makePlayer();
    void open();
    [[nodiscard]] OS_Status openPresentation(CL_HostBlock& player, const std::string& source);
    void show();
    void takeLink(const char* url, const char* target);
    void followLink();
    void startAt(double time);
    void waitUntilReady();
    void checkPlaying(OS_Status status);
    void drawInRealTime();
    void drawNextStep();
    void finishFrame();
    void sayUndecodableStreams(bool flush);
    void showPosition();

    void handleEvents();
    void handleEvent(const SDL_Event& event);
    void handleKey(const SDL_KeyboardEvent& event);
    void sendMouse(CL_MouseEvent type, int x, int y, uint32_t button);
    void togglePause();
    void seekBy(double seconds);
    void changeVolume(int change);

    Options& m_options;
    Window m_window;
    Terminal m_terminal;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_frames{nullptr, std::fclose};
    Player m_player;
    std::optional<Link> m_link;
    ML_HostClock m_stepClock{};

    double m_duration = 0.0;
    double m_end = 0.0;
    double m_time = 0.0;
    double m_origin = 0.0;    ///< where playing last started
    uint64_t m_stepCount = 0; ///< frames since then
    Clock::time_point m_lastIdle;

    int m_volume = CL_FULL_VOLUME;
    bool m_volumeIsDue = false;
    bool m_paused = false;
    bool m_ended = false;
    bool m_isFirstFrame = true;
    std::map<int, uint32_t> m_heldKeys;  ///< the character that each key gave when it went down
    std::vector<SDL_Event> m_heldEvents; ///< input that came while waiting for the player, in its order
};
