// Face sets, curves and wide lines, with Cairo as the judge of what they cover.

#include "tests/player/presenter/Frames.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <array>
#include <cairo.h>
#include <cmath>
#include <numbers>
#include <random>

namespace {

using namespace std::string_literals;

// Packed as 0xRRGGBB, the layout of CAIRO_FORMAT_RGB24 without its unused top byte, so one
// constant serves for comparing pixels that the stage drew and pixels that Cairo drew.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// Left open on purpose: the text that follows must close the children list and the Group with "]
// }". The sensor is a sibling of the shape under test, which is what makes that shape sensitive,
// and isSensitiveAt has nothing to find without it.
const std::string kSensor = "Group { children [ TouchSensor { } ";

/// What Cairo paints on a frame of the stage's size and background, in the coordinates of a scene.
Picture paintWithCairo(uint32_t background, const std::function<void(cairo_t*)>& paint)
{
    // Cairo writes straight into the pixels of this picture, which therefore has to keep its size
    // and storage while the surface exists. RGB24 takes four bytes a pixel, hence the stride of 4
    // * width.
    Picture picture(Stage::kWidth, Stage::kHeight, background);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<uint8_t*>(picture.pixels.data()), CAIRO_FORMAT_RGB24, picture.width, picture.height,
        4 * picture.width);
    cairo_t* cairo = cairo_create(surface);
    // Puts the origin in the middle of the frame with y upwards. On a frame of 320 by 240 the
    // scene's (-100, 10) lands at column 60, row 110. The translation must come before the flip:
    // after it, moving by +120 would go up instead of down and leave the origin outside the frame.
    cairo_translate(cairo, picture.width / 2.0, picture.height / 2.0);
    cairo_scale(cairo, 1, -1);
    paint(cairo);
    // The context goes first and then the surface. Destroying the surface finishes what is still
    // pending on it, so the pixels are complete when the picture is returned.
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return picture;
}

/// Draws in white on black, in the coordinates of a scene. With a width, only the outline.
Picture drawWithCairo(const std::function<void(cairo_t*)>& addPath, double outlineWidth = 0)
{
    // One path serves two purposes. Filled, it gives the expected coverage, and Cairo closes open
    // subpaths for that by itself. Stroked, it gives a band around the edge, and there an open
    // path stays open, so a caller who wants the closing edge in the band must close the path.
    return paintWithCairo(0, [&](cairo_t* cairo) {
        addPath(cairo);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        // Even-odd makes a subpath inside another a hole whichever way round either of them runs,
        // so the corners of a hole can be listed in either direction.
        cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
        // Round joins keep the band at half its width from a corner in every direction. A mitre
        // would stretch far beyond a sharp corner and hide pixels that should be compared.
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cairo, outlineWidth);
        (outlineWidth > 0 ? cairo_stroke : cairo_fill)(cairo);
    });
}

void addPolygon(cairo_t* cairo, std::initializer_list<AV_Vector2> corners)
{
    // Detaches the polygon from whatever the path held before. Without a current point the first
    // cairo_line_to acts as a move, so the loop needs no special case for the first corner, and
    // several polygons can be added to one path.
    cairo_new_sub_path(cairo);
    for (const auto& [x, y] : corners)
        cairo_line_to(cairo, x, y);
    // Closing matters for the stroke: without it the edge from the last corner to the first would
    // have no band around it.
    cairo_close_path(cairo);
}

/// Further than two pixels from the outline, the stage shows what Cairo fills, and is sensitive just there.
testing::AssertionResult coversLikeCairo(Stage& stage, const std::function<void(cairo_t*)>& addPath)
{
    // Taken before the pointer starts to move, so the comparison below is with the frame as the
    // caller left it. A caller that changes a setting of the display has to draw again first, or
    // the old frame is judged.
    const Picture drawn = stage.picture();
    const Picture filled = drawWithCairo(addPath);
    // A stroke of 4 reaches 2 pixels to either side of the edge, which is the distance promised
    // above.
    const Picture outline = drawWithCairo(addPath, 4);
    // The colours are compared at each pixel outside the band, but the pointer visits only a
    // lattice of columns 4, 17, 30 and so on and rows 7, 18, 29 and so on: at most 25 by 22
    // positions on a frame of 320 by 240. The pointer is left where the last sample put it.
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            // Pixels that the band touches even faintly are left out. What remains is wholly
            // inside or wholly outside the shape, so exact equality can be asked for although
            // smoothing and the cutting of curves into chords differ between the two renderers.
            if (outline.at(x, y) != 0)
                continue;
            if (drawn.at(x, y) != filled.at(x, y)) {
                keepPicture("unlike-cairo", drawn);
                return testing::AssertionFailure() << "the fills differ at " << x << ", " << y;
            }
            // These samples miss the edges between triangles, on which nothing is hit.
            if (x % 13 == 4 && y % 11 == 7 && isSensitiveAt(stage, x, y) != (filled.at(x, y) != 0))
                return testing::AssertionFailure() << "the hit test is wrong at " << x << ", " << y;
        }
    }
    return testing::AssertionSuccess();
}

TEST(FaceSet, FillsAndHitsEveryFace)
{
    const std::string points = R"(coord Coordinate2D { point [ -140.5 -90, 0 -90, 0 90, -70 -30.5, -140.5 90,
        30 -60, 130.5 60, 130.5 -60, 30 60 ] })";
    // Point 3 at (-70, -30.5) is pushed in between the two upper corners, which makes the face
    // concave. Filling its hull, or a fan of triangles from its first corner, would show up as
    // white in the notch.
    const auto notch = [](cairo_t* cairo) {
        addPolygon(cairo, {{-140.5, -90}, {0, -90}, {0, 90}, {-70, -30.5}, {-140.5, 90}});
    };
    // The second list checks what is passed over. 99 and 9 are beyond the nine points (0 to 8), -5
    // is neither a point nor the end of a face, the doubled -1 encloses an empty face, and 5 6 has
    // too few corners for an area. What is left is 0 1 2 3 4, the notch. The first list also
    // leaves its last face without a -1, while the third ends it with one.
    const struct {
        std::string fields;
        std::function<void(cairo_t*)> path;
    } cases[] = {
        {"convex FALSE coordIndex [ 0 1 2 3 4 -1 5 6 7 8 ]",
         [&](cairo_t* cairo) {
             notch(cairo);
             // The corners are out of order, so this outline crosses itself, and even-odd leaves
             // two triangles that meet in the middle. The third case lists the same four points in
             // order and must give the whole rectangle.
             addPolygon(cairo, {{30, -60}, {130.5, 60}, {130.5, -60}, {30, 60}});
         }},
        {"convex FALSE coordIndex [ 99 0 1 -5 2 3 4 -1 -1 5 6 -1 9 ]", notch},
        {"coordIndex [ 0 1 3 -1 5 7 6 8 -1 ]",
         [](cairo_t* cairo) {
             addPolygon(cairo, {{-140.5, -90}, {0, -90}, {-70, -30.5}});
             addPolygon(cairo, {{30, -60}, {130.5, -60}, {130.5, 60}, {30, 60}});
         }},
    };
    for (const auto& [fields, path] : cases) {
        Stage stage(kSensor + filledShape("1 1 1", "IndexedFaceSet2D { " + points + fields + " }") + "] }");
        EXPECT_TRUE(coversLikeCairo(stage, path)) << fields;
    }

    // Without coordIndex the points form one face in their own order. Here convex TRUE is said of
    // an outline that is not convex, and the notch must still stay open: a fan from the first
    // point would cover (-70, -10), for its edge to (0, 90) passes x = -70 at a height of about 0.
    Stage unindexed(kSensor + filledShape("1 1 1", R"(IndexedFaceSet2D { convex TRUE
        coord Coordinate2D { point [ -140.5 -90, 0 -90, 0 90, -70 -30.5, -140.5 90 ] } })")
                    + "] }");
    EXPECT_TRUE(coversLikeCairo(unindexed, notch));
}

/// Two squares, around columns 110 and 210.
std::string twoFaces(const std::string& fields)
{
    // The lower left corner comes first and the rest follow counterclockwise. With its separator
    // coordIndex has nine entries, which matters for lists that run parallel to it. The given
    // fields go in last, before the closing brace, and the names F and C let a test change the
    // indices or the points later.
    return R"(DEF F IndexedFaceSet2D { coordIndex [ 0 1 2 3 -1 4 5 6 7 ] coord DEF C Coordinate2D {
        point [ -90 -40, -10 -40, -10 40, -90 40, 10 -40, 90 -40, 90 40, 10 40 ] } )"
           + fields + "}";
}

TEST(FaceSet, UsesOnlyTheColoursThatFit)
{
    // Two colours suffice for two faces but not for eight corners. That is why the last case,
    // which gives them per vertex and without indices, falls back to the blue of the material.
    const std::string two = " color Color { color [ 1 0 0, 0 1 0 ] } ";
    // An index list counts only if it fits. With [ 1 2 ] the 2 is beyond the two colours, so the
    // list is dropped and the faces take the colours in order, red then green. With [ 1 -9 ] both
    // faces are expected in green. In the case with convex FALSE the face has a single colour,
    // that of its last corner: 0 0 0 1 gives green, 1 1 1 0 gives red.
    const struct {
        std::string fields;
        uint32_t left, right;
    } cases[] = {
        {"colorPerVertex FALSE" + two, kRed, kGreen},
        {"colorPerVertex FALSE convex FALSE colorIndex [ 1 0 ]" + two, kGreen, kRed},
        {"colorPerVertex FALSE colorIndex [ 1 2 ]" + two, kRed, kGreen},
        {"colorPerVertex FALSE colorIndex [ 1 -9 ]" + two, kGreen, kGreen},
        {"colorPerVertex FALSE color Color { color [ 1 0 0 ] }", kBlue, kBlue},
        {"colorIndex [ 1 1 1 1 -1 0 0 0 0 ]" + two, kGreen, kRed},
        {"convex FALSE colorIndex [ 0 0 0 1 -1 1 1 1 0 ]" + two, kGreen, kRed},
        {two, kBlue, kBlue},
    };
    for (const auto& [fields, left, right] : cases) {
        const Picture picture = Stage(filledShape("0 0 1", twoFaces(fields))).picture();
        // Pixel (110, 120) is the middle of the left square. A face that blended its corners would
        // show a mixture there, so an exact match also proves that it has one colour.
        EXPECT_EQ(picture.at(110, 120), left) << fields;
        EXPECT_EQ(picture.at(210, 120), right) << fields;
    }

    // The corners of the left square get red, green, green and red, so the colour changes from the
    // left edge to the right one. Column 90 is a quarter of the way from column 70 to column 150:
    // three quarters of red are 191, and one quarter of green is 64.
    Stage shaded(filledShape("0 0 1", twoFaces("colorIndex [ 0 1 1 0 -1 0 0 0 0 ]" + two)));
    EXPECT_NEAR(shaded.picture().at(90, 120) >> 16, 191, 5);
    EXPECT_NEAR(shaded.picture().at(90, 120) >> 8 & 0xFF, 64, 5);
    // Nine entries, one for each entry of coordIndex, the separator included. The value in the
    // separator's place is 1 and not -1, and the list has to be accepted all the same.
    shaded.field<SG_MFInt32>("F.set_colorIndex").setValues(std::vector(9, 1));
    EXPECT_EQ(shaded.next().at(90, 120), kGreen);
}

TEST(FaceSet, MapsItsTextureByGivenOrGeneratedCoordinates)
{
    const std::string corners = "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } ";
    // The image below is listed from its bottom row up: red and green below, blue and white above.
    // With [ 2 3 0 1 ] the lower left corner takes texture point 2, which is (1, 1) and white, and
    // the upper left takes point 1, which is (1, 0) and green: the image turned by half.
    const struct {
        std::string fields;
        uint32_t topLeft, bottomLeft, topRight;
    } cases[] = {
        {corners + "texCoordIndex [ 0 1 2 3 -1 0 1 2 3 ]", kBlue, kRed, kWhite},
        {corners + "texCoordIndex [ 2 3 0 1 -1 0 1 2 3 ]", kGreen, kWhite, kRed},
        {corners + "texCoordIndex [ 2 3 0 1 ]", kBlue, kRed, kWhite}, // too short, so the points' own indices
        {"", kBlue, kRed, kBlue},                                     // one image over both faces
    };
    // Both settings must give the same mapping, so the texture may not depend on how a face is cut
    // into triangles.
    for (const char* convex : {"convex TRUE ", "convex FALSE "}) {
        for (const auto& [fields, topLeft, bottomLeft, topRight] : cases) {
            const Picture picture =
                Stage(R"(Shape { appearance Appearance { material Material2D { filled TRUE }
                texture PixelTexture { image 4 4 3 0xFF0000 0xFF0000 0xFF00 0xFF00 0xFF0000 0xFF0000 0xFF00 0xFF00
                    0xFF 0xFF 0xFFFFFF 0xFFFFFF 0xFF 0xFF 0xFFFFFF 0xFFFFFF } } geometry )"
                      + twoFaces(convex + fields) + "}")
                    .picture();
            // Probes five pixels inside three corners of the left square. Without coordinates the
            // image spans x from -90 to 90, and column 145 is only about 0.42 of the way across,
            // still in the left half: blue instead of white.
            EXPECT_EQ(picture.at(75, 85), topLeft) << convex << fields;
            EXPECT_EQ(picture.at(75, 155), bottomLeft) << convex << fields;
            EXPECT_EQ(picture.at(145, 85), topRight) << convex << fields;
        }
    }
}

TEST(FaceSet, MorphsAndOutlivesItsLists)
{
    // The face has indices before it has points, since C starts empty and is filled by the first
    // value of the interpolator. Each key holds four points, one for each corner.
    Stage stage("Group { children [ " + filledShape("1 0 0", R"(DEF F IndexedFaceSet2D { convex FALSE
            coordIndex [ 0 1 2 3 ] coord DEF C Coordinate2D { } })")
                + R"(DEF T TimeSensor { cycleInterval 2 } DEF I CoordinateInterpolator2D { key [ 0 1 ]
            keyValue [ -110 -10, -90 -10, -90 10, -110 10,  90 -50, 110 -50, 110 50, 90 50 ] } ] }
        ROUTE T.fraction_changed TO I.set_fraction  ROUTE I.value_changed TO C.point)");
    // As Cairo does, the square covers the pixels between its corners: from 100 to 119 at first.
    for (const auto& [time, ink] : {std::pair{0.5, RE_Rectangle(100, 100, 119, 139)},
                                    {1.5, RE_Rectangle(200, 80, 219, 159)},
                                    {2.5, RE_Rectangle(250, 70, 269, 169)}}) {
        // The cycle lasts 2, so time 0.5 is fraction 0.25. The left edge is then at -110 + 0.25 *
        // 200 = -60, column 100, and the top at 10 + 0.25 * 40 = 20, row 100. At 2.5 the cycle has
        // ended and the last key holds. Rectangles include their right and bottom pixels, hence
        // 119 and not 120.
        EXPECT_EQ(inkOf(stage.at(time)), ink) << time;
    }

    // Leaves (90, -50), (110, -50) and (110, 50), the half of the square below its diagonal. Pixel
    // (253, 90) lies above the diagonal and must have been cleared, and (267, 150) lies below it
    // and stays red.
    const int32_t lowerRight[] = {0, 1, 2};
    stage.field<SG_MFInt32>("F.set_coordIndex").setValues(lowerRight);
    EXPECT_TRUE(leavesNoTrace(stage));
    EXPECT_EQ(stage.picture().at(253, 90), 0u);
    EXPECT_EQ(stage.picture().at(267, 150), kRed);
    // The face set must cope with the loss of its points: it stays in the scene and draws nothing.
    // An inverted rectangle is what inkOf returns for a frame that is black throughout.
    stage.node("C").destroy();
    EXPECT_TRUE(inkOf(stage.next()).isInverted());
}

std::string curve(const std::string& points, const std::string& fields)
{
    // K and C are fixed names, by which tests reach the types, the fineness and the points. A
    // scene can hold one such curve, and further places for it say USE K.
    return "DEF K Curve2D { point DEF C Coordinate2D { point [ " + points + " ] } " + fields + " }";
}

TEST(Curve, FillsAndHitsAsAPathAndAsTriangles)
{
    // An arch, with a hole in it in the first case.
    const auto arch = [](cairo_t* cairo) {
        cairo_move_to(cairo, -90, -60);
        cairo_curve_to(cairo, -30, 100, 30, 100, 90, -60);
        cairo_close_path(cairo);
    };
    const std::string archPoints = "-90 -60, -30 100, 30 100, 90 -60";
    // Type 2 takes three points for a cubic, 3 takes two and mirrors the missing control point, 1
    // draws a line to one point and 0 moves to one. In [ 7 -1 2 2 ] the first two entries add
    // nothing and use up no points, and the second 2 finds one point where it needs three and is
    // dropped. Points left over after the last type are ignored, as in the last case.
    const struct {
        std::string geometry;
        std::function<void(cairo_t*)> path;
    } cases[] = {
        {curve(archPoints + ", -30 -40, 30 -40, 0 20", "type [ 2 0 1 1 ]"),
         [&](cairo_t* cairo) {
             arch(cairo);
             addPolygon(cairo, {{-30, -40}, {30, -40}, {0, 20}});
         }},
        // The mirrored control point lies outside the box of the others.
        {curve("-120 0, -100 40, -20 -110, 0 0, 100 30, 120 0, 120 -90, -120 -90", "type [ 2 3 1 1 ]"),
         [](cairo_t* cairo) {
             cairo_move_to(cairo, -120, 0);
             cairo_curve_to(cairo, -100, 40, -20, -110, 0, 0);
             // The first control point is the previous one, (-20, -110), mirrored in the joint (0,
             // 0), which gives (20, 110).
             cairo_curve_to(cairo, 20, 110, 100, 30, 120, 0);
             cairo_line_to(cairo, 120, -90);
             cairo_line_to(cairo, -120, -90);
             cairo_close_path(cairo);
         }},
        {curve(archPoints, ""), arch},
        {curve(archPoints + ", 150 100", "type [ 7 -1 2 2 ]"), arch},
        {curve(archPoints + ", 150 100, -150 100", "type [ 2 ]"), arch},
    };
    for (const auto& [geometry, path] : cases) {
        Stage stage(kSensor + filledShape("1 1 1", geometry) + "] }");
        EXPECT_TRUE(coversLikeCairo(stage, path)) << geometry;
        // Low quality fills the curve as triangles instead of as a path. The redraw is needed
        // because coversLikeCairo judges the frame drawn last, which would still show the path.
        stage.display.setHighQuality(false);
        stage.redraw();
        EXPECT_TRUE(coversLikeCairo(stage, path)) << geometry << " at low quality";
    }
}

TEST(Curve, WhoseTrianglesWouldPassTheMemoryOfTheScenesIsNotFilled)
{
    const std::vector<float> square{-100, -50, -100, 50, 100, 50, 100, -50};
    Stage stage(kSensor + filledShape("1 1 1", curve("-100 -50, -100 50, 100 50, 100 -50", "")) + "] }");
    stage.display.setHighQuality(false);
    stage.redraw();
    // An ellipse of 5,000 lines: 60 KB of them, and 480 KB of triangles and of the tesselator's work.
    constexpr int kCorners = 5'000;
    std::vector<float> ellipse;
    for (int i = 0; i < kCorners; ++i) {
        const double angle = 2 * std::numbers::pi * i / kCorners;
        ellipse.insert(ellipse.end(),
                       {static_cast<float>(100 * std::cos(angle)), static_cast<float>(50 * std::sin(angle))});
    }
    // One type fewer than there are points, because the first point is where the curve starts. The
    // four corners of the square are still in place at this moment, so most of these types have no
    // point yet. The limit is not yet in force either, so that it meets the ellipse alone.
    stage.field<SG_MFInt32>("K.type").setValues(std::vector<int32_t>(kCorners - 1, 1));
    {
        // The limit holds up to the end of this block, and the frame has to be drawn within it to
        // be refused.
        const ScopedConfig limit("scene.maxMemory", "0.4");
        const LogCapture log;
        stage.field<SG_MFVec2f>("C.point").setValues(ellipse);
        EXPECT_TRUE(inkOf(stage.next()).isInverted());
        EXPECT_EQ(log.count("as much as scene.maxMemory allows"), 1u);
    }
    // Goes by way of the square, with a frame drawn, so that the ellipse returns as a change of
    // the points and its triangles are made anew, now without the limit. That it then shows proves
    // that the refusal was not for good.
    stage.field<SG_MFVec2f>("C.point").setValues(square);
    stage.next();
    stage.field<SG_MFVec2f>("C.point").setValues(ellipse);
    EXPECT_FALSE(inkOf(stage.next()).isInverted());
}

TEST(Curve, WhosePathWouldPassTheMemoryOfTheScenesIsNotDrawn)
{
    // Cubics that each cross the frame: the rasterizer cuts each into dozens of pieces, and those into
    // edges: some 10 MB in all. (Drawn in full, many more take minutes under a sanitizer on a busy machine.)
    std::minstd_rand random;
    // The subtraction stands outside the cast because the generator's values are unsigned, and a
    // negative difference would wrap. A range of 150 gives -150 to 149. The generator has its
    // default seed, so the test draws the same curve on each run.
    const auto coordinate = [&](int range) { return static_cast<int>(random() % (2 * range)) - range; };
    std::string points = "0 0";
    std::string types = "type [";
    for (int i = 0; i < 5'000; ++i) {
        for (int k = 0; k < 3; ++k)
            points += UT_format(", %d %d", coordinate(150), coordinate(110));
        types += " 2";
    }
    types += " ]";
    // The same curve is filled first and then only outlined, for the two take different ways to
    // their edges, and both must respect the limit.
    for (const std::string& shape :
         {filledShape("1 1 1", curve(points, types)),
          "Shape { appearance Appearance { material Material2D { emissiveColor 1 1 1 } } geometry "
              + curve(points, types) + " }"}) {
        {
            // The limit and the log are declared before the stage, so they outlive it and cover
            // its destruction too.
            const ScopedConfig limit("scene.maxMemory", "2");
            const LogCapture log;
            Stage stage(kSensor + shape + "] }");
            stage.next();
            EXPECT_TRUE(inkOf(stage.next()).isInverted()) << shape.substr(0, 80);
            // More than one frame has been asked for by now, but the refusal may be logged once
            // only, not with each frame.
            EXPECT_EQ(log.count("as much as scene.maxMemory allows"), 1u);
        }
        // The control: the same scene without the limit does show something, so the black frame
        // above was due to the limit and not to a curve that has nothing to draw.
        Stage stage(kSensor + shape + "] }");
        EXPECT_FALSE(inkOf(stage.picture()).isInverted());
    }
}

TEST(IndexedLineSet2D, WhoseLinesWouldPassTheMemoryOfTheScenesAreNotDrawn)
{
    // One polyline of 20,000 segments: its outline and the edges of its coverage take some 20 MB while it is
    // drawn, a width of its own or not.
    std::minstd_rand random;
    const auto coordinate = [&](int range) { return static_cast<int>(random() % (2 * range)) - range; };
    std::string points, indices;
    for (int i = 0; i <= 20'000; ++i) {
        // The points stay within 40 by 30 of the centre, so the 20,000 segments cross one another
        // over and over on a small part of the frame. The memory goes into the number of edges,
        // not into the area covered.
        points += UT_format("%d %d, ", coordinate(40), coordinate(30));
        indices += UT_format("%d ", i);
    }
    // Begins in the middle of a Shape and closes it: the last brace belongs to the Shape opened
    // further down, where the material is put in front.
    const std::string lines = "geometry IndexedLineSet2D { coord Coordinate2D { point [ " + points
                              + " ] } coordIndex [ " + indices + " ] } }";
    for (const std::string& material :
         {std::string("emissiveColor 1 1 1"),
          std::string("emissiveColor 1 1 1 lineProps LineProperties { lineColor 1 1 1 width 3 } ")}) {
        const std::string shape =
            "Shape { appearance Appearance { material Material2D { " + material + " } } " + lines;
        {
            const ScopedConfig limit("scene.maxMemory", "8");
            const LogCapture log;
            Stage stage(kSensor + shape + "] }");
            stage.next();
            EXPECT_TRUE(inkOf(stage.next()).isInverted()) << material;
            EXPECT_EQ(log.count("as much as scene.maxMemory allows"), 1u);
        }
        Stage stage(kSensor + shape + "] }");
        stage.next();
        EXPECT_FALSE(inkOf(stage.next()).isInverted()) << material;
    }
}

TEST(Curve, OfAHundredThousandLinesIsFilledInFull)
{
    // An ellipse of that many lines, filled at low quality too: the tesselator gives up on more than 10,003.
    for (const int corners : {5'000, 20'000, 100'000}) {
        std::string points, types = "type [";
        for (int i = 0; i < corners; ++i) {
            const double angle = 2 * std::numbers::pi * i / corners;
            points += UT_format("%.4f %.4f, ", 120 * std::cos(angle), 80 * std::sin(angle));
            // The first point needs no type, so there is one type fewer than there are points.
            types += i > 0 ? " 1" : "";
        }
        const auto ellipse = [corners](cairo_t* cairo) {
            for (int i = 0; i < corners; ++i) {
                const double angle = 2 * std::numbers::pi * i / corners;
                cairo_line_to(cairo, 120 * std::cos(angle), 80 * std::sin(angle));
            }
            cairo_close_path(cairo);
        };
        const LogCapture log;
        Stage stage(kSensor + filledShape("1 1 1", curve(points, types + " ]")) + "] }");
        // The order counts: the stage is left at low quality, and the check of the smooth
        // continuation further down relies on that to reach the tesselator.
        for (const bool highQuality : {true, false}) {
            stage.display.setHighQuality(highQuality);
            stage.redraw();
            keepPicture(UT_format("ellipse-%d%s", corners, highQuality ? "" : "-coarse"), stage.picture());
            EXPECT_TRUE(coversLikeCairo(stage, ellipse)) << corners << (highQuality ? "" : " at low quality");
        }
        // Covers both qualities, also for the 20,000 and 100,000 lines that are beyond the
        // tesselator. They must be filled in some other way, without a message.
        EXPECT_EQ(log.count("too intricate"), 0u) << corners;

        // A smooth continuation is left to the tesselator, and it says that it gives up.
        if (corners == 20'000) {
            // The 3 takes two points, so 19,997 lines, the starting point and these two use up
            // exactly the 20,000 points.
            std::vector<int32_t> smooth(corners - 3, 1);
            smooth.push_back(3);
            stage.field<SG_MFInt32>("K.type").setValues(smooth);
            stage.next();
            stage.redraw();
            // The curve is drawn twice, by next and by redraw, and yet the message may come once
            // only.
            EXPECT_EQ(log.count("too intricate"), 1u);
        }
    }
}

double area(const Picture& picture)
{
    // The green channel stands for the coverage, so this holds for white or grey on black. A fully
    // covered pixel counts 1 and a half covered one about 0.5, which makes the sum the area in
    // pixels, independent of how the smoothing spreads it along the edges.
    double sum = 0;
    for (const uint32_t pixel : picture.pixels)
        sum += (pixel >> 8 & 255) / 255.0;
    return sum;
}

TEST(FaceSet, ConvexFacesOfMoreThanThreeCornersAreSmoothAsCairoFillsThem)
{
    // Counts the pixels of the smooth edge, those neither black nor full. The area alone would not
    // do: a face with jagged edges can have nearly the right area but has no such pixels.
    const auto partlyCovered = [](const Picture& picture) {
        return std::ranges::count_if(picture.pixels, [](uint32_t pixel) {
            const uint32_t level = pixel >> 8 & 255;
            return level > 0 && level < 255;
        });
    };
    const Stage stage(filledShape("1 1 1", R"(IndexedFaceSet2D { convex TRUE coordIndex [ 0 1 2 3 4 ]
        coord Coordinate2D { point [ -100 -20, 10 -90.5, 120 -10, 90 70.5, -40 80 ] } })"));
    const Picture cairo = drawWithCairo([](cairo_t* cairo) {
        addPolygon(cairo, {{-100, -20}, {10, -90.5}, {120, -10}, {90, 70.5}, {-40, 80}});
    });
    keepPicture("convex-face", stage.picture());
    // Sixteen samples a pixel miss the slightest coverage that Cairo finds.
    EXPECT_NEAR(static_cast<double>(partlyCovered(stage.picture())),
                static_cast<double>(partlyCovered(cairo)), 0.25 * static_cast<double>(partlyCovered(cairo)));
    // Much narrower than the tolerance for the number of edge pixels: faint pixels may be missed,
    // but what they add to the area is tiny.
    EXPECT_NEAR(area(stage.picture()), area(cairo), 0.002 * area(cairo));
}

/// Two by two texels, top row first, and the PixelTexture that lists them from the bottom row up.
constexpr std::array<uint32_t, 4> kQuadrants = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
const std::string kQuadrantTexture = "PixelTexture { image 2 2 3 0x0000FF 0xFFFF00 0xFF0000 0x00FF00 }";

/// Cairo's fill of a path with the quadrants stretched over a box, in the scene's coordinates turned by an
/// angle, and sampled at the nearest texel.
Picture texturedByCairo(double angle, const std::function<void(cairo_t*)>& addPath, AV_Vector2 topLeft,
                        AV_Vector2 bottomRight)
{
    // A copy, because Cairo wants writable pixels. It lives in this function and not in the
    // lambda, since the context keeps the pattern as its source, and with it these texels, until
    // paintWithCairo destroys it.
    std::array<uint32_t, 4> texels = kQuadrants;
    return paintWithCairo(0, [&](cairo_t* cairo) {
        // The turn has to come before the path and before cairo_set_source, which ties the pattern
        // to the coordinates in force at that moment. Turned later, the texels would stay upright
        // within a turned shape.
        cairo_rotate(cairo, angle);
        addPath(cairo);
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<uint8_t*>(texels.data()), CAIRO_FORMAT_RGB24, 2, 2, 8);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        // A sample that falls just outside the image takes the nearest border texel. Otherwise it
        // would be transparent, and the rim of the shape would darken for a reason other than
        // coverage.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        const double width = bottomRight.x - topLeft.x, height = topLeft.y - bottomRight.y;
        cairo_matrix_t toTexels;
        // A pattern's matrix leads from the scene to the texels, not the other way. For the
        // rectangle, 150 wide with its left at -75, x becomes 2 / 150 * x + 1, which is 0 at the
        // left edge and 2 at the right one. The factor for y is negative, as rows of texels count
        // downwards.
        cairo_matrix_init(&toTexels, 2 / width, 0, 0, -2 / height, -2 * topLeft.x / width,
                          2 * topLeft.y / height);
        cairo_pattern_set_matrix(pattern, &toTexels);
        cairo_set_source(cairo, pattern);
        cairo_fill(cairo);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(image);
    });
}

/// Pixels that are neither the black background nor a texel.
size_t countMixed(const Picture& picture)
{
    return static_cast<size_t>(std::ranges::count_if(picture.pixels, [](uint32_t pixel) {
        // The top byte of a pixel means nothing in this format and would spoil the comparison with
        // the texels. Since the nearest texel is taken, mixtures can come only from the edge of
        // the shape and not from the borders between the quadrants.
        pixel &= 0xFFFFFF;
        return pixel != 0 && std::ranges::find(kQuadrants, pixel) == kQuadrants.end();
    }));
}

TEST(TexturedShapes, HaveTheSmoothEdgesAndTheTexelsOfCairosSurfacePattern)
{
    const struct {
        const char* name;
        float angle;
        std::string geometry;
        std::function<void(cairo_t*)> path;
        // The box over which the image is stretched. For the triangle the scene gives texture
        // coordinates that amount to the same: the corner (110, -40) of a box from (-100, -70) to
        // (110, 90) is at 210 / 210 = 1 across and 30 / 160 = 0.1875 up.
        AV_Vector2 topLeft, bottomRight;
    } cases[] = {
        {"rectangle",
         0.5f,
         "Rectangle { size 150 100 }",
         [](cairo_t* cairo) { cairo_rectangle(cairo, -75, -50, 150, 100); },
         {-75, 50},
         {75, -50}},
        {"circle",
         0.3f,
         "Circle { radius 70 }",
         [](cairo_t* cairo) { cairo_arc(cairo, 0, 0, 70, 0, 2 * std::numbers::pi); },
         {-70, 70},
         {70, -70}},
        {"triangle",
         -0.2f,
         R"(IndexedFaceSet2D { coordIndex [ 0 1 2 ] coord Coordinate2D { point [ -100 -70, 110 -40, -20 90 ] }
            texCoord TextureCoordinate { point [ 0 0, 1 0.1875, 0.381 1 ] } })",
         [](cairo_t* cairo) {
             addPolygon(cairo, {{-100, -70}, {110, -40}, {-20, 90}});
         },
         {-100, 90},
         {110, -70}},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.name);
        const Stage stage(UT_format("Transform2D { rotationAngle %g children Shape { appearance Appearance { "
                                    "texture %s } geometry %s } }",
                                    shape.angle, kQuadrantTexture.c_str(), shape.geometry.c_str()));
        const Picture ours = stage.picture();
        const Picture cairo = texturedByCairo(shape.angle, shape.path, shape.topLeft, shape.bottomRight);
        keepPicture(std::string("textured-") + shape.name, ours);
        keepPicture(std::string("textured-") + shape.name + "-cairo", cairo);
        const double mixed = static_cast<double>(countMixed(ours));
        const double cairoMixed = static_cast<double>(countMixed(cairo));
        // Two conditions work together: the number of mixed pixels shows that the edge is smooth,
        // and the signal-to-noise ratio, that the right texels are in the right places.
        EXPECT_NEAR(mixed, cairoMixed, 0.25 * cairoMixed);
        EXPECT_GT(psnr(ours, cairo), 35);
    }

    // A texel as wide as 30,000 pixels moves by a fraction of a 16.16 step from one pixel to the next.
    // Cairo's matrix is no judge here: it is held in 16.16 as well, and tilts the quadrants.
    const Stage huge(
        UT_format("Transform2D { translation 30 20 rotationAngle 0.3 children Shape { appearance "
                  "Appearance { texture %s } geometry Rectangle { size 60000 40000 } } }",
                  kQuadrantTexture.c_str()));
    // Looks 60 units from the centre into each quadrant, turned by 0.3 and then shifted by (30,
    // 20), as the Transform2D does it. Quadrant 0 at (-60, 60) comes to about (-45, 60), which is
    // pixel (115, 60), and must be red. Odd numbers are on the right, and the first two are at the
    // top, the order of kQuadrants.
    for (size_t quadrant = 0; quadrant < kQuadrants.size(); ++quadrant) {
        const double x = quadrant % 2 ? 60 : -60, y = quadrant < 2 ? 60 : -60;
        const double turnedX = 30 + x * std::cos(0.3) - y * std::sin(0.3);
        const double turnedY = 20 + x * std::sin(0.3) + y * std::cos(0.3);
        EXPECT_EQ(huge.picture().at(160 + static_cast<int>(std::lround(turnedX)),
                                    120 - static_cast<int>(std::lround(turnedY))),
                  kQuadrants[quadrant])
            << quadrant;
    }
}

/// A corner of a face with its colour.
struct ShadedCorner {
    // Position in the scene's coordinates, and red, green and blue from 0 to 1, the range that
    // both a Color node and Cairo's mesh take.
    double x, y;
    std::array<double, 3> color;
};

void addShadedTriangle(cairo_pattern_t* mesh, std::span<const ShadedCorner, 3> corners)
{
    // A patch may have up to four sides. With three corners given, cairo_mesh_pattern_end_patch
    // closes it back to the first, which makes it a triangle. The path has to begin with a move,
    // and the corners' colours are numbered in the order of the path.
    cairo_mesh_pattern_begin_patch(mesh);
    for (size_t i = 0; i < corners.size(); ++i)
        (i == 0 ? cairo_mesh_pattern_move_to : cairo_mesh_pattern_line_to)(mesh, corners[i].x, corners[i].y);
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto& [red, green, blue] = corners[i].color;
        cairo_mesh_pattern_set_corner_color_rgb(mesh, static_cast<unsigned>(i), red, green, blue);
    }
    cairo_mesh_pattern_end_patch(mesh);
}

/// Cairo's fill of shaded triangles, one by one, or with one mesh through the outline of them all.
Picture shadedByCairo(std::span<const ShadedCorner> corners, bool oneByOne,
                      std::initializer_list<AV_Vector2> outline = {})
{
    return paintWithCairo(0, [&](cairo_t* cairo) {
        cairo_pattern_t* mesh = oneByOne ? nullptr : cairo_pattern_create_mesh();
        // Takes the corners three at a time, and a remainder of one or two is left out. One by
        // one, each triangle gets a mesh of its own. Otherwise they all go into one mesh, which is
        // painted after the loop.
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            if (oneByOne)
                mesh = cairo_pattern_create_mesh();
            addShadedTriangle(mesh, corners.subspan(i).first<3>());
            if (oneByOne) {
                // Each triangle is its own path, so it is smoothed on its own. A pixel that two
                // neighbours cover by half each ends up with 1/2 + 1/2 * 1/2 = 3/4 of the colour,
                // and that is the seam the test looks for.
                addPolygon(cairo,
                           {{static_cast<float>(corners[i].x), static_cast<float>(corners[i].y)},
                            {static_cast<float>(corners[i + 1].x), static_cast<float>(corners[i + 1].y)},
                            {static_cast<float>(corners[i + 2].x), static_cast<float>(corners[i + 2].y)}});
                cairo_set_source(cairo, mesh);
                cairo_fill(cairo);
                // The context holds a reference to its source, so the mesh may be released here,
                // after the fill, and the variable used for the next one.
                cairo_pattern_destroy(mesh);
            }
        }
        if (!oneByOne) {
            // Here the outline alone decides the coverage, once for all the triangles, so edges
            // inside it leave no trace. It has to enclose the whole mesh, and without one nothing
            // would be painted.
            addPolygon(cairo, outline);
            cairo_set_source(cairo, mesh);
            cairo_fill(cairo);
            cairo_pattern_destroy(mesh);
        }
    });
}

/// The face set of shaded triangles, each a face of its own.
std::string shadedFaces(std::span<const ShadedCorner> corners)
{
    std::string points, colors, indices;
    for (size_t i = 0; i < corners.size(); ++i) {
        points += UT_format("%g %g, ", corners[i].x, corners[i].y);
        colors += UT_format("%g %g %g, ", corners[i].color[0], corners[i].color[1], corners[i].color[2]);
        // Gives "0 1 2 -1 3 4 5 -1" and so on. Corners are not shared between faces even where
        // they coincide, so each keeps its own colour, and neighbouring faces have an edge in
        // common only by its position.
        indices += UT_format(i % 3 == 2 ? "%zu -1 " : "%zu ", i);
    }
    return "IndexedFaceSet2D { coord Coordinate2D { point [ " + points + " ] } color Color { color [ "
           + colors + " ] } coordIndex [ " + indices + " ] }";
}

/// Pixels that differ by more than rounding does, and by how much at most.
std::pair<size_t, int> differences(const Picture& a, const Picture& b)
{
    constexpr int kRounding = 8;
    // Compares pixel by pixel, because the count is of pixels and not of channels. The second
    // number returned is the largest difference anywhere, also when it is within the rounding and
    // nothing was counted.
    size_t count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x)
            count += maxDifference(a.crop(x, y, 1, 1), b.crop(x, y, 1, 1)) > kRounding;
    }
    return {count, maxDifference(a, b)};
}

TEST(FaceSet, ShadedByVertexCoversWhatItCoversInOneColourAndLeavesNoSeam)
{
    // Green is full at every corner, so that it shows what the triangle covers.
    const ShadedCorner triangle[] = {
        {-110.3, -70.6, {1, 1, 0}}, {100.2, -40.1, {0, 1, 1}}, {-10.7, 90.4, {0.5, 1, 0.2}}};
    const Picture shaded = Stage(filledShape("0 0 0", shadedFaces(triangle))).picture();
    const Picture plain = Stage(filledShape("0 1 0", R"(IndexedFaceSet2D { coordIndex [ 0 1 2 ]
        coord Coordinate2D { point [ -110.3 -70.6, 100.2 -40.1, -10.7 90.4 ] } })"))
                              .picture();
    // Keeps just the green channel. Every corner has green 1, so blending leaves it at 1, and what
    // remains in a pixel is its coverage. It must equal that of the plain green triangle exactly.
    const auto green = [](const Picture& picture) {
        Picture level = picture;
        for (uint32_t& pixel : level.pixels)
            pixel &= 0x00FF00;
        return level;
    };
    EXPECT_EQ(maxDifference(green(shaded), green(plain)), 0);
    const Picture cairo = shadedByCairo(triangle, true);
    keepPicture("shaded-triangle", shaded);
    keepPicture("shaded-triangle-cairo", cairo);
    EXPECT_GT(psnr(shaded, cairo), 35);

    // Two faces of a square share a diagonal, and are shaded as one mesh over it.
    const ShadedCorner a{-90, -80, {1, 0, 0}}, b{90, -80, {0, 1, 0}}, c{90, 80, {0, 0, 1}},
        d{-90, 80, {1, 1, 1}};
    // Both triangles contain a and c, with the same colours there, so the colours agree along the
    // diagonal too, and a visible line can come only from coverage.
    const ShadedCorner square[] = {a, b, c, a, c, d};
    const Picture ours = Stage(filledShape("0 0 0", shadedFaces(square))).picture();
    const Picture whole = shadedByCairo(square, false, {{-90, -80}, {90, -80}, {90, 80}, {-90, 80}});
    const Picture cairoFaces = shadedByCairo(square, true);
    keepPicture("shaded-square", ours);
    keepPicture("shaded-square-cairo", whole);
    const auto [seam, worst] = differences(ours, whole);
    const auto [cairoSeam, cairoWorst] = differences(cairoFaces, whole);
    // Cairo, filling face by face, shows the seam that two coverages of one pixel leave.
    EXPECT_GT(cairoWorst, 32) << cairoSeam;
    // The reference is the mesh painted in one go. The faces filled singly by Cairo have just been
    // shown to fail this, so the check does tell a seam from none.
    EXPECT_EQ(seam, 0u);
    EXPECT_LE(worst, 8);
    EXPECT_GT(psnr(ours, whole), 35);

    // Where faces of one mesh overlap, the later one shows, as if it were drawn over the others.
    const ShadedCorner e{-20, -20, {0, 0, 1}}, f{20, -20, {0, 0, 1}}, g{0, 20, {0, 0.5, 1}};
    // The small blue triangle e f g comes between the two halves of the square. Pixel (160, 125)
    // lies below the diagonal, so the last face does not reach it, while the first would leave
    // about half of red there. No red and nearly full blue mean that the second face covers the
    // first completely.
    const ShadedCorner overlapping[] = {a, b, c, e, f, g, a, c, d};
    const Picture layered = Stage(filledShape("0 0 0", shadedFaces(overlapping))).picture();
    EXPECT_EQ(layered.at(160, 125) & 0xFF0000, 0u);
    EXPECT_GE(layered.at(160, 125) & 0xFF, 0xF0u);
}

TEST(WideLines, OfAPixelOrLessHaveTheInkOfTheirWidthAtAnyAngleAsWithCairo)
{
    const struct {
        float width, transparency;
        std::array<float, 4> ends;
    } cases[] = {
        {1, 0, {-100, 0.5f, 100, 0.5f}}, {1, 0, {-70, -70, 70, 70}},      {0.5f, 0, {-70, -70, 70, 70}},
        {0.5f, 0, {-100, 20, 100, -30}}, {1, 0.5f, {-100, 20, 100, -30}}, {0.75f, 0.3f, {-30, -100, 20, 100}},
    };
    for (const auto& line : cases) {
        // Named apart, for lambdas may not take structured bindings in C++20.
        const float width = line.width;
        const float transparency = line.transparency;
        const std::array<float, 4>& ends = line.ends;
        SCOPED_TRACE(UT_format("width %g, transparency %g, from %g %g to %g %g", width, transparency, ends[0],
                               ends[1], ends[2], ends[3]));
        // A width below a pixel has to show as fainter ink, not as a thinner or a full line. The
        // diagonal from (-70, -70) to (70, 70) is 198 long, so at width 0.5 it should add up to
        // about 99, and a line widened to a whole pixel would give twice that.
        const Stage stage(UT_format(R"(Shape { appearance Appearance { material Material2D { transparency %g
            lineProps LineProperties { lineColor 1 1 1 width %g } } } geometry IndexedLineSet2D {
            coord Coordinate2D { point [ %g %g, %g %g ] } } })",
                                    transparency, width, ends[0], ends[1], ends[2], ends[3]));
        const Picture cairo = paintWithCairo(0, [&](cairo_t* cairo) {
            cairo_move_to(cairo, ends[0], ends[1]);
            cairo_line_to(cairo, ends[2], ends[3]);
            cairo_set_source_rgba(cairo, 1, 1, 1, 1 - transparency);
            cairo_set_line_width(cairo, width);
            cairo_stroke(cairo);
        });
        keepPicture("thin-line", stage.picture());
        // Within what the band loses or gains on a grid of quarter pixels.
        EXPECT_NEAR(area(stage.picture()), area(cairo), 0.07 * area(cairo));
    }
}

TEST(WideLines, AnOutlineWithoutLinePropertiesIsALineOfAPixelAsCairoDrawsIt)
{
    // The width is set in the scene's coordinates, which these scenes turn but do not scale, so 1
    // remains one pixel on the screen.
    const auto stroke = [](cairo_t* cairo, double alpha) {
        cairo_set_source_rgba(cairo, 1, 1, 1, alpha);
        cairo_set_line_width(cairo, 1);
        cairo_stroke(cairo);
    };
    const struct {
        std::string geometry;
        float transparency;
        std::function<void(cairo_t*)> path;
    } cases[] = {
        {"IndexedLineSet2D { coord Coordinate2D { point [ -100 0.5, 100 0.5 ] } }", 0,
         [](cairo_t* cairo) {
             cairo_move_to(cairo, -100, 0.5);
             cairo_line_to(cairo, 100, 0.5);
         }},
        {"IndexedLineSet2D { coord Coordinate2D { point [ -70 -70, 70 70 ] } }", 0,
         [](cairo_t* cairo) {
             cairo_move_to(cairo, -70, -70);
             cairo_line_to(cairo, 70, 70);
         }},
        {"IndexedLineSet2D { coord Coordinate2D { point [ -100 20, 100 -30, 40 90 ] } }", 0.5f,
         [](cairo_t* cairo) {
             cairo_move_to(cairo, -100, 20);
             cairo_line_to(cairo, 100, -30);
             cairo_line_to(cairo, 40, 90);
         }},
        {"Rectangle { size 100 60 }", 0, [](cairo_t* cairo) { cairo_rectangle(cairo, -50, -30, 100, 60); }},
        {"Circle { radius 50 }", 0.3f,
         [](cairo_t* cairo) { cairo_arc(cairo, 0, 0, 50, 0, 2 * std::numbers::pi); }},
    };
    for (const auto& outline : cases) {
        // Named apart, for lambdas may not take structured bindings in C++20.
        const std::string& geometry = outline.geometry;
        const float transparency = outline.transparency;
        const std::function<void(cairo_t*)>& path = outline.path;
        SCOPED_TRACE(geometry);
        // No LineProperties, so the outline takes its colour from the material and its width by
        // default. The turn by 0.5 keeps the sides of the rectangle off the pixel grid, where a
        // line of the wrong width might go unnoticed.
        const Stage stage(
            UT_format(R"(Transform2D { rotationAngle 0.5 children Shape { appearance Appearance {
            material Material2D { emissiveColor 1 1 1 transparency %g } } geometry %s } })",
                      transparency, geometry.c_str()));
        const Picture cairo = paintWithCairo(0, [&](cairo_t* cairo) {
            cairo_rotate(cairo, 0.5);
            path(cairo);
            stroke(cairo, 1 - transparency);
        });
        keepPicture("own-outline", stage.picture());
        EXPECT_NEAR(area(stage.picture()), area(cairo), 0.07 * area(cairo));
    }
}

TEST(Drawing, FarCornersKeepTheirPrecisionAndSmoothEdges)
{
    // Separates smooth edges from jagged ones: a line with hard edges could match in area but
    // would have no pixels between black and white.
    const auto partlyCovered = [](const Picture& picture) {
        return std::ranges::count_if(picture.pixels, [](uint32_t pixel) {
            const uint32_t level = pixel >> 8 & 255;
            return level > 0 && level < 255;
        });
    };
    const struct {
        std::string geometry;
        std::function<void(cairo_t*)> cairo;
    } cases[] = {
        {R"(Shape { appearance Appearance { material Material2D { lineProps LineProperties { lineColor 1 1 1
            width 5 } } } geometry IndexedLineSet2D { coord Coordinate2D { point [ -10000 -3000, 10000 3000 ] } } })",
         [](cairo_t* cairo) {
             // The ends are far outside the frame, yet the line passes through its centre with a
             // slope of 0.3. Ends that were rounded or pulled in without care would shift or tilt
             // the part that can be seen.
             cairo_move_to(cairo, -10000, -3000);
             cairo_line_to(cairo, 10000, 3000);
             cairo_set_source_rgb(cairo, 1, 1, 1);
             cairo_set_line_width(cairo, 5);
             cairo_stroke(cairo);
         }},
        {filledShape("1 1 1", R"(IndexedFaceSet2D { coordIndex [ 0 1 2 ]
            coord Coordinate2D { point [ -20000 -20000, 20000 -19800, -20000 19800 ] } })"),
         [](cairo_t* cairo) {
             // Only the long side from (20000, -19800) to (-20000, 19800) crosses the frame. Its
             // middle is the origin and its slope -0.99, near enough to a diagonal that drawing it
             // as one would go wrong by about a pixel towards the edge of the frame.
             addPolygon(cairo, {{-20000, -20000}, {20000, -19800}, {-20000, 19800}});
             cairo_set_source_rgb(cairo, 1, 1, 1);
             cairo_fill(cairo);
         }},
    };
    for (const auto& [geometry, paint] : cases) {
        SCOPED_TRACE(geometry);
        const Stage stage(geometry);
        const Picture cairo = paintWithCairo(0, paint);
        keepPicture("far", stage.picture());
        EXPECT_NEAR(area(stage.picture()), area(cairo), 0.01 * area(cairo));
        EXPECT_NEAR(static_cast<double>(partlyCovered(stage.picture())),
                    static_cast<double>(partlyCovered(cairo)),
                    0.25 * static_cast<double>(partlyCovered(cairo)));
        // Wide enough for two ways of smoothing to disagree on an edge pixel, but short of the 255
        // that an edge displaced by a whole pixel would give.
        EXPECT_LE(maxDifference(stage.picture(), cairo), 96);
    }
}

TEST(Curve, ACubicCoversWhatCairoCovers)
{
    const auto arch = [](cairo_t* cairo) {
        cairo_move_to(cairo, -80, 0);
        cairo_curve_to(cairo, -80, 60, 80, 60, 80, 0);
    };
    const std::string points = "-80 0, -80 60, 80 60, 80 0";
    Stage filled(filledShape("1 1 1", curve(points, "type [ 2 ]")));
    Stage outlined(R"(Shape { appearance Appearance { material Material2D { filled FALSE
        lineProps LineProperties { lineColor 1 1 1 width 6 } } } geometry )"
                   + curve(points, "type [ 2 ]") + "}");
    // The two stages are shared by all the cases, and a display keeps its settings from one case
    // to the next. Each case therefore names both settings, and the loop sets both before it
    // draws.
    const struct {
        Stage& stage;
        bool highQuality;
        bool antialias;
        double tolerance;
    } cases[] = {
        {filled, true, true, 0.005},
        {filled, true, false, 0.005},
        // Eighteen chords at the default fineness cut 0.51 % off the arch.
        {filled, false, false, 0.01},
        {filled, false, true, 0.01},
        {outlined, true, true, 0.005},
        {outlined, true, false, 0.005},
        {outlined, false, false, 0.005},
    };
    for (const auto& [stage, highQuality, antialias, tolerance] : cases) {
        const std::string name = std::string(&stage == &filled ? "fill" : "outline")
                                 + (highQuality ? "" : "-coarse") + (antialias ? "" : "-aliased");
        stage.display.setHighQuality(highQuality);
        stage.display.setAntiAliasing(antialias);
        const Picture drawn = stage.redraw();
        keepPicture("arch-" + name, drawn);
        // The address of the stage tells a fill from an outline. The path is left open: Cairo
        // closes it for the fill, and the stroke of 6 has no line along the base, just like the
        // outlined curve.
        EXPECT_NEAR(area(drawn) / area(drawWithCairo(arch, &stage == &filled ? 0 : 6)), 1, tolerance) << name;
    }

    // Anti-aliased, the triangles cover what Cairo covers with the chords themselves.
    const auto chords = [](cairo_t* cairo) {
        constexpr int kChords = 18;
        for (int k = 0; k <= kChords; ++k) {
            const double t = static_cast<double>(k) / kChords;
            const double u = 1 - t;
            // The cubic written out for its four points, with u = 1 - t. For y the two middle
            // terms add up to 60 * 3 * u * t * (u + t), and the last factor is 1. The top, at t =
            // 1/2, is (0, 45). Eighteen chords need nineteen points, hence the loop up to and
            // including kChords.
            cairo_line_to(cairo, 80 * (t * t * t + 3 * u * t * t - 3 * u * u * t - u * u * u),
                          60 * 3 * u * t);
        }
    };
    filled.display.setHighQuality(false);
    filled.display.setAntiAliasing(true);
    // Compared with the chords instead of the true curve, the loss from flattening drops out, and
    // what is left to tolerate is the smoothing alone: 0.1 %.
    EXPECT_NEAR(area(filled.redraw()) / area(drawWithCairo(chords)), 1, 0.001);
}

TEST(Curve, OfLinesShorterThanAPixelIsOutlinedAtItsWidth)
{
    // Circles of lines from 1/80 to 1/5 of a pixel long, open where they start.
    const struct {
        int lines;
        float radius, width;
    } cases[] = {{5000, 10, 1}, {300, 10, 3}, {5000, 10, 3}, {3000, 60, 1}};
    for (const auto& circle : cases) {
        // Named apart, for lambdas may not take structured bindings in C++20.
        const int lines = circle.lines;
        const float radius = circle.radius;
        const float width = circle.width;
        SCOPED_TRACE(UT_format("%d lines, radius %g, width %g", lines, radius, width));
        std::string points, types = "type [";
        for (int i = 0; i < lines; ++i) {
            const double angle = 2 * std::numbers::pi * i / lines;
            points += UT_format("%.4f %.4f, ", radius * std::cos(angle), radius * std::sin(angle));
            types += i > 0 ? " 1" : "";
        }
        // Lines so much shorter than the pen is wide must merge into one ring. With radius 10 and
        // width 1 its ink is 2 * pi * 10, about 63 pixels. If each line were rounded up to some
        // least size, 5,000 of them would show at once as too much ink.
        const Stage stage(UT_format(R"(Shape { appearance Appearance { material Material2D { filled FALSE
            lineProps LineProperties { lineColor 1 1 1 width %g } } } geometry %s })",
                                    width, curve(points, types + " ]").c_str()));
        // Not closed, as the curve has one line fewer than it has points. The gap is at most a
        // fifth of a pixel.
        const Picture cairo = paintWithCairo(0, [&](cairo_t* cairo) {
            for (int i = 0; i < lines; ++i) {
                const double angle = 2 * std::numbers::pi * i / lines;
                cairo_line_to(cairo, radius * std::cos(angle), radius * std::sin(angle));
            }
            cairo_set_source_rgb(cairo, 1, 1, 1);
            cairo_set_line_width(cairo, width);
            cairo_stroke(cairo);
        });
        keepPicture("fine-curve", stage.picture());
        EXPECT_NEAR(area(stage.picture()), area(cairo), 0.05 * area(cairo));
    }
}

TEST(Curve, WithoutTypesIsOneCurveOfAnyDegree)
{
    // Control points that are evenly spread over a parabola give very nearly that parabola.
    std::string points;
    // 2,001 control points make one curve of degree 2,000, from (-100, -50) over a top near (0,
    // 50) to (100, -50). Evaluating such a degree carelessly would overflow or lose all precision.
    for (int i = -1000; i <= 1000; ++i)
        points += UT_format("%g %g, ", i / 10.0, 50 - i * i / 10000.0);
    Stage stage(kSensor + filledShape("1 1 1", curve(points, "fineness 1")) + "] }");
    EXPECT_TRUE(coversLikeCairo(stage, [](cairo_t* cairo) {
        cairo_move_to(cairo, -100, -50);
        // The same parabola, y = 50 - x * x / 100, as a cubic. Its slope at x = -100 is 2, so the
        // first control point lies a third of the way across, 200 / 3 to the right and 400 / 3 up:
        // (-100 / 3, 250 / 3).
        cairo_curve_to(cairo, -100 / 3.0, 250 / 3.0, 100 / 3.0, 250 / 3.0, 100, -50);
        cairo_close_path(cairo);
    }));

    // Pixel (160, 120) lies well inside the parabola, between its base at -50 and its top at 50.
    // At fineness 0 it must be black, so a change of the fineness alone has to make the curve
    // anew.
    stage.field<SG_SFFloat>("K.fineness").setValue(0);
    EXPECT_EQ(stage.next().at(160, 120), 0u);
}

TEST(Curve, IsOutlinedOpenUnlessItIsFilled)
{
    // One cubic, once by its type and once without types. Both ways must agree, though they are
    // drawn differently.
    for (const char* types : {"type [ 2 ]", ""}) {
        Stage stage(kSensor
                    + R"(Shape { appearance Appearance { material DEF M Material2D { emissiveColor 1 0 0
            lineProps LineProperties { lineColor 0 1 0 width 6 } } } geometry )"
                    + curve("-90 -60, -30 100, 30 100, 90 -60", types) + "} ] }");
        // The top of the arch is at -60 / 4 + 100 * 3 / 4 = 60, row 60, and a line of width 6
        // covers row 61. Row 180 is on the base between the two ends, where a closing line would
        // run, so black there means that the outline is open. The space under the arch is not
        // sensitive as long as it is not filled.
        EXPECT_EQ(stage.picture().at(160, 61), kGreen) << types;
        EXPECT_EQ(stage.picture().at(160, 180), 0u) << types;
        EXPECT_FALSE(isSensitiveAt(stage, 160, 120)) << types;

        // The fill appears under the arch while the outline stays on top of it in its own colour,
        // and the sensor now answers inside as well.
        stage.field<SG_SFBool>("M.filled").setValue(true);
        EXPECT_EQ(stage.next().at(160, 120), kRed) << types;
        EXPECT_EQ(stage.picture().at(160, 61), kGreen) << types;
        EXPECT_TRUE(isSensitiveAt(stage, 160, 120)) << types;
    }
}

TEST(Curve, SharedTrianglesFollowTheirNodeAndOutliveTheirFirstPlace)
{
    // K is defined within FIRST and used a second time outside it, 80 units to the right. Both
    // places draw from one node, in two colours.
    Stage stage("Group { children [ DEF FIRST Transform2D { translation -80 0 children "
                + filledShape("1 0 0", curve("-30 0, -30 60, 30 60, 30 0", "")) + "} "
                + filledShape("0 1 0", "USE K") + "] }");
    EXPECT_EQ(stage.picture().at(80, 100), kRed);
    EXPECT_EQ(stage.picture().at(160, 100), kGreen);

    // Removes the place where K was defined, and the other use must keep it alive. The new points
    // turn the arch upside down: (160, 100) is vacated and (160, 140) is covered. Triangles kept
    // from before, or an area cleared by the old place alone, would show here.
    stage.node("FIRST").destroy();
    const float flipped[] = {-30, 0, -30, -60, 30, -60, 30, 0};
    stage.field<SG_MFVec2f>("C.point").setValues(flipped);
    EXPECT_TRUE(leavesNoTrace(stage));
    EXPECT_EQ(stage.picture().at(160, 100), 0u);
    EXPECT_EQ(stage.picture().at(160, 140), kGreen);
}

TEST(WideLines, AreMitredUpToTenTimesTheirWidthAndThenBevelledAsByCairo)
{
    // Turns of about 4.8 degrees, whose mitres would reach about 250 pixels, and one of about 20 degrees,
    // whose mitre of 58 pixels is kept.
    const struct {
        std::vector<float> points;
        float width;
    } cases[] = {
        {{-120, -1, 60, 0, -120, 1}, 12}, {{-20, -2, 20, 0, -20, 2}, 10}, {{-60, -10, 60, 0, -60, 10}, 10}};
    for (const auto& line : cases) {
        const std::vector<float>& points = line.points;
        const float width = line.width;
        std::string list;
        // The same list goes to the scene and, as numbers, to Cairo.
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            list += UT_format("%g %g, ", points[i], points[i + 1]);
        // A Curve2D with types is a path, outlined by the path rasterizer.
        for (const std::string geometry :
             {"IndexedLineSet2D", "IndexedFaceSet2D", "Curve2D { type [ 1 1 ] "}) {
            SCOPED_TRACE(geometry + " through " + list);
            const RE_Rectangle expected = inkOf(paintWithCairo(0, [&](cairo_t* cairo) {
                cairo_move_to(cairo, points[0], points[1]);
                for (size_t i = 2; i + 1 < points.size(); i += 2)
                    cairo_line_to(cairo, points[i], points[i + 1]);
                // A face has an edge from its last point back to the first, while the line and the
                // curve stay open.
                if (geometry == "IndexedFaceSet2D")
                    cairo_close_path(cairo);
                cairo_set_source_rgb(cairo, 1, 1, 1);
                cairo_set_line_width(cairo, width);
                cairo_set_line_join(cairo, CAIRO_LINE_JOIN_MITER);
                cairo_set_miter_limit(cairo, 10);
                cairo_stroke(cairo);
            }));
            // The text for Curve2D has opened its brace already in order to carry the types, and
            // it names its points "point". The other two still need a brace and call them "coord".
            const bool curve = geometry.starts_with("Curve2D");
            Stage stage(UT_format(R"(DEF T Transform2D { children Shape { appearance Appearance { material
                Material2D { lineProps LineProperties { lineColor 1 1 1 width %g } } } geometry %s %s
                Coordinate2D { point [ %s ] } } } })",
                                  width, geometry.c_str(), curve ? "point" : "{ coord", list.c_str()));
            keepPicture("mitre", stage.picture());
            // The extent of the ink is compared rather than its area, for a corner drawn as a
            // mitre where a bevel is due, or the reverse, changes above all how far the ink
            // reaches.
            const RE_Rectangle ink = inkOf(stage.picture());
            EXPECT_NEAR(ink.left(), expected.left(), 1);
            EXPECT_NEAR(ink.right(), expected.right(), 1);
            EXPECT_NEAR(ink.top(), expected.top(), 1);
            EXPECT_NEAR(ink.bottom(), expected.bottom(), 1);
            // After the move, the place that the line has left must be repainted in full. If the
            // box kept for the shape did not include its pointed corners, they would stay behind
            // and differ from the frame drawn anew.
            stage.field<SG_SFVec2f>("T.translation").setValue(-30, 40);
            EXPECT_TRUE(leavesNoTrace(stage));
        }
    }
}

TEST(Drawing, LargeCirclesAreRoundOnTheScreen)
{
    // Of a radius of 1000 pixels, an arc across the frame; 36 sides would lie 3.8 pixels inside it.
    for (const float radius : {1000.0f, 300.0f}) {
        SCOPED_TRACE(radius);
        // The centre lies a radius and 50 below the middle of the frame, so whatever the radius,
        // the top of the circle is at y = -50, row 170.
        Stage stage(kSensor + UT_format("Transform2D { translation 0 %g children ", -radius - 50)
                    + filledShape("1 1 1", UT_format("Circle { radius %g }", radius)) + "} ] }");
        keepPicture("large-circle", stage.picture());
        EXPECT_TRUE(coversLikeCairo(stage, [radius](cairo_t* cairo) {
            cairo_arc(cairo, 0, -radius - 50, radius, 0, 2 * std::numbers::pi);
        }));
    }
}

TEST(Drawing, ScaledToNothingIsNeitherDrawnNorPointedAt)
{
    const std::string outlined = "Shape { appearance Appearance { material Material2D { lineProps "
                                 "LineProperties { lineColor 1 1 1 width 4 } } } geometry ";
    for (const std::string& shape :
         {filledShape("1 1 1", "Rectangle { size 20 20 }"), filledShape("1 1 1", "Circle { radius 10 }"),
          outlined + "IndexedLineSet2D { coord Coordinate2D { point [ -10 -10, 10 10 ] } } }",
          outlined + "Rectangle { size 20 20 } }"}) {
        Stage stage("DEF T Transform2D { children [ TouchSensor { } " + shape + "] }");
        // First shows that the shape is there at its normal size, so that the absence checked
        // below can only come from the scale.
        ASSERT_FALSE(inkOf(stage.picture()).isInverted()) << shape;
        // Holds for the outlined Rectangle as well, whose middle is black: the pointer hits it
        // inside its outline, not just on the line.
        ASSERT_TRUE(isSensitiveAt(stage, 160, 120)) << shape;
        // Either factor being 0 flattens the shape and leaves a transform without an inverse, so a
        // position of the pointer cannot be traced back through it. A line of width 4 must vanish
        // too, rather than remain as a stroke of its width.
        for (const auto& [x, y] : {std::pair(0.0f, 0.0f), std::pair(1.0f, 0.0f), std::pair(0.0f, 1.0f)}) {
            SCOPED_TRACE(UT_format("%s at scale %g %g", shape.c_str(), x, y));
            stage.field<SG_SFVec2f>("T.scale").setValue(x, y);
            EXPECT_TRUE(inkOf(stage.next()).isInverted());
            EXPECT_FALSE(isSensitiveAt(stage, 160, 120));
        }
    }
}

/// The grey levels of a white drawing on black, added up along a row or a column.
double inkAlong(const Picture& picture, bool row, int index)
{
    // Reads the lowest byte, which for a grey pixel equals the other channels. The index is a row
    // if row is true and a column otherwise, and the loop runs along the other direction.
    double sum = 0;
    for (int i = 0; i < (row ? picture.width : picture.height); ++i)
        sum += (row ? picture.at(i, index) : picture.at(index, i)) & 255;
    return sum;
}

TEST(Drawing, ReachesTheLastRowAndColumnOfTheFrame)
{
    const std::string halfBlack = "Shape { appearance Appearance { material Material2D { filled TRUE "
                                  "emissiveColor 0 0 0 transparency 0.5 } } "
                                  "geometry ";
    // The size -1 -1 stands for the whole frame, the next is exactly the frame, and the last goes
    // beyond it. Each must darken every pixel by half, so a last row or column left out would show
    // as white against grey.
    for (const char* size : {"-1 -1", "320 240", "400 300"}) {
        const Picture ours = Stage("OrderedGroup { children [ Background2D { backColor 1 1 1 } " + halfBlack
                                   + "Rectangle { size " + size + " } } ] }")
                                 .picture();
        const Picture cairo = paintWithCairo(kWhite, [](cairo_t* cairo) {
            cairo_set_source_rgba(cairo, 0, 0, 0, 0.5);
            cairo_paint(cairo);
        });
        keepPicture("half-black", ours);
        EXPECT_LE(maxDifference(ours, cairo), 1) << size;
    }

    // Circles across each edge, and one over a corner.
    const struct {
        float x, y;
    } centres[] = {{0, -110}, {0, 110}, {-150, 0}, {150, 0}, {150, -110}};
    for (const auto& centre : centres) {
        const float x = centre.x;
        const float y = centre.y;
        const Picture ours = Stage(UT_format("Transform2D { translation %g %g children ", x, y)
                                   + filledShape("1 1 1", "Circle { radius 30 }") + "}")
                                 .picture();
        const Picture cairo = paintWithCairo(0, [&](cairo_t* cairo) {
            cairo_arc(cairo, x, y, 30, 0, 2 * M_PI);
            cairo_set_source_rgb(cairo, 1, 1, 1);
            cairo_fill(cairo);
        });
        keepPicture("circle-at-edge", ours);
        // Looks at all four borders for each circle, including those that it does not touch. There
        // the expected sum is 0, and the added 1 keeps the tolerance from being 0 as well.
        for (const auto& [row, index] :
             {std::pair{true, 0}, {true, Stage::kHeight - 1}, {false, 0}, {false, Stage::kWidth - 1}}) {
            const double expected = inkAlong(cairo, row, index);
            EXPECT_NEAR(inkAlong(ours, row, index), expected, 0.03 * expected + 1)
                << x << ", " << y << (row ? " row " : " column ") << index;
        }
    }
}

TEST(Drawing, ARectangleAndItsTexturesCoverTheirSizeAsCairoDoes)
{
    TempDir folder;
    ffmpeg("-f lavfi -i color=c=white:s=64x64 -frames:v 1 " + folder.path("white.jpg"));
    const Picture cairo = paintWithCairo(0, [](cairo_t* cairo) {
        cairo_rectangle(cairo, -32, -32, 64, 64);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_fill(cairo);
    });
    // Makes sure of the judge first: the square from -32 to 32 falls on whole pixels, so Cairo
    // fills exactly 64 * 64 of them without soft edges. The ink of the stage can then be required
    // to match to the pixel.
    ASSERT_EQ(cairo.count(kWhite), 64u * 64);
    for (const std::string& texture :
         {""s, R"(texture ImageTexture { url ")" + folder.url("white.jpg") + "\" }",
          "texture PixelTexture { image 2 2 1 255 255 255 255 }"s}) {
        Stage stage("Shape { appearance Appearance { material Material2D { filled TRUE emissiveColor 1 1 1 } "
                    + texture + " } geometry Rectangle { size 64 64 } }");
        // An image from a file need not be there with the first frame, so this runs the stage
        // until some pixel is no longer black.
        ASSERT_TRUE(stage.runUntil([&] { return stage.picture().count(0) < stage.picture().pixels.size(); }));
        keepPicture("rectangle-64", stage.picture());
        EXPECT_EQ(inkOf(stage.picture()), inkOf(cairo)) << texture;
        EXPECT_LE(maxDifference(stage.picture(), cairo), 8) << texture; // a JPEG's white may be 254
    }
}

/// The level of the most covered pixel, the ink in all, and the number of levels: a smooth edge has many.
struct Coverage {
    int peak = 0;
    double ink = 0;
    size_t levels = 0;
};

Coverage measure(const Picture& picture)
{
    Coverage coverage;
    // Marks which of the 256 levels occur. The black background counts as one of them, so a shape
    // with hard edges in a single shade has two levels.
    std::array<bool, 256> seen{};
    for (const uint32_t pixel : picture.pixels) {
        const int level = static_cast<int>(pixel & 255);
        coverage.peak = std::max(coverage.peak, level);
        coverage.ink += level;
        seen[level] = true;
    }
    coverage.levels = static_cast<size_t>(std::ranges::count(seen, true));
    return coverage;
}

TEST(Drawing, TranslucentShapesAreSmoothAndPaintEachPixelOnceAsCairoDoes)
{
    const auto material = [](const std::string& fields) {
        return "Shape { appearance Appearance { material Material2D { emissiveColor 1 1 1 " + fields
               + " } } ";
    };
    const auto stroke = [](double alpha, double width, const std::function<void(cairo_t*)>& path) {
        // Captures by value, which copies the path too. The function is kept in the table below,
        // after the path passed in here has gone.
        return [=](cairo_t* cairo) {
            path(cairo);
            cairo_set_source_rgba(cairo, 1, 1, 1, alpha);
            cairo_set_line_width(cairo, width);
            cairo_set_line_join(cairo, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(cairo, 100);
            cairo_stroke(cairo);
        };
    };
    const auto fill = [](double alpha, const std::function<void(cairo_t*)>& path) {
        return [=](cairo_t* cairo) {
            path(cairo);
            cairo_set_source_rgba(cairo, 1, 1, 1, alpha);
            cairo_fill(cairo);
        };
    };
    // A loop that crosses itself: drawn as one line without types, and as a path with them.
    const std::string knot = "Coordinate2D { point [ -100 -60, 100 100, 100 -100, -100 60 ] }";
    const auto knotPath = [](cairo_t* cairo) {
        cairo_move_to(cairo, -100, -60);
        cairo_curve_to(cairo, 100, 100, 100, -100, -100, 60);
    };
    const struct {
        const char* name;
        std::string scene;
        std::function<void(cairo_t*)> cairo;
        // Holds for each case that does not give its own value.
        double inkTolerance = 0.03;
    } cases[] = {
        {"wide-line",
         material("transparency 0.6 lineProps LineProperties { lineColor 1 1 1 width 4 }")
             + "geometry IndexedLineSet2D { coord Coordinate2D { point [ -120 -40, 120 50 ] } } }",
         stroke(0.4, 4,
                [](cairo_t* cairo) {
                    cairo_move_to(cairo, -120, -40);
                    cairo_line_to(cairo, 120, 50);
                })},
        {"level-wide-line",
         material("transparency 0.6 lineProps LineProperties { lineColor 1 1 1 width 4 }")
             + "geometry IndexedLineSet2D { coord Coordinate2D { point [ -120 10, 120 10 ] } } }",
         stroke(0.4, 4,
                [](cairo_t* cairo) {
                    cairo_move_to(cairo, -120, 10);
                    cairo_line_to(cairo, 120, 10);
                })},
        {"rectangle-outline",
         material("transparency 0.6 lineProps LineProperties { lineColor 1 1 1 width 4 }")
             + "geometry Rectangle { size 200 120 } }",
         stroke(0.4, 4, [](cairo_t* cairo) { cairo_rectangle(cairo, -100, -60, 200, 120); })},
        {"knotted-line",
         material("transparency 0.3 lineProps LineProperties { lineColor 1 1 1 width 6 }")
             + "geometry Curve2D { fineness 1 point " + knot + " } }",
         stroke(0.7, 6, knotPath)},
        // The outline of a path runs a little inside Cairo's around the tight loop.
        {"knotted-path",
         material("transparency 0.3 lineProps LineProperties { lineColor 1 1 1 width 6 }")
             + "geometry Curve2D { type [ 2 ] point " + knot + " } }",
         stroke(0.7, 6, knotPath), 0.04},
        {"circle", material("filled TRUE transparency 0.3") + "geometry Circle { radius 80 } }",
         fill(0.7, [](cairo_t* cairo) { cairo_arc(cairo, 0, 0, 80, 0, 2 * M_PI); })},
        {"curve-without-types",
         material("filled TRUE transparency 0.3")
             + "geometry Curve2D { fineness 1 point Coordinate2D { point [ -90 -60, -30 100, 30 100, 90 -60 "
               "] } "
               "} }",
         fill(0.7,
              [](cairo_t* cairo) {
                  cairo_move_to(cairo, -90, -60);
                  cairo_curve_to(cairo, -30, 100, 30, 100, 90, -60);
                  cairo_close_path(cairo);
              })},
    };
    for (const auto& [name, scene, paint, inkTolerance] : cases) {
        const Picture ours = Stage(scene).picture();
        const Picture cairo = paintWithCairo(0, paint);
        keepPicture(std::string("translucent-") + name, ours);
        keepPicture(std::string("translucent-") + name + "-cairo", cairo);
        const Coverage our = measure(ours);
        const Coverage their = measure(cairo);
        // A pixel painted twice would be too bright: at an alpha of 0.4 one coat gives 102 and two
        // give 163. So the peak tells whether the pieces of a line overlap at joints and
        // crossings, and 2 is allowed for rounding.
        EXPECT_LE(our.peak, their.peak + 2) << name;
        EXPECT_NEAR(our.ink / their.ink, 1, inkTolerance) << name;
        // A dozen levels are enough to call an edge smooth. Where Cairo itself has fewer, as with
        // the level line whose edges fall between pixels, no more than its number is asked for.
        EXPECT_GE(our.levels, std::min<size_t>(their.levels, 12)) << name;
    }
}

TEST(Geometry, IsHitWhereItIsDrawn)
{
    // The probes sit close to the limits. Pixel (190, 160) is at (30, -40), exactly 50 from the
    // centre, and counts as inside the circle. A point is hit from one pixel away but not from
    // two, and a line from a pixel beside it. (190, 70) lies between the second and third points,
    // where the -1 breaks the line. The Bitmap is 2 * 20 wide, so column 179 is in and 181 is out.
    const struct {
        std::string geometry;
        RE_Point inside, outside;
    } cases[] = {
        {"Rectangle { size 100 50 }", {210, 145}, {210, 95}},
        {"Rectangle { size -1 50 }", {319, 120}, {160, 146}},
        {"Circle { radius 50 }", {190, 160}, {200, 160}},
        {"PointSet2D { coord Coordinate2D { point [ 0 0, 30 30 ] } }", {191, 91}, {192, 90}},
        {"IndexedLineSet2D { coordIndex [ 0 1 -1 2 2 ] coord Coordinate2D { point [ 0 0, 0 50, 50 50 ] } }",
         {161, 100},
         {190, 70}},
        {"Bitmap { scale 20 10 }", {179, 125}, {181, 125}},
    };
    for (const auto& [geometry, inside, outside] : cases) {
        Stage stage(
            kSensor
            + "Shape { appearance Appearance { texture PixelTexture { image 2 2 1 9 9 9 9 } } geometry "
            + geometry + "} ] }");
        EXPECT_TRUE(isSensitiveAt(stage, inside.x, inside.y)) << geometry;
        EXPECT_FALSE(isSensitiveAt(stage, outside.x, outside.y)) << geometry;
    }
}

} // namespace

/// A layer of that size and content, under a Transform2D of those fields; its shapes are red.
std::string turnedLayer(const std::string& transform, const std::string& size, const std::string& children)
{
    return "DEF T Transform2D { " + transform + " children Layer2D { size " + size + " children [ " + children
           + " ] } }";
}

TEST(Layers, TurnWithTheirTransformsAndClipAsCairoDoes)
{
    // Larger than any of the layers, so the edges seen are those of the clipping and not of the
    // rectangle.
    const std::string red = filledShape("1 0 0", "Rectangle { size 400 400 }");
    const std::string sensedRed = "Group { children [ TouchSensor { } " + red + "] }";
    const struct {
        std::string scene;
        std::function<void(cairo_t*)> clip;
    } cases[] = {
        {turnedLayer("rotationAngle 0.5", "160 80", sensedRed),
         [](cairo_t* cairo) {
             cairo_rotate(cairo, 0.5);
             cairo_rectangle(cairo, -80, -40, 160, 80);
             cairo_clip(cairo);
         }},
        // Turned, then stretched across: a parallelogram.
        {"Transform2D { scale 2 0.6 children " + turnedLayer("rotationAngle 0.6", "90 150", sensedRed) + "}",
         [](cairo_t* cairo) {
             // Cairo applies the call made last to the points first, so scaling before turning
             // here means turned and then scaled, like the inner and the outer Transform2D.
             cairo_scale(cairo, 2, 0.6);
             cairo_rotate(cairo, 0.6);
             cairo_rectangle(cairo, -45, -75, 90, 150);
             cairo_clip(cairo);
         }},
        // A layer in a turned layer is turned with it, and cut by it.
        {turnedLayer("rotationAngle -0.4", "200 100",
                     "Transform2D { translation 70 20 children Layer2D { "
                     "size 80 80 children [ "
                         + sensedRed + "] } }"),
         [](cairo_t* cairo) {
             cairo_rotate(cairo, -0.4);
             cairo_rectangle(cairo, -100, -50, 200, 100);
             cairo_clip(cairo);
             // The inner layer, 80 by 80 around (70, 20), reaches from x = 30 to 110, past the
             // outer one that ends at 100. Cairo intersects a new clip with the one in force, so
             // the last 10 units are cut off.
             cairo_rectangle(cairo, 30, -20, 80, 80);
             cairo_clip(cairo);
         }},
        // A turned layer in an upright one is cut by it.
        {"Layer2D { size 120 120 children " + turnedLayer("rotationAngle 0.7", "240 60", sensedRed) + "}",
         [](cairo_t* cairo) {
             cairo_rectangle(cairo, -60, -60, 120, 120);
             cairo_clip(cairo);
             cairo_rotate(cairo, 0.7);
             // The second clip is set after the turn and the first before it, so each keeps its
             // own direction, and what is painted is their intersection.
             cairo_rectangle(cairo, -120, -30, 240, 60);
             cairo_clip(cairo);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.scene);
        Stage stage(test.scene);
        const Picture cairo = paintWithCairo(0, [&](cairo_t* cairo) {
            test.clip(cairo);
            cairo_set_source_rgb(cairo, 1, 0, 0);
            cairo_paint(cairo);
        });
        keepPicture(UT_format("turned-layer-%zd", &test - cases), stage.picture());
        keepPicture(UT_format("turned-layer-%zd-cairo", &test - cases), cairo);
        EXPECT_LE(maxDifference(stage.picture(), cairo), 24);
        // The pointer reaches the sensor where the pixel shows the layer, and nowhere else.
        for (int y = 3; y < cairo.height; y += 11) {
            for (int x = 5; x < cairo.width; x += 13) {
                const uint32_t level = cairo.at(x, y) >> 16;
                // Pixels between a quarter and three quarters covered lie on the edge, where it is
                // open whether the pointer is inside. They are not asked about, and above and
                // below that range the answer must be clear.
                if (level < 64 || level > 192) {
                    EXPECT_EQ(isSensitiveAt(stage, x, y), level > 192) << x << ", " << y;
                }
            }
        }
    }
}

TEST(Layers, ThatTurnShowWhatTheyHoldTurnedAndRepaintWhereTheyWere)
{
    // A green bar on the layer's right, over its background: mirrored to the left, turned with the layer.
    Stage stage(turnedLayer("scale -1 1", "160 80",
                            "Background2D { backColor 0 0 1 } Transform2D { translation 60 0 children "
                                + filledShape("0 1 0", "Rectangle { size 20 80 }") + "}"));
    // The bar at x from 50 to 70 is mirrored to -70 to -50, columns 90 to 109. Column 220 is still
    // within the layer, where the background shows, and column 250 is past its edge at 80.
    EXPECT_EQ(stage.picture().at(100, 120), kGreen);
    EXPECT_EQ(stage.picture().at(220, 120), kBlue);
    EXPECT_EQ(stage.picture().at(250, 120), 0u);

    // Goes from one angle to another and back to upright, so that corners which stuck out at the
    // last angle must be cleared at the next, and for the final step by a layer that no longer
    // turns.
    for (const float angle : {0.3f, 1.2f, 0.0f}) {
        stage.field<SG_SFFloat>("T.rotationAngle").setValue(angle);
        EXPECT_TRUE(leavesNoTrace(stage)) << angle;
    }
    stage.field<SG_SFVec2f>("T.scale").setValue(1, 1);
    stage.field<SG_SFFloat>("T.rotationAngle").setValue(std::numbers::pi_v<float> / 2);
    EXPECT_TRUE(leavesNoTrace(stage));
    // Upright at a quarter turn, the bar lies at the top.
    EXPECT_EQ(stage.picture().at(160, 65), kGreen);
    EXPECT_EQ(stage.picture().at(160, 170), kBlue);
    EXPECT_EQ(stage.picture().at(110, 120), 0u);
}
