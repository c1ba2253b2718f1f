/*
 * Draws paths in white on black and compares the pixels with Cairo's picture of the same path, or
 * with counts worked out by hand. A Shape holds a path as the two arrays the rasterizer takes,
 * points and codes, and both renderers walk those same arrays. The fixture's draw() wipes the
 * frame, builds the path, sets the box, paints and hands back a copy, so one test can draw many
 * times. Antialiasing and the clip are set before draw() and stay set for later draws.
 */
#include "player/renderer/rasterizer/RZ_CurveSegment.h"
#include "player/renderer/rasterizer/RZ_PathRasterizer.h"
#include "player/renderer/rasterizer/RZ_Vertex.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/renderer/MemoryRenderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

namespace {

constexpr int kSize = 200;
constexpr uint32_t kWhite = 0xFFFFFF;

// The first point has no code of its own, so points holds two floats more than the codes use up:
// two for each move or line and six for each cubic.
struct Shape {
    std::vector<float> points;
    std::vector<int32_t> codes;

    Shape(float x, float y) : points{x, y} {}

    Shape& add(int32_t code, std::initializer_list<float> coordinates)
    {
        codes.push_back(code);
        points.insert(points.end(), coordinates);
        return *this;
    }
    Shape& move(float x, float y) { return add(0, {x, y}); }
    Shape& line(float x, float y) { return add(1, {x, y}); }

    /// The cubic that is exactly this quadratic.
    Shape& curve(float controlX, float controlY, float x, float y)
    {
        // The last pair in points is the current point; the constructor stores one, so it exists
        // before the first code. Each control point of the cubic lies two thirds of the way from
        // an end to the quadratic's: with x going from 100 by 250 to 150, they are at 200 and
        // about 216.7.
        const float fromX = points.end()[-2], fromY = points.back();
        return add(2, {(fromX + 2 * controlX) / 3, (fromY + 2 * controlY) / 3, (x + 2 * controlX) / 3,
                       (y + 2 * controlY) / 3, x, y});
    }
};

// Corner i lies i * stride steps clockwise from the top, so star(5, 2) takes every second of five
// corners and crosses itself. The edge back to the start is left to the fill to close.
Shape star(int corners, int stride)
{
    Shape shape(100, 10);
    const auto onGrid = [](double value) { return static_cast<float>(std::round(4 * value) / 4); };
    for (int i = 1; i < corners; ++i) {
        const double angle = 2 * std::numbers::pi * i * stride / corners;
        shape.line(onGrid(100 + 90 * std::sin(angle)), onGrid(100 - 90 * std::cos(angle)));
    }
    return shape;
}

/// Filled by the even-odd rule, or with a line width outlined.
Picture drawWithCairo(const Shape& shape, float lineWidth = 0, bool antialias = true)
{
    Picture picture(kSize, kSize);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<uint8_t*>(picture.pixels.data()), CAIRO_FORMAT_RGB24, kSize, kSize, 4 * kSize);
    cairo_t* cairo = cairo_create(surface);
    // p rests on the current point, so the operands of a code begin at p[2]. Stepping by 6 or 2
    // moves it to the last point just used, where the next code starts.
    const float* p = shape.points.data();
    cairo_move_to(cairo, p[0], p[1]);
    for (const int32_t code : shape.codes) {
        if (code == 2)
            cairo_curve_to(cairo, p[2], p[3], p[4], p[5], p[6], p[7]);
        else
            (code == 0 ? cairo_move_to : cairo_line_to)(cairo, p[2], p[3]);
        p += code == 2 ? 6 : 2;
    }
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_set_antialias(cairo, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cairo, lineWidth);
    cairo_set_miter_limit(cairo, kMitreLimit);
    (lineWidth > 0 ? cairo_stroke : cairo_fill)(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return picture;
}

// Sums coverage in pixels from the low byte alone, which is enough in white on black pictures,
// where the three channels are equal.
double area(const Picture& picture)
{
    return std::accumulate(picture.pixels.begin(), picture.pixels.end(), 0.0,
                           [](double sum, uint32_t pixel) { return sum + (pixel & 255) / 255.0; });
}

class Path : public testing::Test {
protected:
    Path()
    {
        renderer.useFrameCoordinates();
        renderer.setColor(1, 1, 1, 1);
        path.setAntialias(true);
    }

    // A width of 0 fills and a positive one strokes, as in drawWithCairo(). The default box is far
    // larger than the frame and so cuts nothing off.
    Picture draw(const Shape& shape, float lineWidth = 0, RZ_BoundingBox box = {-9000, -9000, 9000, 9000})
    {
        std::ranges::fill(renderer.pixels(), 0);
        renderer.setLineWidth(lineWidth);
        EXPECT_TRUE(lineWidth > 0 ? path.strokePath(renderer, shape.points, shape.codes)
                                  : path.fillPath(renderer, shape.points, shape.codes));
        path.setBounds(renderer, box);
        path.paint(renderer);
        return pictureOf(renderer);
    }

    MemoryRenderer renderer{kSize, kSize};
    RZ_PathRasterizer path;
};

TEST_F(Path, StarAgreesWithCairoAndIsHitInsideEvenAfterAnOutline)
{
    const Shape shape = star(5, 2);
    const Picture ours = draw(shape);
    const Picture cairo = drawWithCairo(shape);
    keepPicture("star", ours);
    EXPECT_LE(maxDifference(ours, cairo), 64);
    EXPECT_NEAR(area(ours) / area(cairo), 1, 0.005);
    EXPECT_EQ(ours.at(100, 100), 0u);

    draw(shape, 2);
    // Hit tests take quarter pixels while antialiasing is on, hence the factor 4. They still
    // answer for the filled star after the outline: (100, 50) is in its top point, (100, 100) in
    // the centre, which is enclosed twice and so empty, and (20, 50) is outside.
    EXPECT_TRUE(path.contains(4 * 100, 4 * 50));
    EXPECT_FALSE(path.contains(4 * 100, 4 * 100));
    EXPECT_FALSE(path.contains(4 * 20, 4 * 50));
}

TEST_F(Path, FillsAndOutlinesAgreeWithCairo)
{
    // decibels is the floor for psnr(), lowest for the tangle of 101 crossing edges. The ring's
    // triangle lies within its square and becomes a hole. The shallow curve crosses the frame only
    // about 0.1 below y = 90. The blunt curves have control points on their own ends, so the
    // nearer control point gives no direction there.
    const struct {
        const char* name;
        Shape shape;
        float lineWidth;
        double decibels;
    } cases[] = {
        {"ring",
         Shape(20, 20).line(180, 20).line(180, 180).line(20, 180).move(60, 60).line(140, 60).line(100, 150),
         0, 40},
        {"tangle", star(101, 50), 0, 24},
        {"blob", Shape(100, 10).curve(250, 30, 150, 150).curve(100, 230, 40, 140).curve(-30, -20, 100, 10), 0,
         33},
        {"shallow-curve", Shape(-7000, 90).curve(6000, 90, 7000, 91).line(7000, 150).line(-7000, 150), 0, 25},
        {"mitres", Shape(20, 30).line(170, 30).line(170, 100).line(60, 170).line(50, 90), 10, 33},
        {"hairpin", Shape(20, 90).line(180, 100).line(20, 115), 8, 28},
        {"subpaths", Shape(20, 20).line(180, 170).move(20, 170).line(180, 20), 6, 28},
        {"curves", Shape(20, 40).curve(60, 30, 100, 60).curve(140, 90, 150, 130).line(160, 180), 8, 28},
        {"blunt-curves",
         Shape(20, 40).add(2, {20, 40, 100, 40, 100, 40}).add(2, {100, 40, 160, 180, 160, 180}), 8, 28},
        {"one-curve", Shape(20, 150).curve(70, 60, 180, 40), 8, 28},
    };
    for (const auto& example : cases) {
        const Picture ours = draw(example.shape, example.lineWidth);
        keepPicture(example.name, ours);
        EXPECT_GT(psnr(ours, drawWithCairo(example.shape, example.lineWidth)), example.decibels)
            << example.name;
    }
}

/// How much of one column is covered, in pixels.
double heightAt(const Picture& picture, int x)
{
    double height = 0;
    for (int y = 0; y < picture.height; ++y)
        height += (picture.at(x, y) & 255) / 255.0;
    return height;
}

/// Pixels that one picture covers and the other does not, in black and white pictures.
size_t differingPixels(const Picture& a, const Picture& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        count += (a.pixels[i] == 0) != (b.pixels[i] == 0);
    return count;
}

TEST_F(Path, CubicsFollowBothControlPointsWithAndWithoutAntiAliasing)
{
    // Symmetric, so a curve that leans on one control point more than on the other shows.
    Shape arch(20, 150);
    arch.add(2, {20, 90, 180, 90, 180, 150});
    for (const bool antialias : {true, false}) {
        for (const float lineWidth : {0.0f, 6.0f}) {
            path.setAntialias(antialias);
            const Picture ours = draw(arch, lineWidth);
            // Anti-aliased, Cairo's area is the shape's own to within a few pixels.
            const Picture cairo = drawWithCairo(arch, lineWidth);
            const std::string name = (antialias ? "arch-" : "aliased-arch-") + std::to_string(int(lineWidth));
            keepPicture(name, ours);
            EXPECT_NEAR(area(ours) / area(cairo), 1, 0.005) << name;
            // Heights and single pixels are compared like with like, so the aliased case needs a
            // second Cairo picture. The sampled columns pair up around the axis at x = 100: 30
            // with 170 and 60 with 140.
            const Picture cairoAlike = antialias ? cairo : drawWithCairo(arch, lineWidth, false);
            for (const int x : {30, 60, 100, 140, 170})
                EXPECT_NEAR(heightAt(ours, x), heightAt(cairoAlike, x), 1) << name << " at " << x;
            // Without anti-aliasing, both sample the pixels' centres; what differs lies on the edges.
            constexpr size_t kFewerThanOneIn = 50;
            if (!antialias) {
                EXPECT_LT(differingPixels(ours, cairoAlike), ours.count(kWhite) / kFewerThanOneIn) << name;
            }
        }
    }
    // Column 30 covers x = -70 to -69 of the arch, which is 23.2 high at -70.
    path.setAntialias(true);
    EXPECT_NEAR(heightAt(draw(arch), 30), 23.9, 0.3);
    // Halfway along, the arch has risen by 3/4 of the 60 between its ends and its control points,
    // from y = 150 to 105, which makes 45.
    EXPECT_NEAR(heightAt(draw(arch), 100), 45, 0.3);
}

TEST_F(Path, WithoutAntiAliasingSpansAreHalfOpenAndCurvesFollowCairo)
{
    path.setAntialias(false);
    const Picture square = draw(Shape(5, 5).line(9, 5).line(9, 9).line(5, 9));
    EXPECT_EQ(square.count(kWhite), 16u);
    EXPECT_EQ(square.crop(5, 5, 4, 4).count(kWhite), 16u);
    // Without antialiasing contains() takes whole pixels. The right edge, x = 9, counts as inside
    // although column 9 is not painted, while the bottom edge, y = 9, counts as outside.
    EXPECT_TRUE(path.contains(9, 8));
    EXPECT_FALSE(path.contains(8, 9));

    // y runs evenly from -400 to 600, so the frame shows only t = 0.4 to 0.6, where x stays
    // between about 173 and 180. The long parts above and below must not bend the visible one.
    const Shape tall = Shape(10, -400).curve(350, 100, 10, 600);
    const Picture ours = draw(tall);
    EXPECT_EQ(ours.count(kWhite) + ours.count(0), ours.pixels.size());
    EXPECT_NEAR(area(ours) / area(drawWithCairo(tall)), 1, 0.01);

    // Outlines are built in quarter pixels, or in whole ones when they reach too far for quarters.
    for (const float reach : {1000.0f, 20000.0f}) {
        const Picture level = draw(Shape(-reach, 100).line(reach, 100), 6);
        EXPECT_EQ(level.count(kWhite), size_t{kSize} * 6) << reach;
        EXPECT_EQ(level.crop(0, 97, kSize, 6).count(kWhite), size_t{kSize} * 6) << reach;
    }
}

TEST_F(Path, StaysInsideTheShapeBoxTheClipAndTheFrame)
{
    const Shape huge = Shape(-500, -500).line(900, -500).line(900, 900).line(-500, 900);
    renderer.setClip({-50, -50, 800, 800});
    EXPECT_EQ(draw(huge).count(kWhite), size_t{kSize * kSize});
    // The clip holds its last column, and the shape box ends before its own.
    renderer.setClip({10, 20, 60, 90});
    // Columns 30 to 60 and rows 20 to 49 remain: the box limits the left and the bottom, the clip
    // the right and the top. The second box starts at 100, past the clip's last column.
    EXPECT_EQ(draw(huge, 0, {30, 0, 100, 50}).count(kWhite), 31u * 30);
    EXPECT_EQ(draw(huge, 0, {100, 0, 150, 50}).count(kWhite), 0u);
}

TEST_F(Path, TextureIsStretchedOverTheShapeBox)
{
    const Picture texture =
        decodePicture("-f lavfi -i nullsrc=s=160x160,format=gbrp,geq=r=X:g=Y:b=X*Y/160", 160, 160);
    renderer.setTexture(texture.width, texture.height, 0, texture.pixels);
    renderer.setTexturing(true);
    path.setTextured(true);
    renderer.setClip({50, 0, kSize, kSize});
    // Box and texture are both 160 wide, so one texel falls on one pixel. The clip hides the first
    // 30 columns, and pixel 50 must show texel 30 rather than start again at texel 0.
    const Picture ours =
        draw(Shape(20, 30).line(180, 30).line(180, 190).line(20, 190), 0, {20, 30, 180, 190});
    EXPECT_GT(psnr(ours.crop(50, 30, 130, 160), texture.crop(30, 0, 130, 160)), 40);
}

TEST_F(Path, RefusesWhatItCannotDraw)
{
    const struct {
        const char* name;
        std::vector<float> points;
        std::vector<int32_t> codes;
        bool fills, strokes;
    } cases[] = {
        {"one point", {1, 1}, {1}, true, true},
        {"no codes", {1, 1}, {}, true, false},
        {"points left over", {0, 0, 9, 9, 0, 9}, {1}, false, false},
        {"codes left over", {0, 0, 9, 9, 0, 9}, {1, 1, 1}, true, false},
        {"short curve", {0, 0, 9, 9, 0, 9}, {2}, false, false},
        {"stop", {0, 0, 9, 9, 0, 9}, {1, 3, 1}, false, false},
        {"unknown code", {0, 0, 9, 9, 0, 9}, {1, 77, 1}, true, true},
        {"beyond 16 bits", {0, 0, 8200, 9, 0, 9}, {1, 1}, false, false},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(path.fillPath(renderer, example.points, example.codes), example.fills) << example.name;
        // In quarter pixels (8, 30) lies inside the triangle (0, 0), (36, 36), (0, 36). A refused
        // fill must also drop the path before it: "short curve" follows a row whose triangle did
        // contain this point.
        EXPECT_EQ(path.contains(8, 30), example.fills && example.points.size() > 2) << example.name;
        EXPECT_EQ(path.strokePath(renderer, example.points, example.codes), example.strokes) << example.name;
    }
}

// Distances between points at the coordinate limit, or beyond it, as the parts of an outline may lie.
TEST(CurveSegment, FarPointsAreMeasuredWithoutOverflow)
{
    constexpr int kFar = kMaxCoordinate;
    EXPECT_EQ(RZ_CurveSegment::octagonalDistance({-kFar, -kFar}, {kFar, kFar}), 3 * kFar);
    // The distance no longer fits 32 bits, so it has to stop at INT32_MAX instead of wrapping
    // round.
    EXPECT_EQ(RZ_CurveSegment::octagonalDistance({-3 * kFar, 0}, {3 * kFar, 3 * kFar}), INT32_MAX);
    EXPECT_EQ((RZ_CurveSegment{{3 * kFar, 0}, {0, 0}, {3 * kFar, 0}, false}.flatness()), 3 * kFar);
}

TEST_F(Path, DrawingAgainAllocatesNothing)
{
    const Shape shape = star(5, 2);
    // These draws let the buffers grow before counting starts. The counted part calls fillPath()
    // and paint() itself, because draw() returns a Picture with pixels of its own.
    draw(shape);
    draw(shape);
    const AllocationCounter allocations;
    ASSERT_TRUE(path.fillPath(renderer, shape.points, shape.codes));
    path.paint(renderer);
    EXPECT_EQ(allocations.count(), 0u);
}

} // namespace
