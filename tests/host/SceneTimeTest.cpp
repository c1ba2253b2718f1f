// A text scene whose TimeSensor drives a Script that unbinds a background, played by lumisto-play in steps.

#include "tests/support/Environment.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

TEST(SceneTime, ASensorThatStopsLeavesItsShapeAndAnUnboundBackgroundStaysUnbound)
{
    const ScopedVariable shippedConfiguration("MPEG4_CONFIG", std::nullopt); // so that it logs to its output
    const TempDir folder;
    const std::string scene = folder.write("timed.wrl", R"(
BIFSConfig { pixelMetric TRUE  hasSize TRUE  pixelWidth 320  pixelHeight 240 }
Group { children [
    DEF RED Background2D { backColor 1 0 0 }
    DEF GREEN Background2D { backColor 0 1 0 }
    DEF T TimeSensor { startTime 0.5  stopTime 1.25  loop TRUE }
    DEF P PositionInterpolator2D { key [ 0 1 ]  keyValue [ -100 0, 100 0 ] }
    DEF M Transform2D { children Shape {
        appearance Appearance { material Material2D { emissiveColor 1 1 1  filled TRUE } }
        geometry Rectangle { size 20 20 } } }
    DEF S Script {
        eventIn SFTime cycle  eventIn SFFloat fraction  eventIn SFBool active
        eventIn SFBool redBound  eventIn SFBool greenBound
        field SFNode green USE GREEN
        url "javascript:
            function cycle(v) { print('cycleTime ' + v); green.set_bind = false; }
            function fraction(v) { print('fraction ' + v); }
            function active(v) { print('isActive ' + v); }
            function redBound(v) { print('RED ' + v); }
            function greenBound(v) { print('GREEN ' + v); }"
    }
] }
ROUTE T.cycleTime TO S.cycle
ROUTE T.fraction_changed TO S.fraction
ROUTE T.isActive TO S.active
ROUTE T.fraction_changed TO P.set_fraction
ROUTE P.value_changed TO M.translation
ROUTE RED.isBound TO S.redBound
ROUTE GREEN.isBound TO S.greenBound
)");
    // The player writes all the frames to this one path, one after another, so they are cut apart
    // by size below, and that size must match BIFSConfig.
    const std::string frames = folder.path("frames");
    const CommandResult result = runCommand("exec " + buildPath("bin/lumisto-play")
                                            + " --headless --verbose --step 0.25 --until 2 --frames " + frames
                                            + " " + scene + " 2>&1");
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    // The match is exact in content and order, so a RED or GREEN line from the isBound routes
    // would fail it.
    EXPECT_THAT(printedLines(result.output),
                ElementsAre("cycleTime 0.5", "fraction 0", "isActive true", "fraction 0.25", "fraction 0.5",
                            "fraction 0.75", "isActive false"));

    const std::vector<Picture> pictures = splitPictures(readFile(frames), 320, 240);
    // Two seconds in steps of 0.25 make eight frames.
    ASSERT_EQ(pictures.size(), 8u);
    for (const Picture& picture : pictures)
        EXPECT_EQ(picture.at(0, 0), 0xFF0000u);
    // The square stays at the fraction 0.75, x = 50, which is 210 in the frame.
    EXPECT_EQ(pictures.back().at(200, 120), 0xFFFFFFu);
    // The square is 20 wide around 210, so it covers the columns 200 to 219, and 199 and 220
    // already show the background.
    EXPECT_EQ(pictures.back().at(219, 120), 0xFFFFFFu);
    EXPECT_EQ(pictures.back().at(199, 120), 0xFF0000u);
    EXPECT_EQ(pictures.back().at(220, 120), 0xFF0000u);
}

} // namespace
