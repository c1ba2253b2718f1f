// A pointer driven into lumisto-play's window, as a user drags an object.

#include "general/util/UT_Text.h"
#include "tests/support/Files.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Spot {
    int x = 0;
    int y = 0;
};

/// The middle of the red pixels, if there are any.
std::optional<Spot> redCentre(const Picture& picture)
{
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel = picture.at(x, y);
            if ((pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) < 60 && (pixel & 0xFF) < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    return Spot{(left + right + 1) / 2, (top + bottom + 1) / 2};
}

// Before, the object went where the drag's frame pixels led in its own coordinates: under this scale and
// turn, three times as far as the pointer at an angle to it.
TEST(HostDrag, TheDraggedObjectEndsUnderThePointer)
{
    const TempDir folder;
    const std::string scene = folder.write(
        "drag.wrl",
        UT_format("BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth %d pixelHeight %d }\n"
                  "Transform2D { translation -60 30 rotationAngle 0.6 scale 2 1.5 children [\n"
                  "  DEF PS PlaneSensor2D { minPosition 1 1 maxPosition -1 -1 }\n"
                  "  DEF M Transform2D { children Shape {\n"
                  "    appearance Appearance { material Material2D { emissiveColor 1 0 0 filled TRUE } }\n"
                  "    geometry Rectangle { size 16 16 } } } ] }\n"
                  "ROUTE PS.translation_changed TO M.translation\n",
                  kWidth, kHeight));
    const VirtualDisplay display(folder, kWidth, kHeight);
    const auto screenshot = [&] { return display.screenshot(); };
    Process player("exec " + buildPath("bin/lumisto-play") + " --mode 3 " + scene);

    std::optional<Spot> start;
    ASSERT_TRUE(waitUntil([&] { return (start = redCentre(screenshot())).has_value(); })) << "nothing showed";
    const Spot end{start->x + 90, start->y + 50};
    const std::string moves =
        UT_format("xdotool search --name drag.wrl mousemove %d %d sleep 0.3 mousedown 1 "
                  "sleep 0.3 mousemove %d %d sleep 0.3 mouseup 1",
                  start->x, start->y, end.x, end.y);
    ASSERT_EQ(runCommand(moves).exitStatus, 0);

    std::optional<Spot> moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            const Picture picture = screenshot();
            keepPicture("host drag", picture);
            moved = redCentre(picture);
            return moved && std::abs(moved->x - end.x) <= 2 && std::abs(moved->y - end.y) <= 2;
        },
        std::chrono::seconds(10)))
        << "from " << start->x << ", " << start->y << " to " << end.x << ", " << end.y
        << " the object went to "
        << (moved ? UT_format("%d, %d", moved->x, moved->y) : std::string("nowhere"));

    runCommand("xdotool key Escape");
    EXPECT_EQ(player.wait().exitStatus, 0);
}

} // namespace
