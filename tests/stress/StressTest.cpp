// The whole player under a careless host and on damaged files. What counts is that nothing crashes, hangs
// or grows; the sanitizers are the judges. LUMISTO_STRESS=50 makes every run fifty times as long.

#include "general/os/OS_Clock.h"
#include "general/util/UT_Text.h"
#include "lumisto/client.h"
#include "platform/display/PL_QuickDraw.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/net/StreamClip.h"

#include <SDL.h>
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using Block = CL_HostBlock;

// rounds(12) is 12 without the variable and 600 when it is 50. A value that does not begin with a
// number makes std::stoi throw.
int rounds(int shortForm)
{
    const char* factor = std::getenv("LUMISTO_STRESS");
    return shortForm * (factor ? std::stoi(factor) : 1);
}

/// The same numbers in every run.
class Dice {
public:
    explicit Dice(unsigned seed) : m_engine(seed) {}

    // The result runs from 0 to limit - 1, so the limit must not be 0.
    uint32_t below(size_t limit) { return static_cast<uint32_t>(m_engine() % limit); }
    // Both ends are included. How the distribution maps the engine's numbers is up to the standard
    // library, so sequences compare only between builds that use the same one.
    int between(int least, int most) { return std::uniform_int_distribution(least, most)(m_engine); }
    bool oneIn(size_t count) { return below(count) == 0; }

    // Returns a reference into the range, which must therefore outlive the use and hold at least
    // one element.
    template <typename Range>
    const auto& pick(const Range& range)
    {
        return range[below(std::size(range))];
    }

private:
    std::mt19937 m_engine;
};

/// A host with a window that shrugs off whatever the player answers.
class Host {
public:
    // Version and mode are filled in before the setup, and the setup before the first call through
    // the block, whose entries are pointers.
    explicit Host(CL_Mode mode) : m_block{.version = CL_INTERFACE_VERSION, .mode = mode}
    {
        PL_setPort(&m_window);
        EXPECT_EQ(CL_Client_Setup(&m_block), kOk);
        EXPECT_EQ(m_block.create(&m_block), kOk);
        call(&Block::setProperty, "network.bufferSize", "0.1");
    }

    // The player is destroyed while its window and SDL still exist. The port is cleared because
    // m_window goes right after this body.
    ~Host()
    {
        call(&Block::destroy);
        PL_setPort(nullptr);
        SDL_Quit();
    }

    /// Whether the entry answered kOk.
    template <typename Entry, typename... Arguments>
    bool call(Entry Block::*entry, Arguments... arguments)
    {
        // An entry that returns void has no answer to compare, so it counts as a success.
        if constexpr (std::is_void_v<decltype((m_block.*entry)(&m_block, arguments...))>) {
            (m_block.*entry)(&m_block, arguments...);
            return true;
        } else {
            return (m_block.*entry)(&m_block, arguments...) == 0;
        }
    }

    // In SDL mode the host itself sets the screen, and does so before the player hears of the
    // size. The player is told even if SDL fails.
    void resize(int width, int height)
    {
        if (m_block.mode == kModeSDL && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            SDL_SetVideoMode(width, height, 32, 0);
        call(&Block::setWindowSize, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }

    // The size comes first, so an init in the middle of a visit also undoes earlier random
    // resizing.
    bool init()
    {
        resize(320, 240);
        return call(&Block::init, 0u, 0u, &m_window);
    }

    // Stops at the first step that fails and leaves the player in the state reached by then.
    bool start(const std::string& url)
    {
        return call(&Block::open, url.c_str()) && init() && call(&Block::play, 0.0);
    }

    // A failing idle does not end the loop, and a count of 0 or less draws nothing.
    void drawFrames(int count)
    {
        while (count-- > 0) {
            OS_sleep(1);
            call(&Block::idle, CL_OWN_CLOCK, nullptr);
        }
    }

private:
    PL_Window m_window{400, 300};
    CL_HostBlock m_block;
};

/// Calls the entry points in any order, but mostly so that something is playing.
class RandomUser {
public:
    // The mode doubles as the seed, so each mode has its own sequence, repeated in every run.
    RandomUser(CL_Mode mode, std::vector<std::string> urls)
        : m_host(mode), m_dice(mode), m_urls(std::move(urls))
    {}

    /// Returns whether the presentation started.
    bool visit()
    {
        m_host.call(&Block::setProperty, "network.protocol", m_dice.pick(kProtocols));
        const std::string& url = m_dice.pick(m_urls);
        const bool started = !m_dice.oneIn(6) && m_host.start(url);
        // One visit in six skips the start on purpose. Then, as after a failed start, the URL is
        // only opened, and the calls below meet a player that may have had neither init nor play.
        if (!started)
            m_host.call(&Block::open, url.c_str());

        // The dice are rolled one after the other, so a step draws frames in 1/2 of the cases,
        // sends input in 1/4, disrupts in 1/32 and controls in 7/32. With 20 steps on average,
        // many visits have no disruption.
        for (int count = m_dice.between(0, 40); count > 0; --count) {
            if (m_dice.oneIn(2))
                m_host.drawFrames(m_dice.between(1, 4));
            else if (m_dice.oneIn(2))
                sendInput();
            else if (m_dice.oneIn(8))
                disrupt();
            else
                control();
        }
        return started;
    }

private:
    static constexpr const char* kProtocols[] = {"udp", "tcp", "http"};

    // From -0.2 to 2.4 seconds: the clip lasts 2, so times before its start and after its end come
    // up too.
    double anyTime() { return m_dice.between(-200, 2400) / 1000.0; }

    // Positions reach 20 pixels beyond each edge of the 320 by 240 window that init() sets, and
    // the event type goes up to one past kMousePress.
    void sendInput()
    {
        if (m_dice.oneIn(5))
            m_host.call(&Block::sendKeyEvent, m_dice.below(2), m_dice.below(256), 0u, 0u);
        else
            m_host.call(&Block::sendMouseEvent, m_dice.below(kMousePress + 2), m_dice.between(-20, 340),
                        m_dice.between(-20, 260), m_dice.below(2), 0u, 0u);
    }

    void control()
    {
        // From 0 to 2 in steps of 0.25, so a picture scaled to nothing occurs as well.
        const float scale = static_cast<float>(m_dice.between(0, 8)) / 4;
        // Only the picked action runs and rolls the dice inside it; the scale above is rolled on
        // every call.
        const std::function<void()> actions[] = {
            [&] { m_host.call(&Block::play, anyTime()); },
            [&] { m_host.call(&Block::playFrom, anyTime(), m_dice.below(2)); },
            [&] { m_host.call(&Block::pause, anyTime()); },
            [&] { m_host.call(&Block::seek, anyTime()); },
            [&] { m_host.call(&Block::idle, anyTime(), nullptr); },
            [&] { m_host.call(&Block::flush); },
            [&] { m_host.call(&Block::setVolume, static_cast<int16_t>(m_dice.between(-10, 300))); },
            [&] { m_host.call(&Block::setTranslationAndScale, m_dice.between(-50, 50), 10, scale, scale); },
            [&] { m_host.resize(m_dice.between(1, 500), m_dice.between(1, 400)); },
        };
        m_dice.pick(actions)();
    }

    void disrupt()
    {
        const std::function<void()> actions[] = {
            [&] { m_host.init(); },
            [&] { m_host.call(&Block::dropMedia); },
            [&] { m_host.call(&Block::close); },
            [&] { m_host.call(&Block::create); },
        };
        m_dice.pick(actions)();
        // Set whichever action ran, because a create may have been among them; the constructor of
        // Host also sets it after its create.
        m_host.call(&Block::setProperty, "network.bufferSize", "0.1");
    }

    Host m_host;
    Dice m_dice;
    std::vector<std::string> m_urls;
};

// Each test gets a fixture of its own, and with it a fresh clip and folder.
class Stress : public testing::Test {
protected:
    /// A clip, a scene that holds it twice beside an image, and the examples.
    std::vector<std::string> localURLs()
    {
        // The streams are copied without encoding them again. The muxer leaves out the iods atom
        // by default, and 0 has it written.
        ffmpeg("-i " + m_clip.path() + " -c copy -skip_iods 0 " + m_folder.path("a.mp4"));
        ffmpeg("-i " + m_clip.path() + " -frames:v 1 " + m_folder.path("a.jpg"));
        std::vector urls = {m_folder.path("a.mp4"), m_folder.write("a.wrl", R"(
            BIFSConfig { pixelMetric TRUE  hasSize TRUE  pixelWidth 320  pixelHeight 240 }
            OrderedGroup { children [
                Shape {
                    appearance Appearance { texture ImageTexture { url "a.jpg" } }
                    geometry Circle { radius 110 }
                }
                Transform2D { translation -60 0  children Inline { url "a.mp4" } }
                DEF DRAG PlaneSensor2D { }
                DEF MOVED Transform2D { rotationAngle 0.3  children Inline { url "a.mp4" } }
            ] }
            ROUTE DRAG.translation_changed TO MOVED.translation)")};
        for (const auto& example : std::filesystem::directory_iterator(sourcePath("examples"))) {
            if (example.path().extension() == ".wrl")
                urls.push_back(example.path());
        }
        // A directory is listed in no fixed order, so sorting keeps the picks of the dice
        // repeatable. The first two stay in place, since tests take the clip from urls[0].
        std::sort(urls.begin() + 2, urls.end());
        return urls;
    }

    // One player goes through all the visits. More than half must start, at least 7 of 12, or the
    // random calls would mostly hit an idle player.
    static void visit(CL_Mode mode, std::vector<std::string> urls, int count)
    {
        RandomUser user(mode, std::move(urls));
        int started = 0;
        for (int i = 0; i < count; ++i)
            started += user.visit();
        EXPECT_GT(started, count / 2) << "mode " << mode;
    }

    const StreamClip m_clip{{.width = 160, .height = 120, .seconds = 2}};
    const TempDir m_folder;
};

TEST_F(Stress, RandomCallsOnFilesAndScenes)
{
    std::vector<std::string> urls = localURLs();
    // Two more entries for the clip make it three times as likely to be picked as any other URL.
    urls.insert(urls.end(), 2, std::string(urls[0]));
    for (const CL_Mode mode : {kModeSDL, kModeDirectDraw, kModeQuickDraw})
        visit(mode, urls, rounds(12));
}

TEST_F(Stress, RandomCallsOnRTSP)
{
    const GStreamerServer server(m_clip);
    visit(kModeSDL, {server.url()}, rounds(6));
}

TEST_F(Stress, OpeningAndClosingLeavesNothingBehind)
{
    // Listing /proc/self/fd opens a descriptor itself, but it does so in both counts, so the
    // comparison holds.
    const auto count = [](const char* folder) {
        return std::distance(std::filesystem::directory_iterator(folder), {});
    };
    // Server, files and host are made before the first counts, so what they hold is not taken for
    // a leak.
    const GStreamerServer server(m_clip);
    const std::vector<std::string> urls = localURLs();
    Host host(kModeSDL);
    const auto cycle = [&](int times) {
        for (int i = 0; i < times; ++i) {
            // Every tenth presentation, i = 9, 19 and so on, comes from the server, the others
            // from the local files in turn.
            const std::string& url = i % 10 == 9 ? server.url() : urls[static_cast<size_t>(i) % urls.size()];
            ASSERT_TRUE(host.start(url)) << url;
            host.drawFrames(5);
            host.call(&Block::close);
        }
    };

    cycle(20); // fills the caches of the player and its libraries
    const auto threads = count("/proc/self/task");
    const auto descriptors = count("/proc/self/fd");
    const size_t heap = heapInUse();
    cycle(rounds(20));
    // Threads may take a moment to end after the close, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return count("/proc/self/task") <= threads; }));
    EXPECT_LE(count("/proc/self/fd"), descriptors);
    // The allowance does not grow with the rounds: 20 cycles may leave about 3 KB each, 1000 only
    // 65 bytes.
    EXPECT_LT(heapInUse(), heap + 64 * 1024);
}

TEST_F(Stress, DamagedFilesArePlayedOrRefused)
{
    const Bytes whole = readFile(localURLs()[0]);
    // Searched from the end, because media data may hold the same letters by chance. ffmpeg writes
    // this index behind the media data by default.
    const size_t header =
        std::string_view(reinterpret_cast<const char*>(whole.data()), whole.size()).rfind("moov");
    // A process of its own turns a crash into an exit status, and timeout answers 124 for a hang.
    const std::string command = "timeout 60 " + buildPath("bin/lumisto-play")
                                + " --headless --step 0.1 --until 2 " + m_folder.path("damaged.mp4")
                                + " 2>&1";
    Dice dice(1);
    for (int copy = 0; copy < rounds(10); ++copy) {
        Bytes bytes = whole;
        // Three copies in four are damaged only in the index, since changes spread over the whole
        // file would mostly land in media data.
        const size_t first = dice.oneIn(4) ? 0 : header;
        for (int changes = dice.between(1, 12); changes > 0; --changes)
            bytes[first + dice.below(bytes.size() - first)] =
                dice.oneIn(3) ? 0xFF : static_cast<uint8_t>(dice.below(256));
        // Cuts off at least one byte; with first at 0 the file may even end up empty.
        if (dice.oneIn(8))
            bytes.resize(first + dice.below(bytes.size() - first));
        m_folder.write("damaged.mp4", bytes);

        const CommandResult result = runCommand(command);
        EXPECT_THAT(result.exitStatus, testing::AnyOf(0, 1)) << "copy " << copy << "\n" << result.output;
        // AddressSanitizer exits with 1 by default, which the status check would take for a
        // refusal.
        EXPECT_THAT(result.output, testing::Not(testing::HasSubstr("Sanitizer"))) << "copy " << copy;
    }
}

} // namespace
