/*
 * Builds small scenes as text, draws them in a 320 by 240 frame with the origin at pixel (160,
 * 120), and judges the result by single pixels, by the rectangle around what was drawn, or by
 * render counters. A test usually makes a Stage, reads its first picture, sets fields by their DEF
 * names and then asks for the next frame, since a change shows only once another frame is drawn.
 * Several tests compare a frame drawn after a few changes with the same scene drawn in full,
 * because what has not changed is left out of ordinary frames. The SceneRoot tests at the end move
 * the clock instead, to check timed updates, dumps, scripts and failure to open.
 */
#include "tests/player/presenter/Frames.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

namespace {

// Pixels are compared as 0xRRGGBB without alpha, so a shift by 16 leaves red alone and 0 means
// that nothing was drawn over the black frame.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// The size goes into the scene text as it is, "width height" in the scene's own units. The box
// lies around the local origin, so a bare 100 by 50 box covers 50 to the left and right of the
// centre and 25 above and below.
std::string box(const std::string& color, const std::string& size)
{
    return filledShape(color, "Rectangle { size " + size + " }");
}

TEST(Drawing, RectangleLiesWhereItsMetricAndTransformSay)
{
    // Ink rectangles include their last pixel: 100 by 50 around (160, 120) gives 110 to 209 and 95
    // to 144. Without the pixel metric a unit is half the frame's width, 160 pixels, so 1 by 0.5
    // becomes 160 by 80. A size of -1 fills the frame in either metric. In the last case x runs
    // from -10 to 10, is doubled about 10 to -30 to 10, then moved by 30 to 0 to 40, hence columns
    // 160 to 199; y is ±15 moved up by 20, hence rows 85 to 114.
    const struct {
        std::string scene;
        bool pixelMetric;
        RE_Rectangle ink;
    } cases[] = {
        {box("1 0 0", "100 50"), true, {110, 95, 209, 144}},
        {box("1 0 0", "1 0.5"), false, {80, 80, 239, 159}},
        {box("1 0 0", "-1 -1"), true, {0, 0, 319, 239}},
        {box("1 0 0", "-1 -1"), false, {0, 0, 319, 239}},
        {"Transform2D { translation 30 20 center 10 0 scale 2 3 children " + box("1 0 0", "20 10") + "}",
         true,
         {160, 85, 199, 114}},
    };
    for (const auto& [scene, pixelMetric, ink] : cases) {
        const Picture picture = Stage(scene, pixelMetric).picture();
        EXPECT_EQ(inkOf(picture), ink) << scene;
        // The rectangle alone would also fit an outline, so a pixel five in from the corner shows
        // that the box is filled and has its colour.
        EXPECT_EQ(picture.at(ink.left() + 5, ink.top() + 5), kRed) << scene;
    }
}

TEST(Drawing, RotationIsAnticlockwiseAboutTheCentre)
{
    // The bar's middle lies 50 to the right of the turning point (-50, 0). A quarter turn
    // anticlockwise puts it 50 above that point, at pixel (110, 70), now 10 wide and 40 high. So
    // (110, 55) is inside it, while (125, 70) would be inside only if the bar had moved there
    // without turning. A clockwise turn would put it at (110, 170).
    Stage stage("Transform2D { rotationAngle 1.5707963 center -50 0 children " + box("1 0 0", "40 10") + "}");
    EXPECT_EQ(stage.picture().at(110, 55), kRed);
    EXPECT_EQ(stage.picture().at(125, 70), 0u);
}

TEST(Drawing, ATransformFollowsChangesToItsFields)
{
    Stage stage("DEF T Transform2D { children " + box("1 0 0", "40 10") + "}");
    EXPECT_EQ(stage.picture().at(160, 120), kRed);
    // Angle and centre change together between two frames and must give the same place as when the
    // scene is written that way from the start, as the test before this one has it.
    stage.field<SG_SFFloat>("T.rotationAngle").setValue(1.5707963f);
    stage.field<SG_SFVec2f>("T.center").setValue(-50, 0);
    const Picture picture = stage.next();
    EXPECT_EQ(picture.at(110, 55), kRed);
    EXPECT_EQ(picture.at(125, 70), 0u);

    // Back to no rotation, with the width tripled: 40 becomes 120, columns 100 to 219. The ink
    // covers the whole picture, so a remnant of the upright bar would widen the rectangle and fail
    // the test.
    stage.field<SG_SFFloat>("T.rotationAngle").setValue(0);
    stage.field<SG_SFVec2f>("T.center").setValue(0, 0);
    stage.field<SG_SFVec2f>("T.scale").setValue(3, 1);
    EXPECT_EQ(inkOf(stage.next()), (RE_Rectangle{100, 115, 219, 124}));
}

TEST(Drawing, MaterialDecidesFillOutlineAndBlending)
{
    Stage stage(
        R"(Shape { appearance DEF A Appearance { material DEF M Material2D { emissiveColor 1 0 0 filled TRUE
        lineProps DEF L LineProperties { lineColor 0 1 0 width 6 } } } geometry Circle { radius 50 } })");
    EXPECT_EQ(stage.picture().at(160, 120), kRed);
    EXPECT_EQ(stage.picture().at(210, 122), kGreen);

    stage.field<SG_SFFloat>("M.transparency").setValue(0.5f);
    // Half of 255 over black is about 127; the shift takes the red channel, and the tolerance of 2
    // allows for rounding.
    EXPECT_NEAR(stage.next().at(170, 125) >> 16, 127, 2);

    // The default material is a white outline a pixel wide, whatever came before it: as Cairo does, it covers
    // half of each pixel beside the edge.
    stage.field<SG_SFNode>("A.material").setValue(nullptr);
    // A line one pixel wide around x 210 runs from 209.5 to 210.5, which gives about 128 in both
    // columns. Column 212 would still be covered if the width of 6 had stayed, and (170, 125)
    // would be lit if the fill had.
    const Picture plain = stage.next();
    EXPECT_EQ(plain.at(170, 125), 0u);
    EXPECT_NEAR(plain.at(209, 120) & 0xFF, 128, 16);
    EXPECT_NEAR(plain.at(210, 120) & 0xFF, 128, 16);
    EXPECT_EQ(plain.at(212, 120), 0u);
}

TEST(Drawing, OrderedGroupSortsStablyWithUnorderedChildrenLast)
{
    // The boxes shrink from red to green to blue, so the centre shows whichever is drawn last, and
    // (185, 120), 25 from the centre, lies in red and green but outside blue, which ends at 15.
    Stage stage("DEF G OrderedGroup { children [" + box("1 0 0", "90 90") + box("0 1 0", "60 60")
                + box("0 0 1", "30 30") + "] }");
    // Each number belongs to the child at the same place, and smaller ones are drawn first. With
    // {2, 1} green comes before red, and blue, which has no number, comes last: blue in the
    // centre, red in the ring. With three equal numbers the children keep their own order, so
    // green lies over red.
    const struct {
        std::vector<float> order;
        uint32_t centre, ring;
    } cases[] = {{{2, 1}, kBlue, kRed},
                 {{5, 5, 5}, kBlue, kGreen},
                 {{3, 2, 1}, kRed, kRed},
                 {{1, 3, 2}, kGreen, kGreen}};
    for (const auto& [order, centre, ring] : cases) {
        stage.field<SG_MFFloat>("G.order").setValues(order);
        const Picture picture = stage.next();
        EXPECT_EQ(picture.at(160, 120), centre);
        EXPECT_EQ(picture.at(185, 120), ring);
    }
}

TEST(Drawing, LineSetColoursItsPolylinesAndSkipsBadIndices)
{
    // The first polyline has an index past the last point and the second a negative one other than
    // -1. Both are left out without ending the line: if -7 ended it, points 2 and 3 would stand
    // alone and row 129 would be empty. The third polyline has no -1 after it and no colour of its
    // own, as there are only two. A y of 10.5 is the middle of row 109.
    Stage stage(R"(Shape { geometry DEF S IndexedLineSet2D { colorPerVertex FALSE
        coord DEF C Coordinate2D { point [ -50 10.5, 50 10.5, -50 -9.5, 50 -9.5, -50 -29.5, 50 -29.5 ] }
        coordIndex [ 0 99 1 -1 2 -7 3 -1 4 5 ] color Color { color [ 1 0 0, 0 1 0 ] } } })");
    // Each line a pixel wide, along the middle of a row.
    const auto hueAt = [&](int y) { return stage.picture().at(160, y) & 0x808080; };
    EXPECT_EQ(hueAt(109), 0x800000u);
    EXPECT_EQ(hueAt(129), 0x008000u);
    EXPECT_EQ(hueAt(149), 0x008000u) << "a polyline without a colour keeps the last";

    // The new line goes from (-50, 10.5) to (50, -9.5) and crosses the middle at y 0.5, which is
    // row 119. Row 149 has to be empty again, as its polyline is gone from the list.
    const int32_t crossed[] = {0, 3};
    stage.field<SG_MFInt32>("S.set_coordIndex").setValues(crossed);
    EXPECT_TRUE(leavesNoTrace(stage));
    EXPECT_EQ(hueAt(119), 0x800000u);
    EXPECT_EQ(hueAt(149), 0u);

    // Only the coordinate node changes here, not the line set that uses it. The end moves to x
    // 150, pixel 310, far outside the old bounds, so the line would be cut off if those bounds
    // were kept.
    const float farOut[] = {150, -100};
    stage.field<SG_MFVec2f>("C.point").setElement(3, farOut);
    EXPECT_TRUE(leavesNoTrace(stage));
    EXPECT_GE(inkOf(stage.picture()).right(), 309);
}

TEST(Drawing, PointSetOutlivesItsLists)
{
    // Three points share two colours, and the last point keeps the last colour, which makes two
    // blue pixels.
    Stage stage(R"(Shape { geometry PointSet2D { coord DEF C Coordinate2D { point [ 0 0, 10 0, 20 0 ] }
        color DEF K Color { color [ 1 0 0, 0 0 1 ] } } })");
    EXPECT_EQ(stage.picture().at(160, 120), kRed);
    EXPECT_EQ(stage.picture().count(kBlue), 2u);
    // The lists are destroyed one at a time while the point set still refers to them. Without
    // colours the three points turn white; without coordinates nothing is drawn, which inkOf
    // reports as an inverted rectangle.
    stage.node("K").destroy();
    EXPECT_EQ(stage.next().count(0xFFFFFF), 3u);
    stage.node("C").destroy();
    EXPECT_TRUE(inkOf(stage.next()).isInverted());
}

TEST(Drawing, IncrementalFramesEqualFullOnes)
{
    Stage stage("DEF G Group { children [ Background2D { backColor 0.2 0.2 0.4 } " + box("0 0 1", "40 40")
                + R"(Shape { appearance Appearance { material Material2D { emissiveColor 1 1 0 } }
                     geometry Circle { radius 100 } }
                DEF T Transform2D { children )"
                + box("1 0 0", "150 140") + R"(}
                DEF U Transform2D { children Shape { geometry Rectangle { size 20 20 } appearance Appearance {
                    material Material2D { lineProps LineProperties { lineColor 1 1 1 width 8 } } } } }
                DEF S Switch { whichChoice 0 choice [ Transform2D { translation -120 80 children )"
                + box("0 1 0", "30 30") + "} " + box("0 1 1", "200 150")
                + "] } DEF X Transform2D { translation 130 -90 children " + box("1 0 1", "20 20") + "} ] }");
    // Even frames move T, and from frame 10 on turn it as well, so that both upright and slanted
    // shapes are repainted; odd frames move only the outlined U. The comparison is an ASSERT
    // because the later frames build on this one.
    for (int frame = 1; frame <= 24; ++frame) {
        SCOPED_TRACE(frame);
        if (frame % 2 == 0) {
            stage.field<SG_SFVec2f>("T.translation").setValue(frame * 3, -frame);
            stage.field<SG_SFFloat>("T.rotationAngle")
                .setValue(frame < 10 ? 0.0f : 0.07f * static_cast<float>(frame));
        } else {
            stage.field<SG_SFVec2f>("U.translation").setValue(-frame * 5, frame * 3);
        }
        // Frames 5, 10, 15 and 20 choose -1, 1, 7 and 0: nothing, the large cyan box, an index
        // past the last choice, and the first choice again. The loop has to end before frame 25,
        // which would read past the four values.
        if (frame % 5 == 0)
            stage.field<SG_SFInt32>("S.whichChoice").setValue(std::array{-1, 1, 7, 0}[frame / 5 - 1]);
        if (frame == 13)
            stage.field<SG_MFNode>("G.removeChildren").appendNode(&stage.node("X"));
        ASSERT_TRUE(leavesNoTrace(stage));
    }
    // X is the only magenta shape, so after its removal in frame 13 no pixel of that colour may be
    // left.
    EXPECT_EQ(stage.picture().count(0xFF00FF), 0u);
}

TEST(Drawing, ARotatedRectangleHidesNothingOutsideItself)
{
    // Two opposite corners of the thin bar span a box that holds the whole square.
    const Stage stage("Group { children [ " + box("0 1 0", "132 132")
                      + "Transform2D { rotationAngle 0.78 children " + box("1 0 0", "4 220") + "} ] }");
    // The bar leans from the upper left to the lower right, with its ends near (-77, 78) and (77,
    // -78). This pixel is (55, 55) from the centre, inside the square's half size of 66 but on the
    // other diagonal. It would be black if the bar's bounding box were taken for the area that the
    // bar hides.
    EXPECT_EQ(stage.picture().at(215, 65), kGreen);
}

TEST(Drawing, AStillSceneRepaintsAndAllocatesNothing)
{
    Stage stage("Group { children [" + box("0 0 1", "200 150") + "DEF T Transform2D { children "
                + box("1 0 0", "10 10") + "} ] }");
    stage.next();
    // With nothing changed, the clip shrinks to three by three pixels in the lower right corner.
    EXPECT_EQ(stage.display.getClip(), RE_Rectangle(317, 237, 319, 239));

    // The field is looked up before the counter starts, so that building the name and finding the
    // field are not counted. The frame is rendered through the scene itself for the same reason,
    // as next() also returns a picture.
    auto& translation = stage.field<SG_SFVec2f>("T.translation");
    const AllocationCounter allocations;
    translation.setValue(4, 0);
    ASSERT_EQ(stage.scene().render(stage.scene().getRenderer(), 0.08), kOk);
    EXPECT_EQ(allocations.count(), 0u);
    // The box covered 155 to 164 and now covers 159 to 168, in rows 115 to 124. The clip may be at
    // least ten pixels wider on each side than both places together, but must not grow to the blue
    // box or the frame.
    EXPECT_TRUE(RE_Rectangle(145, 105, 180, 135).contains(stage.display.getClip()));
}

TEST(Drawing, AStillSceneSkipsItsPassesUntilSomethingChanges)
{
    std::string shapes;
    for (int i = 0; i < 50; ++i)
        shapes += box("0 0 1", "4 4");
    // A background without an image has nothing to wait for either.
    Stage stage(
        "Group { children [ Background2D { backColor 0.1 0.1 0.1 } DEF CLOCK TimeSensor { loop TRUE } "
        + shapes + "DEF T Transform2D { children " + box("1 0 0", "10 10") + "} ] }");
    // The count is read only after this second frame, so that the work of the first ones does not
    // belong to it.
    stage.next();
    const uint64_t passes = stage.scene().countPasses();
    for (int frame = 0; frame < 5; ++frame)
        stage.next();
    EXPECT_EQ(stage.scene().countPasses(), passes) << "a running clock that moves nothing changes nothing";
    EXPECT_EQ(stage.display.getClip(), RE_Rectangle(317, 237, 319, 239));

    stage.field<SG_SFVec2f>("T.translation").setValue(100, 0);
    EXPECT_EQ(stage.next().at(260, 120), kRed);
    EXPECT_EQ(stage.picture().at(160, 120), kBlue);
    stage.scene().invalidate();
    stage.next();
    // Of the seven frames since the count was read, the five still ones added nothing; the move
    // and the invalidate() account for the two.
    EXPECT_EQ(stage.scene().countPasses(), passes + 2);
}

TEST(Drawing, AFrameInWhichOneShapeMovesPreparesLittleMoreThanThatShape)
{
    // The boxes stand in 25 columns and 20 rows, 12 apart: number 30 is column 5 of row 1, at
    // (-90, -103). Being 6 wide they do not touch each other, so a small rectangle meets only a
    // few of them.
    std::string shapes;
    for (int i = 0; i < 500; ++i)
        shapes += UT_format("Transform2D { translation %d %d children %s }", i % 25 * 12 - 150,
                            i / 25 * 12 - 115, box("0 0 1", "6 6").c_str());
    Stage stage("Group { children [ " + shapes
                + " DEF T Transform2D { children Shape { appearance Appearance { "
                + "material DEF M Material2D { filled TRUE emissiveColor 1 0 0 } } geometry Rectangle { size "
                  "10 10 } } "
                + "} ] }");
    stage.next();
    // Both counters belong to the class and not to this scene, so only differences mean anything.
    // They are read before redraw(), whose full frame would add the still shapes.
    const uint64_t before = AV_Object::countPrepared();
    const uint64_t renderedBefore = AV_Object::countRendered();
    stage.field<SG_SFVec2f>("T.translation").setValue(30, 20);
    const Picture moved = stage.next();
    EXPECT_LE(AV_Object::countPrepared() - before, 10u) << "the still shapes were walked";
    // The boxes, and their shapes, that lie in the rectangle around the old and the new place of the red one,
    // which is some 40 x 30 pixels: not the 500 others.
    EXPECT_LE(AV_Object::countRendered() - renderedBefore, 2u * 25) << "the second pass visited them all";
    EXPECT_EQ(moved.at(190, 100), kRed);
    EXPECT_EQ(stage.redraw().pixels, moved.pixels);

    // Again, through the parts of the shape, which its group does not walk itself.
    for (const auto& [color, pixel] : {std::pair{SG_SFColor::Value{0, 1, 0}, kGreen}, {{1, 0, 0}, kRed}}) {
        // Only the material changes, two levels below the transform, while the box stays at (30,
        // 20). Green and then red again shows that the second change is noticed as well as the
        // first.
        stage.field<SG_SFColor>("M.emissiveColor").setValue(color);
        const Picture recoloured = stage.next();
        EXPECT_EQ(recoloured.at(190, 100), pixel);
        EXPECT_EQ(stage.redraw().pixels, recoloured.pixels);
    }
}

TEST(Drawing, ShapesLeftOutOfTheFirstPassStillHideAndAreHidden)
{
    // Opaque boxes in front of and behind one that moves across them: what a frame that leaves the still
    // ones out draws is what a frame drawn in full draws.
    Stage stage("Group { children [ " + box("0 1 0", "60 60") + " DEF T Transform2D { children "
                + box("1 0 0", "30 30") + "} Transform2D { translation 40 0 children " + box("0 0 1", "50 50")
                + "} ] }");
    // Red starts clear of both boxes, passes over green and then goes under blue. At x 40 it spans
    // 25 to 55 and is entirely hidden by blue, which spans 15 to 65; at 80 it has come out on the
    // other side.
    for (int x = -80; x <= 80; x += 8) {
        stage.field<SG_SFVec2f>("T.translation").setValue(static_cast<float>(x), 5);
        const Picture frame = stage.next();
        ASSERT_EQ(stage.redraw().pixels, frame.pixels) << "at " << x;
    }
}

TEST(Drawing, AGroupOfManyChildrenDrawsWhatAFullFrameDraws)
{
    // Many children, so that the groups keep lists and areas, of all the kinds that draw in their own way:
    // opaque boxes that hide what lies under them, circles, outlines, a translucent shape, an ordered group,
    // a Switch, a layer and PROTO instances. Each frame after some changes must equal the same frame drawn
    // in full.
    // Scattered so that they overlap, and many lie across the edges of what a frame repaints.
    std::string boxes;
    // The multipliers have no factor in common with 300 and 220, so the places are spread without
    // a visible pattern and yet are the same on each run. Number 10 lies at (-80, -20). Shape and
    // colour both follow the remainder by three, which makes the red ones circles.
    for (int i = 0; i < 160; ++i) {
        const std::string geometry = i % 3 == 0 ? "Circle { radius 9 }" : "Rectangle { size 17 11 }";
        const char* colour = std::array{"1 0 0", "0 1 0", "0 0 1"}[i % 3];
        boxes += UT_format("DEF S%d Transform2D { translation %d %d children %s } ", i, i * 37 % 300 - 150,
                           i * 53 % 220 - 110, filledShape(colour, geometry).c_str());
    }
    std::string ordered;
    // The places are 6 and 5 apart but the boxes 12 wide, so neighbours overlap and a wrong
    // drawing order changes pixels.
    for (int i = 0; i < 70; ++i)
        ordered +=
            UT_format("Transform2D { translation %d %d children %s } ", i % 10 * 6 - 30, i / 10 * 5 - 15,
                      box(std::array{"1 1 0", "0 1 1", "1 0 1"}[i % 3], "12 12").c_str());
    Stage stage(
        "PROTO Tile [ exposedField SFVec2f at 0 0 ] { Transform2D { translation IS at children "
        + box("1 1 1", "16 16") + "} } DEF G Group { children [ " + boxes + "DEF O OrderedGroup { children [ "
        + ordered + "] } DEF W Switch { whichChoice 0 choice [ DEF WA Transform2D { children "
        + box("0.5 0.5 0", "40 20")
        + "} Transform2D { children Shape { geometry Circle { radius 15 } } } ] } "
        + "DEF L Transform2D { translation 60 40 children Layer2D { size 60 40 background Background2D { "
          "backColor 0.2 0 0.2 } children "
        + box("0 0.5 0.5", "30 30") + "} } DEF P Tile { at -30 30 } DEF Q Tile { at 90 -60 } "
        + R"(DEF F Transform2D { children Shape { appearance Appearance { material DEF FM Material2D {
            emissiveColor 1 0.5 0 filled TRUE transparency 0.5 } } geometry Rectangle { size 50 30 } } }
           DEF E Transform2D { children Shape { appearance Appearance { material Material2D { emissiveColor
            0 1 0 lineProps LineProperties { lineColor 1 1 1 width 5 } } } geometry Circle { radius 12 } } }
           Group { children [ TouchSensor { } )"
        + box("0.3 0.3 0.3", "8 8") + "] } ] }");
    ASSERT_TRUE(leavesNoTrace(stage));

    // A fixed seed repeats the same changes on each run, so a frame named by the trace can be
    // reached again.
    std::minstd_rand random(7);
    const auto number = [&](int low, int high) { return static_cast<float>(low + random() % (high - low)); };
    const auto move = [&](const std::string& name) {
        stage.field<SG_SFVec2f>(name + ".translation").setValue(number(-150, 150), number(-110, 110));
    };
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // Two frames of changes, the second of which is compared, so that frames that leave out what has
        // not changed follow each other.
        for (int step = 0; step < 2; ++step) {
            move(UT_format("S%d", static_cast<int>(random() % 160)));
            switch (random() % 8) {
            case 0: move("L"); break;
            case 1:
                // The remainder less one gives -1, 0 or 1: no choice, the box WA or the outlined
                // circle.
                stage.field<SG_SFInt32>("W.whichChoice").setValue(static_cast<int>(random() % 3) - 1);
                break;
            case 2:
                // Four numbers serve 70 children, so the other 66 stay last in their own order;
                // with values from 0 to 4, equal numbers occur too.
                stage.field<SG_MFFloat>("O.order").setValues(
                    std::vector{number(0, 5), number(0, 5), number(0, 5), number(0, 5)});
                break;
            case 3: stage.field<SG_SFVec2f>("P.at").setValue(number(-100, 100), number(-100, 100)); break;
            case 4: move("F"); break;
            case 5: move("E"); break;
            case 6: move("WA"); break;
            default:
                stage.field<SG_SFColor>("FM.emissiveColor").setValue(number(0, 2), 0, number(0, 2));
                break;
            }
            // Frames 3, 13, 23 and 33 take out the shape with their own number, and four frames
            // later frame - 4 names the same shape to put it back. In between it may still be
            // moved by its name while it is not in the group.
            if (frame % 10 == 3 && step == 0)
                stage.field<SG_MFNode>("G.removeChildren").appendNode(&stage.node(UT_format("S%d", frame)));
            if (frame % 10 == 7 && step == 0)
                stage.field<SG_MFNode>("G.addChildren").appendNode(&stage.node(UT_format("S%d", frame - 4)));
            // The second step draws nothing here: leavesNoTrace below draws its changes and
            // compares them.
            if (step == 0)
                stage.next();
        }
        ASSERT_TRUE(leavesNoTrace(stage));
    }
}

TEST(Drawing, ResizingRedrawsTheWholeFrame)
{
    Stage stage("Group { children [ Background2D { backColor 0 0 1 } " + box("1 0 0", "1 1") + "] }", false);
    // A unit is now 250 pixels, so the box spans 125 to 374: column 370 is red and 380 blue. At
    // the old scale it would end before 330. The corner (499, 399) did not exist in the old frame.
    ASSERT_TRUE(stage.display.resize(500, 400));
    const Picture picture = stage.next();
    EXPECT_EQ(picture.at(499, 399), kBlue);
    EXPECT_EQ(picture.at(250 + 120, 200), kRed);
    EXPECT_EQ(picture.at(250 + 130, 200), kBlue);
}

TEST(Drawing, BackgroundsFormAStack)
{
    // The first background is bound without being asked. Binding B puts it over A, which loses
    // isBound but stays beneath, so unbinding B brings A back.
    Stage stage(
        R"(Group { children [ DEF A Background2D { backColor 1 0 0 } DEF B Background2D { backColor 0 1 0 }
        DEF C Background2D { backColor 0 0 1 } ] })");
    const auto bind = [&](const char* path, bool value) { stage.field<SG_SFBool>(path).setValue(value); };
    EXPECT_EQ(stage.picture().at(0, 0), kRed);
    EXPECT_TRUE(stage.field<SG_SFBool>("A.isBound").getValue());

    bind("B.set_bind", true);
    EXPECT_EQ(stage.next().at(0, 0), kGreen);
    EXPECT_FALSE(stage.field<SG_SFBool>("A.isBound").getValue());
    bind("B.set_bind", false);
    EXPECT_EQ(stage.next().at(319, 239), kRed);

    // B is no longer bound, so destroying it changes nothing, whereas destroying A empties the
    // stack. C does not step in by itself; it shows only after its own set_bind, and black returns
    // when it is destroyed.
    stage.node("B").destroy();
    EXPECT_EQ(stage.next().at(0, 0), kRed);
    stage.node("A").destroy();
    EXPECT_EQ(stage.next().at(0, 0), 0u) << "C was never bound";
    bind("C.set_bind", true);
    EXPECT_EQ(stage.next().at(0, 0), kBlue);
    stage.node("C").destroy();
    EXPECT_EQ(stage.next().at(0, 0), 0u);
}

TEST(Drawing, AbsurdNumbersAreHarmless)
{
    Stage stage(R"(DEF T Transform2D { children [ Shape { appearance DEF A Appearance { material Material2D {
            filled TRUE lineProps DEF L LineProperties { } } } geometry DEF R Rectangle { } }
        Shape { appearance USE A geometry DEF C Circle { } } ] })");
    // Each value is first tried as a size and radius under an ordinary scale, then also as line
    // width and scale. The mouse move makes the scene look for what is under the pointer through
    // that scale, which for 0 cannot be inverted. The scale is set back so that the next value
    // meets the shapes first.
    for (const float value : {NAN, INFINITY, -INFINITY, 3e38f, -1e9f, 1e-30f, 0.0f}) {
        stage.field<SG_SFVec2f>("R.size").setValue(value, value);
        stage.field<SG_SFFloat>("C.radius").setValue(value);
        stage.next();
        stage.field<SG_SFFloat>("L.width").setValue(value);
        stage.field<SG_SFVec2f>("T.scale").setValue(value, 1);
        stage.next();
        stage.mouse(AV_Event::Type::kMove, 160, 120);
        stage.field<SG_SFVec2f>("T.scale").setValue(1, 1);
    }
    // After the last value an ordinary size has to draw as a full frame does, so nothing of the
    // earlier numbers may linger in the bounds.
    stage.field<SG_SFVec2f>("R.size").setValue(100, 50);
    EXPECT_TRUE(leavesNoTrace(stage));
}

TEST(SceneRoot, FollowsTheUpdatesOfItsStream)
{
    const std::string scene = R"(Update { action "SCENEREPLACE" node Shape { geometry Rectangle { size 50 50 }
            appearance Appearance { material DEF M Material2D { filled TRUE emissiveColor 1 0 0 } } } }
        Update { action "REPLACE" what "FIELD" time 1000 absoluteTime TRUE ID "M.emissiveColor" value "0 1 0" })";
    Stage stage(scene);
    // The update's time is in milliseconds, so it falls due at 1 s. While the scene is stopped,
    // 1.1 s passes without it; once started again, the scene catches up by 1.2 s.
    EXPECT_EQ(stage.at(0.9).at(160, 120), kRed);
    ASSERT_EQ(stage.scene().stop(), kOk);
    EXPECT_EQ(stage.at(1.1).at(160, 120), kRed);
    ASSERT_EQ(stage.scene().start(1.1), kOk);
    EXPECT_EQ(stage.at(1.2).at(160, 120), kGreen);

    // The folder is declared first and so goes last, after the settings that name files in it have
    // been put back.
    const TempDir folder;
    const ScopedConfig frozen("presenter.onlyFirstUpdate", "TRUE");
    const ScopedConfig xml("scenedump.output", folder.path("dump.xml"));
    const ScopedConfig text("wrldump.output", folder.path("dump.wrl"));
    // This scene is a temporary, destroyed at the end of the statement and so before the dumps are
    // read. Red at 1.2 s shows that the REPLACE was not applied.
    EXPECT_EQ(Stage(scene).at(1.2).at(160, 120), kRed);
    for (const char* name : {"dump.xml", "dump.wrl"}) {
        const std::string dump = readText(folder.path(name));
        // The inner search finds the first Rectangle and the outer one starts 30 characters later.
        // If there is no second one, find returns npos, which is not below the size.
        EXPECT_LT(dump.find("Rectangle", dump.find("Rectangle") + 30), dump.size())
            << "two dumps in " << dump;
    }
}

TEST(SceneRoot, TellsWhatIsRoutedFromAFieldOfEachCommandThatChangesIt)
{
    // The first frame at 2.5 applies the commands of 1 s and 2 s together, as a seek or a late frame does;
    // those of 2 s come in one unit.
    const std::string scene = R"(Update { action "SCENEREPLACE" node Group { children [
            DEF T Transform2D { children Shape { geometry Rectangle { size 20 20 }
                appearance Appearance { material Material2D { filled TRUE emissiveColor 1 0 0 } } } }
            DEF S Script { eventIn SFVec2f moved  url "javascript: function moved(v) { print('moved ' + v[0]); }" }
        ] } value "ROUTE T.translation_changed TO S.moved" }
        Update { time 1000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "10 0" }
        Update { time 2000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "20 0" }
        Update { time 2000 absoluteTime TRUE action "REPLACE" what "FIELD" ID "T.translation" value "30 0" })";
    // The log is captured before the scene exists, so no line that the script prints can be
    // missed.
    const LogCapture log;
    Stage stage(scene);
    // At 30 the box, 20 wide, ends in column 199, the one tested; at 20 it would end in column
    // 189. The picture shows only the last value, while the script has to hear of the two before
    // it as well, in order.
    EXPECT_EQ(stage.at(2.5).at(160 + 30 + 9, 120), kRed);
    EXPECT_THAT(printedLines(log.text()), testing::ElementsAre("moved 10", "moved 20", "moved 30"));
}

TEST(SceneRoot, NeedsAnOpenSceneStream)
{
    RE_Renderer renderer;
    // One handle is empty and the other names a file that does not exist. After the failed init()
    // an event has to be refused with the same error, and destroy() still has to succeed.
    for (const ML_MediaHandle& media :
         {ML_MediaHandle(), ML_MediaObject::openURL("file:/no/such.mp4", nullptr)}) {
        AV_Scene scene(renderer, media, nullptr);
        EXPECT_EQ(scene.init(), kInternalError);
        AV_Event event;
        EXPECT_EQ(scene.processEvent(event), kInternalError);
        EXPECT_EQ(scene.destroy(), kOk);
    }
}

} // namespace
