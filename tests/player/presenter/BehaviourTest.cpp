// Scenes that move and react, as a host sees them: routes, layers, Anchor, WorldInfo and Conditional.

#include "tests/player/presenter/Frames.h"
#include "tests/support/player/Player.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

const std::string kSquare = filledShape("1 0 0", "Rectangle { size 20 20 }");
const std::string kBlueBackground = "background Background2D { backColor 0 0 1 } ";

/// The smallest rectangle around the pixels of a colour.
testing::Matcher<Picture> shows(uint32_t color, int left, int top, int right, int bottom, double slack = 0)
{
    // The box starts inside out, so the first matching pixel becomes the whole box. A colour that
    // is absent leaves it as it was, {320, 240, -1, -1} for a picture of 320 by 240, and tests use
    // that to say "nothing drawn". Right and bottom are the last pixels inside: a 20-pixel square
    // in the centre spans 150 to 169 and 110 to 129.
    const auto extent = [color](const Picture& picture) {
        RE_Rectangle box(picture.width, picture.height, -1, -1);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.at(x, y) == color)
                    box.unionWith({x, y, x, y});
            }
        }
        return std::vector<int>{box.left(), box.top(), box.right(), box.bottom()};
    };
    return testing::ResultOf(extent,
                             testing::Pointwise(testing::DoubleNear(slack), {left, top, right, bottom}));
}

/// A Conditional with commands in which ' stands for a quotation mark.
std::string conditional(const std::string& name, std::string_view commands)
{
    // The commands sit inside a quoted string of the scene text, so their own quotation marks need
    // a backslash. ID 'G' becomes ID \"G\" there, and the scene parser turns it into ID "G" before
    // the commands are read.
    std::string text = "DEF " + name + " Conditional { buffer \"";
    for (const char character : commands)
        text += character == '\'' ? "\\\"" : std::string(1, character);
    return text + "\" } ";
}

// Builds a command for conditional(), hence the apostrophes; the field is given as node and field
// name, such as W.whichChoice.
std::string setField(const std::string& field, const std::string& value)
{
    return "Update { action 'REPLACE' what 'FIELD' ID '" + field + "' value '" + value + "' } ";
}

// Goes through the whole gesture, from moving over the shape to the release. Without the release a
// second drag could not start afresh from where the first one ended.
void dragBy(Player& player, int x, int y, int distance)
{
    player.move(x, y);
    player.press(x, y);
    player.drag(x + distance, y);
    player.release(x + distance, y);
}

// Both interpolators hang on one sensor, so each frame checks that a single fraction reached the
// translation and the coordinates alike.
TEST(Routes, ATimeSensorMovesAShapeAndMorphsAFace)
{
    Player player;
    player.showScene("Group { children [ DEF M Transform2D { children " + kSquare + "}"
                     + filledShape("0 1 0", "IndexedFaceSet2D { coord DEF C Coordinate2D { } }") + R"(
        DEF T TimeSensor { cycleInterval 2 }
        DEF P PositionInterpolator2D { key [ 0 1 ] keyValue [ -100 0, 100 0 ] }
        DEF F CoordinateInterpolator2D { key [ 0 1 ]
            keyValue [ -100 50, 0 50, 0 70, -100 70,  -20 50, 0 50, 0 110, -20 110 ] } ] }
        ROUTE T.fraction_changed TO P.set_fraction  ROUTE P.value_changed TO M.translation
        ROUTE T.fraction_changed TO F.set_fraction  ROUTE F.value_changed TO C.point)");
    // At 0.5 s the fraction is 0.25. The square's centre is then at -100 + 200 * 0.25 = -50,
    // column 110; the face's left edge is at -100 + 80 * 0.25 = -80, column 80, and its top at 70
    // + 40 * 0.25 = 80, row 40. The sensor does not loop, so after 2 s everything keeps its end
    // position.
    const struct {
        double time;
        int column, faceLeft, faceTop;
    } frames[] = {{0.5, 110, 80, 40}, {1.5, 210, 120, 20}, {2.5, 260, 140, 10}, {3, 260, 140, 10}};
    for (const auto& [time, column, faceLeft, faceTop] : frames) {
        player.stepTo(time);
        EXPECT_THAT(player.frame(), shows(kRed, column - 10, 110, column + 9, 129)) << time;
        EXPECT_THAT(player.frame(), shows(kGreen, faceLeft, faceTop, 160, 70, 1)) << time;
    }
}

// A sensor that forgot its offset would put the square at 20 after the second drag, not at 30 + 20
// = 50.
TEST(Routes, DragsAddUpAndPassThroughAValuator)
{
    Player player;
    player.showScene("Group { children [ DEF M Transform2D { children [ " + kSquare + R"(
        DEF S PlaneSensor2D { minPosition -500 -500 maxPosition 500 500 } ] }
        DEF V Valuator { factor1 2 offset2 60 } DEF N Transform2D { translation 0 60 children )"
                     + filledShape("0 1 0", "Rectangle { size 20 20 }") + R"(} ] }
        ROUTE S.translation_changed TO M.translation
        ROUTE S.translation_changed TO V.inSFVec2f  ROUTE V.outSFVec2f TO N.translation)");
    dragBy(player, 160, 120, 30);
    // Starts at 190 because the first drag has carried the square there; a press at 160 would miss
    // it.
    dragBy(player, 190, 120, 20);
    EXPECT_THAT(player.frame(), shows(kRed, 200, 110, 219, 129));
    // The valuator gives x = 50 * 2 = 100 and y = 0 + 60, so the centre is at column 260 and row
    // 60.
    EXPECT_THAT(player.frame(), shows(kGreen, 250, 50, 269, 69));
}

TEST(Routes, OnlyWhatMovesIsRepainted)
{
    // Puts eleven squares in a row below the moving one, on rows 160 to 179. They, the background
    // and the layer do not change, and must not widen the repainted area.
    std::string scene = "Group { children [ Background2D { backColor 0 0 1 } ";
    for (int x = -150; x <= 150; x += 30)
        scene += UT_format("Transform2D { translation %d -50 children %s }", x, kSquare.c_str());
    Stage stage(scene + "Layer2D { size 100 100 } DEF M Transform2D { children " + kSquare + "} ] }");
    stage.field<SG_SFVec2f>("M.translation").setValue(5, 0);
    stage.next();
    // The old place spans columns 150 to 169 and the new one 155 to 174. The allowed box adds only
    // two or three pixels around the two together.
    EXPECT_TRUE(RE_Rectangle(148, 108, 177, 132).contains(stage.display.getClip()));
}

// The host gets the first url of a list. A parameter that begins with "target=" in lower case is
// reduced to its value, and any other spelling arrives whole.
TEST(Host, HearsFromAnchorsAndWorldInfo)
{
    Player player;
    const auto anchorAt = [](int x, const char* fields) {
        return UT_format("Transform2D { translation %d 0 children Anchor { %s children %s } }", x, fields,
                         kSquare.c_str());
    };
    player.showScene(R"(Group { children [ WorldInfo { title "T" info [ "a" "b" ] } )"
                     + anchorAt(-60, R"(url [ "a.mp4" "unused" ] parameter "target=top")")
                     + anchorAt(-20, R"(url "b.mp4" parameter "Target=top")") + anchorAt(20, R"(url "c.mp4")")
                     + anchorAt(60, "") + "] }");
    EXPECT_EQ(player.title, "T");
    EXPECT_EQ(player.description, "b");
    // These are the centres of the four squares, 160 plus each translation. The last anchor has no
    // url, so its click must add no link.
    for (const int x : {100, 140, 180, 220})
        player.click(x, 120);
    using Link = Player::Link;
    EXPECT_THAT(player.links, ElementsAre(Link{"a.mp4", "top"}, Link{"b.mp4", "Target=top"}, Link{"c.mp4"}));
}

// The button deletes the group that holds its own sensor, its square and the Conditional that is
// running, so all three go while their event is still being handled.
TEST(Layers, ClipTheirContentAndHoldAButtonThatDeletesItself)
{
    Player player;
    player.showScene("Transform2D { translation 100 0 children Layer2D { size 80 60 children [ "
                     + filledShape("0 1 0", "Circle { radius 200 }")
                     + "DEF G Group { children [ DEF S TouchSensor { } " + kSquare
                     + conditional("C", "Update { action 'DELETE' what 'NODE' ID 'G' }")
                     + "] } ] } } ROUTE S.isActive TO C.activate");
    keepPicture("layer", player.frame());
    // The circle is far larger than the layer, so green reaches exactly the layer's edges: 80 by
    // 60 pixels around column 260 and row 120.
    EXPECT_THAT(player.frame(), shows(kGreen, 220, 90, 299, 149));
    // This point lies outside the layer, so the button must not react; the next click hits the
    // square itself.
    player.click(60, 120);
    EXPECT_EQ(player.pixel(260, 120), kRed);
    player.click(260, 120);
    EXPECT_EQ(player.frame().count(kRed), 0u);
}

TEST(Layers, ArePlacedByEitherMetric)
{
    // Without the pixel metric one unit is half the width of the surrounding area on both axes:
    // 160 pixels in the window, so a size of 0.5 by 0.25 covers 80 by 40. Inside a layer 160
    // pixels wide it is 80, so a size of 1 by 4 makes 80 by 320, cut to the outer 160 rows. A size
    // of -1 takes the full extent, here 240 rows scaled by 0.5. A zero width or an overflowing
    // transform draws nothing, which the inverted box expresses.
    const struct {
        std::string scene;
        bool pixelMetric;
        std::array<int, 4> blue;
    } cases[] = {
        {"Layer2D { " + kBlueBackground + "}", false, {0, 0, 319, 239}},
        {"Transform2D { translation 0.5 0.25 children Layer2D { size 0.5 0.25 " + kBlueBackground + "} }",
         false,
         {200, 60, 279, 99}},
        {"Layer2D { size 1 1 children Layer2D { size 1 4 " + kBlueBackground + "} }",
         false,
         {120, 40, 199, 199}},
        {"Transform2D { scale 2 0.5 children Layer2D { size 40 -1 " + kBlueBackground + "} }",
         true,
         {120, 60, 199, 179}},
        // A layer inside a layer is centred in it and clipped by it.
        {"Layer2D { size 280 200 children Layer2D { size 40 40 " + kBlueBackground + "} }",
         true,
         {140, 100, 179, 139}},
        {"Layer2D { size 200 100 children Layer2D { size 50 50 children "
             + filledShape("0 0 1", "Rectangle { size 300 300 }") + "} }",
         true,
         {135, 95, 184, 144}},
        {"Layer2D { size 0 50 " + kBlueBackground + "}", true, {320, 240, -1, -1}},
        {"Transform2D { scale 1e30 1 translation 1e30 0 children Layer2D { " + kBlueBackground + "} }",
         true,
         {320, 240, -1, -1}},
    };
    for (const auto& [scene, pixelMetric, blue] : cases)
        EXPECT_THAT(Stage(scene, pixelMetric).picture(), shows(kBlue, blue[0], blue[1], blue[2], blue[3]))
            << scene;
}

TEST(Layers, LeaveNoPixelsBehind)
{
    Stage stage("DEF W Switch { whichChoice 0 choice DEF T Transform2D { children DEF L Layer2D { size 80 60 "
                "background DEF B Background2D { backColor 0 0 1 } children "
                + kSquare + "} } }");
    // The changes build on one another: the layer is moved, shrunk, recoloured, hidden, shown
    // again and finally stripped of its background. Their order matters, since showing it again
    // needs the step that hid it.
    const std::function<void()> changes[] = {
        [&] { stage.field<SG_SFVec2f>("T.translation").setValue(-150, 30); },
        [&] { stage.field<SG_SFVec2f>("L.size").setValue(50, 12); },
        [&] { stage.field<SG_SFColor>("B.backColor").setValue(0, 1, 0); },
        [&] { stage.field<SG_SFInt32>("W.whichChoice").setValue(-1); },
        [&] { stage.field<SG_SFInt32>("W.whichChoice").setValue(0); },
        [&] { stage.field<SG_SFNode>("L.background").setValue(nullptr); },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(&change - changes);
        // Keeps the picture from before, because a change that had no visible effect would leave
        // no trace either and prove nothing.
        const Picture before = stage.picture();
        change();
        EXPECT_TRUE(leavesNoTrace(stage));
        EXPECT_NE(maxDifference(stage.picture(), before), 0);
    }
}

// Of the four combinations, activate with TRUE and reverseActivate with FALSE run the commands;
// isActive must tell the same.
TEST(Conditionals, RunForOneValueOfEachTrigger)
{
    Stage stage("Group { children [ DEF W Switch { } " + conditional("C", setField("W.whichChoice", "1"))
                + conditional("BAD", "nonsense {") + "] }");
    for (const std::string trigger : {"activate", "reverseActivate"}) {
        for (const bool value : {true, false}) {
            // Puts the switch back to 0, or the 1 from an earlier round would pass for a run.
            stage.field<SG_SFInt32>("W.whichChoice").setValue(0);
            stage.field<SG_SFBool>("C." + trigger).setValue(value);
            const bool runs = value == (trigger == "activate");
            EXPECT_EQ(stage.field<SG_SFInt32>("W.whichChoice").getValue(), runs ? 1 : 0);
            EXPECT_EQ(stage.field<SG_SFBool>("C.isActive").getValue(), runs);
        }
    }
    // Commands that cannot be parsed do not keep the Conditional from reporting that it was
    // activated.
    stage.field<SG_SFBool>("BAD.activate").setValue(true);
    EXPECT_TRUE(stage.field<SG_SFBool>("BAD.isActive").getValue());
}

// The sensor starts at 1 s and its event replaces the scene in the middle of the tick. The second
// sensor is there so that the tick still has a node of the old scene ahead of it when that scene
// goes.
TEST(Conditionals, MayReplaceTheSceneFromATick)
{
    Player player;
    player.showScene(
        "Group { children [ " + kSquare + "DEF T TimeSensor { startTime 1 } TimeSensor { } "
        + conditional("C", "Update { action 'SCENEREPLACE' node Background2D { backColor 0 0 1 } }")
        + "] } ROUTE T.isActive TO C.activate");
    player.step(1);
    EXPECT_EQ(player.pixel(160, 120), kBlue);
}

TEST(Conditionals, CannotTriggerEachOtherWithoutEnd)
{
    // Makes count Conditionals that each activate all of them, themselves included, so the number
    // of possible activations grows steeply with count.
    const auto triggersAll = [](int count) {
        std::string commands;
        for (int i = 0; i < count; ++i)
            commands += setField(UT_format("C%d.activate", i), "TRUE");
        std::string nodes;
        for (int i = 0; i < count; ++i)
            nodes += conditional(UT_format("C%d", i), commands);
        return nodes;
    };
    std::string chain;
    // A chain has no cycle but is 2000 deep, which would nest as many activations in one another.
    // The last link names a node that does not exist.
    for (int i = 0; i < 2000; ++i)
        chain += conditional(UT_format("C%d", i), setField(UT_format("C%d.activate", i + 1), "TRUE"));
    // One node that triggers itself, placed in the scene 201 times.
    std::string shared = triggersAll(1);
    for (int i = 0; i < 200; ++i)
        shared += "USE C0 ";
    // A new route has not passed its value in this frame yet.
    const std::string newRoute =
        conditional("C0", "Update { action 'INSERT' what 'ROUTE' value 'ROUTE C0.isActive TO C0.activate' }");

    // Only the first entry names its type, and the list takes its element type from it. Two
    // Conditionals that trigger each other come to an end by themselves and must not be reported.
    for (const auto& [nodes, stopped] : {std::pair{triggersAll(2), false},
                                         {triggersAll(12), true},
                                         {chain, true},
                                         {shared, true},
                                         {newRoute, true}}) {
        // Some of these scenes run to many thousands of characters, so a failure shows just the
        // beginning.
        SCOPED_TRACE(nodes.substr(0, 100));
        Stage stage("Group { children [ DEF W Switch { } "
                    + conditional("OTHER", setField("W.whichChoice", "1")) + nodes + "] }");
        // Created after the scene is loaded, so only messages from the activation count, and a
        // runaway must be reported once, not for each refused trigger.
        const LogCapture log;
        stage.field<SG_SFBool>("C0.activate").setValue(true);
        EXPECT_EQ(log.count("Too many Conditionals"), stopped ? 1u : 0u);

        // The stop holds for the frame at most: after the next one an unrelated Conditional must
        // run again.
        stage.next();
        stage.field<SG_SFBool>("OTHER.activate").setValue(true);
        EXPECT_EQ(stage.field<SG_SFInt32>("W.whichChoice").getValue(), 1);
    }
}

} // namespace
