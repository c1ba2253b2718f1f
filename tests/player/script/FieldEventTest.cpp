// What a Script's assignments send to the scene, judged by what VRML97 Annex C says of the field classes.

#include "tests/player/script/Fixture.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

/// A red, a green and a blue square in a group, left to right, a yellow one above that is in no group, and a
/// Script that runs `code` when its "go" receives an event.
std::string squaresWith(const std::string& code)
{
    // The squares keep their names in the scene so that the Script can USE them, which needs their
    // DEF to come first.
    const auto square = [](const char* name, const char* at, const char* color) {
        return UT_format("DEF %s Transform2D { translation %s children [ %s ] } ", name, at,
                         filledShape(color, "Rectangle { size 40 40 }").c_str());
    };
    // R4 is defined inside a field of the Script, so nothing draws it until the code puts it into
    // G. The code lands inside a url in double quotes and can itself use only single ones.
    return "Group { children [ DEF G Group { children [ " + square("R1", "-100 0", "1 0 0")
           + square("R2", "0 0", "0 1 0") + square("R3", "100 0", "0 0 1")
           + " ] } ] } DEF S Script { eventIn SFBool go  eventOut MFNode kids  field SFNode g USE G"
             "  field SFNode r1 USE R1  field SFNode r2 USE R2  field SFNode r3 USE R3  field SFNode r4 "
           + square("R4", "0 80", "1 1 0") + " url \"javascript: function go() { " + code
           + " }\" } ROUTE S.kids TO G.children";
}

/// The colours at the places of the four squares: R, G, B, Y, or - for the background.
std::string squaresShown(const Picture& picture)
{
    std::string shown;
    // The centres of the squares in pixels: the origin is at (160, 120) and y points up in the
    // scene, so -100 0 is at (60, 120) and 0 80 at (160, 40).
    for (const auto& [x, y] : {std::pair{60, 120}, {160, 120}, {260, 120}, {160, 40}}) {
        switch (picture.at(x, y)) {
        case 0xFF0000: shown += 'R'; break;
        case 0x00FF00: shown += 'G'; break;
        case 0x0000FF: shown += 'B'; break;
        case 0xFFFF00: shown += 'Y'; break;
        default: shown += '-'; break;
        }
    }
    return shown;
}

// G's children change either by the route from kids or directly through g, and both ways must show
// in the next picture. The letters tell which squares are drawn, not their order in the group,
// since each has its own translation: r2, r4, r1 shows as RG-Y. In the last case kids takes R, G
// and B, is cut to R and G, and then has G replaced by the yellow one.
TEST(ScriptAssignment, ReplacesTheNodesOfAGroupAndAddsAndRemovesThem)
{
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"", "RGB-"},
        {"kids = new MFNode(r2);", "-G--"},
        {"kids = new MFNode(r2, r4, r1);", "RG-Y"},
        {"g.children = new MFNode(r3);", "--B-"},
        {"g.children = new MFNode();", "----"},
        {"g.addChildren = new MFNode(r4);", "RGBY"},
        {"g.removeChildren = new MFNode(r1, r3);", "-G--"},
        {"g.children[3] = r4;", "RGBY"},
        {"g.children.length = 1;", "R---"},
        {"kids = g.children; kids.length = 2; kids[1] = r4;", "R--Y"},
    };
    Stage stage(squaresWith(""));
    for (const auto& [code, shown] : cases) {
        SCOPED_TRACE(code);
        // S belongs to the scene, so its field has to be looked up anew after the scene is
        // replaced.
        stage.replaceScene(squaresWith(code));
        // Capturing starts once the scene is in place, so that only messages from go and the frame
        // after it count.
        const LogCapture log;
        stage.field<SG_SFBool>("S.go").setValue(true);
        const Picture picture = stage.next();
        EXPECT_EQ(squaresShown(picture), shown);
        EXPECT_FALSE(log.contains("[error:")) << log.text();
        if (std::string_view(code).starts_with("g.removeChildren"))
            keepPicture("script-removed-children", picture);
    }
}

TEST(ScriptAssignment, TellsWhenTheSceneRefusesANode)
{
    // A group among its own children would make the scene a loop, so the assignment is refused;
    // the group must then keep the children it had, not end up empty.
    Stage stage(squaresWith("g.children = new MFNode(g);"));
    const LogCapture log;
    stage.field<SG_SFBool>("S.go").setValue(true);
    EXPECT_TRUE(log.contains("children refuses the value that the script gave it")) << log.text();
    EXPECT_EQ(squaresShown(stage.next()), "RGB-");
}

/// A Script that writes a list of each kind of vector when "go" receives an event, and the points of a line
/// that receive the first.
std::string vectorListsWith(const std::string& code)
{
    // The lists get their first values in initialize, so that go works on lists that already have
    // a length and have been sent once.
    return R"(Group { children [ Shape { geometry IndexedLineSet2D { coord DEF C Coordinate2D {} } }
        DEF S Script { eventIn SFBool go  eventOut SFString out
        eventOut MFVec2f points  eventOut MFVec3f spots  eventOut MFColor colors  eventOut MFRotation turns
        url "javascript: function initialize() {
            points = new MFVec2f(new SFVec2f(1, 1), new SFVec2f(2, 2), new SFVec2f(3, 3));
            spots = new MFVec3f(new SFVec3f(1, 1, 1), new SFVec3f(2, 2, 2));
            colors = new MFColor(new SFColor(1, 0, 0), new SFColor(0, 1, 0));
            turns = new MFRotation(new SFRotation(1, 0, 0, 1), new SFRotation(0, 1, 0, 2)); }
          function go() { )"
           + code + R"( }" } ] } ROUTE S.points TO C.point)";
}

std::vector<float> floatsOf(Stage& stage, std::string_view path)
{
    // The values come as one flat run of numbers, two for a point, three for a colour and four for
    // a rotation.
    const auto values = stage.field<SG_MFFltVector>(path).getValues();
    return {values.begin(), values.end()};
}

// The lists assigned are shorter than the old ones, and nothing of the old tail may remain. The
// new turns are built from an element of the very list they replace, so it must be read before it
// is overwritten.
TEST(ScriptAssignment, GivesAListOfVectorsTheLengthOfWhatIsAssigned)
{
    Stage stage(
        vectorListsWith("points = new MFVec2f(new SFVec2f(9, 9)); spots = new MFVec3f();"
                        "colors = new MFColor(new SFColor(0, 0, 1)); turns = new MFRotation(turns[1]);"));
    EXPECT_THAT(floatsOf(stage, "C.point"), ElementsAre(1, 1, 2, 2, 3, 3));
    stage.next(); // A route carries one event of a time.
    fire(stage);
    EXPECT_THAT(floatsOf(stage, "C.point"), ElementsAre(9, 9));
    EXPECT_THAT(floatsOf(stage, "S.spots"), ElementsAre());
    EXPECT_THAT(floatsOf(stage, "S.colors"), ElementsAre(0, 0, 1));
    EXPECT_THAT(floatsOf(stage, "S.turns"), ElementsAre(0, 1, 0, 2));
}

// However many changes go makes to a list, it sends one event with the final state: cutting points
// to nothing and then setting points[1] arrives once, as 0 0 5 6. Setting the length it already
// has sends one too.
TEST(ScriptAssignment, SetsTheLengthOfAListAndSendsIt)
{
    const struct {
        const char* code;
        std::vector<float> points;
    } cases[] = {
        {"points.length = 1;", {1, 1}},
        {"points.length = 4;", {1, 1, 2, 2, 3, 3, 0, 0}},
        {"points.length = 0; points[1] = new SFVec2f(5, 6);", {0, 0, 5, 6}},
        {"points.length = 3;", {1, 1, 2, 2, 3, 3}},
    };
    for (const auto& [code, points] : cases) {
        SCOPED_TRACE(code);
        Stage stage(vectorListsWith(code));
        int events = 0;
        // The watcher comes after the Stage, whose start has already sent the points from
        // initialize, so the count covers only the frame and go.
        const FieldWatcher watcher(stage.field<SG_MFVec2f>("C.point"), [&] { ++events; });
        stage.next();
        fire(stage);
        EXPECT_EQ(events, 1);
        EXPECT_THAT(floatsOf(stage, "C.point"), ElementsAreArray(points));
    }
    Stage stage(vectorListsWith("turns.length = 3;"));
    fire(stage);
    // Places added to a list of rotations hold 0 0 1 0, not four zeros.
    EXPECT_THAT(floatsOf(stage, "S.turns"), ElementsAre(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 0));
}

// A Switch shows the child that its whichChoice numbers, which a Script may compute in any way.
TEST(ScriptAssignment, ConvertsANumberForAnSFInt32AndKeepsTheCallsOtherOutputs)
{
    const auto scene = [](const std::string& code) {
        // Choice 0 is red, 1 green and 2 blue, and a number without a child, such as -1, leaves
        // the picture black.
        return "DEF SW Switch { whichChoice 0 choice [ " + filledShape("1 0 0", "Rectangle { size 320 240 }")
               + filledShape("0 1 0", "Rectangle { size 320 240 }")
               + filledShape("0 0 1", "Rectangle { size 320 240 }")
               + "] } DEF S Script { eventIn SFBool go  eventOut SFInt32 choice  eventOut SFString out"
                 " url \"javascript: function go() { "
               + code + " out = 'done'; }\" } ROUTE S.choice TO SW.whichChoice";
    };
    // Fractions are cut towards zero, so 2.7 is 2 and -1.5 is -1; 2 ** 32 + 2 keeps its low 32
    // bits, 2, and NaN becomes 0.
    const struct {
        const char* value;
        uint32_t shown;
    } cases[] = {
        {"2.7", 0x0000FF}, {"'1'", 0x00FF00}, {"NaN", 0xFF0000}, {"-1.5", 0}, {"2 ** 32 + 2", 0x0000FF}};
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        // Should the assignment throw, out is 'lost' and the return skips 'done', so a refused
        // number cannot pass for a converted one.
        Stage stage(scene(UT_format("try { choice = %s; } catch (e) { out = 'lost'; return; }", value)));
        const LogCapture log;
        EXPECT_EQ(fire(stage), "done");
        EXPECT_EQ(stage.next().at(160, 120), shown);
        EXPECT_FALSE(log.contains("[error:")) << log.text();
    }
}

TEST(ScriptAssignment, LogsNothingForReadingTimesOrAnImage)
{
    // Joining turns the lists into text, so times and the image's pixels are read in full, not
    // just looked up.
    Stage stage(sceneWith("function go() { out = [times, times.length, image.array, image.x].join(' '); }"));
    const LogCapture log;
    EXPECT_EQ(fire(stage), "[ 0.500000 ] 1 [ ] 0");
    EXPECT_EQ(log.text(), "");
}

} // namespace
