/*
 * Draws lines, triangles and images into a small frame in memory and checks the pixels against
 * worked-out values, Cairo, ffmpeg or a scalar form of the same arithmetic. The fixture works on
 * the rasterizer inside its renderer: a test sets modes, sends vertices between begin() and end(),
 * and inspects the frame by box, count or single pixel. Modes stay set until changed, as wipe()
 * resets only the pixels. The last tests look for allocations when drawing is repeated and for
 * pixels that random scripts change outside the clip.
 */
#include "player/renderer/rasterizer/RZ_Rasterizer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/renderer/DrawingScript.h"
#include "tests/support/renderer/MemoryRenderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

/// The scalar form of every blend, for one channel at a time.
uint32_t blend(uint32_t pixel, uint32_t source, int weight, int shift)
{
    // The shift rounds down also when a channel gets darker: from 240 to 20 at weight 200 and
    // shift 8 it moves by -44000 >> 8 = -172, not -171, and ends at 68. The top byte of the result
    // stays 0.
    uint32_t result = 0;
    for (const int at : {0, 8, 16}) {
        const int from = pixel >> at & 255;
        const int to = source >> at & 255;
        result |= static_cast<uint32_t>(from + ((to - from) * weight >> shift)) << at;
    }
    return result;
}

Picture noise(int width, int height)
{
    Picture picture(width, height);
    std::ranges::generate(picture.pixels, std::mt19937(1));
    return picture;
}

class Rasterizer : public testing::Test {
protected:
    Rasterizer()
    {
        rasterizer.setColor({255, 255, 255, 255});
        rasterizer.setAntiAliasing(false);
    }

    void draw(RZ_Primitive primitive, std::initializer_list<RE_Point> points)
    {
        rasterizer.begin(primitive);
        for (const RE_Point point : points)
            rasterizer.vertex(point.x, point.y);
        // Paints the vertices and keeps them, so another end() paints them again, perhaps under a
        // different clip.
        rasterizer.end();
    }

    void useTexture(const Picture& texture)
    {
        renderer.setTexture(texture.width, texture.height, 0, texture.pixels);
        renderer.setTexturing(true);
    }

    Picture frame() const { return pictureOf(renderer); }

    /// The box of what is not black; inverted when that is nothing.
    RE_Rectangle paintedBox() const
    {
        const Picture picture = frame();
        // Starts inverted, so the first painted pixel sets all four sides. Both corners are
        // inclusive: a single pixel at (7, 3) gives (7, 3, 7, 3).
        RE_Rectangle box(kSize, kSize, -1, -1);
        for (int i = 0; i < kSize * kSize; ++i) {
            if (picture.at(i % kSize, i / kSize) != 0)
                box.unionWith({i % kSize, i / kSize, i % kSize, i / kSize});
        }
        return box;
    }

    void wipe(uint32_t color = 0) { std::ranges::fill(renderer.pixels(), color); }

    static constexpr int kSize = 48;
    MemoryRenderer renderer{kSize, kSize};
    RZ_Rasterizer& rasterizer = renderer.getRasterizer();
};

TEST_F(Rasterizer, TriangleStartsOnePixelRightAndFillsTheClipToItsLastRowAndColumn)
{
    // A span leaves out the pixel at its left end and takes the one at its right, and the bottom
    // row is left out. Rows 10 to 19 therefore hold 10, 9 and so on down to 1 pixels, 55 in all.
    draw(RZ_Primitive::kTriangles, {{10, 10}, {20, 10}, {10, 20}});
    EXPECT_EQ(paintedBox(), RE_Rectangle(11, 10, 20, 19));
    EXPECT_EQ(frame().count(kWhite), 55u);

    wipe();
    rasterizer.setClip({5, 6, 30, 40});
    // The corners lie up to 4000000000 apart, more than a signed 32-bit difference can hold. The
    // clip is inclusive, which leaves 26 columns and 35 rows.
    draw(RZ_Primitive::kTriangles, {{-2000000000, -900}, {2000000000, -900}, {0, 2000000000}});
    EXPECT_EQ(paintedBox(), RE_Rectangle(5, 6, 30, 40));
    EXPECT_EQ(frame().count(kWhite), 26u * 35);
}

TEST_F(Rasterizer, SmoothShadingInterpolatesAlongEdgesAndSpans)
{
    rasterizer.setSmoothShading(true);
    rasterizer.begin(RZ_Primitive::kTriangles);
    // Red rises by 128 / 32 = 4 a column and green by 224 / 32 = 7 a row, while blue stays at 64.
    // A vertex takes the colour set last before it.
    for (const RZ_Vertex& corner : {RZ_Vertex{0, 0, {0, 0, 64, 255}}, RZ_Vertex{32, 0, {128, 0, 64, 255}},
                                    RZ_Vertex{0, 32, {0, 224, 64, 255}}}) {
        rasterizer.setColor(corner.color);
        rasterizer.vertex(corner.x, corner.y);
    }
    for (const int clipStart : {0, 4}) {
        rasterizer.setClip({clipStart, clipStart, kSize, kSize});
        wipe();
        // A clip that starts at row and column 4 must not shift the shading. Pixel (11, 8) is ten
        // steps into its span, as spans start one pixel right, and has red 40 and green 56 under
        // both clips.
        rasterizer.end();
        EXPECT_EQ(frame().at(1 + 10, 8), (10u * 4) << 16 | (8u * 7) << 8 | 64) << clipStart;
    }
}

TEST_F(Rasterizer, PlainLinesMissTheirLastPixelAndStayInTheClip)
{
    // The vertical line runs far past the frame and still stops at row 46, one short of the last.
    // The last line follows x + y = -5: its bounding box overlaps the frame, but none of its
    // pixels does, so the painted box stays inverted.
    const struct {
        RE_Point from, to;
        RE_Rectangle painted;
    } cases[] = {
        {{0, 5}, {10, 5}, {0, 5, 9, 5}},
        {{7, -100000}, {7, 100000}, {7, 0, 7, 46}},
        {{-20, -10}, {100, 50}, {0, 0, 46, 22}},
        {{-10, 5}, {5, -10}, {kSize, kSize, -1, -1}}, // passes outside the corner
    };
    for (const auto& line : cases) {
        wipe();
        draw(RZ_Primitive::kLine, {line.from, line.to});
        EXPECT_EQ(paintedBox(), line.painted) << line.from.x;
    }
}

TEST_F(Rasterizer, AntiAliasedLinesShareTheirWeightBetweenTwoPixels)
{
    rasterizer.setAntiAliasing(true);
    draw(RZ_Primitive::kLine, {{0, 5}, {10, 5}});
    EXPECT_EQ(paintedBox(), RE_Rectangle(0, 5, 10, 5));
    // The start gets 127 of 256 and then 255 on top, going from 0 to 126 and on to 254. The far
    // end gets only the 127 and stays at 126.
    EXPECT_EQ(frame().at(0, 5), blend(blend(0, kWhite, 127, 8), kWhite, 255, 8));
    EXPECT_EQ(frame().at(5, 5), 0xFEFEFEu);
    EXPECT_EQ(frame().at(10, 5), blend(0, kWhite, 127, 8));

    wipe();
    // This is y = 4x, which passes row 9 at x = 2.25, so column 2 gets three quarters of the
    // weight and column 3 one quarter: 191 + 64 = 255. Cutting off the distant ends must not
    // disturb the slope.
    draw(RZ_Primitive::kLine, {{-100000000, -400000000}, {100000000, 400000000}});
    EXPECT_EQ(frame().at(2, 9), blend(0, kWhite, 191, 8));
    EXPECT_EQ(frame().at(3, 9), blend(0, kWhite, 64, 8));

    wipe();
    rasterizer.setClip({0, 0, 20, 5});
    draw(RZ_Primitive::kLine, {{0, 5}, {10, 5}});
    EXPECT_TRUE(paintedBox().isInverted());
}

double area(const Picture& picture)
{
    return std::accumulate(picture.pixels.begin(), picture.pixels.end(), 0.0,
                           [](double sum, uint32_t pixel) { return sum + (pixel & 255) / 255.0; });
}

/// A polygon in white on black, filled by Cairo with its corners on the corners of pixels.
Picture fillWithCairo(std::span<const RE_Point> corners, int size)
{
    Picture picture(size, size);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<uint8_t*>(picture.pixels.data()), CAIRO_FORMAT_RGB24, size, size, 4 * size);
    cairo_t* cairo = cairo_create(surface);
    for (const RE_Point corner : corners)
        cairo_line_to(cairo, corner.x, corner.y);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return picture;
}

TEST_F(Rasterizer, AntiAliasedTrianglesCoverWhatCairoCoversWithoutSeams)
{
    // Each primitive cuts the quadrilateral along a diagonal. The first list turns its triangles opposite
    // ways, the second is a fan in all but name, and the last fan folds its third triangle back over the
    // second.
    constexpr RE_Point a{5, 8}, b{40, 3}, c{44, 40}, d{9, 44};
    const RE_Point outline[] = {a, b, c, d};
    const Picture cairo = fillWithCairo(outline, kSize);
    const struct {
        const char* name;
        RZ_Primitive primitive;
        std::vector<RE_Point> corners;
    } cases[] = {
        {"list", RZ_Primitive::kTriangles, {a, b, c, a, d, c}},
        {"list-as-fan", RZ_Primitive::kTriangles, {a, b, c, a, c, d}},
        {"fan", RZ_Primitive::kTriangleFan, {a, b, c, d}},
        {"closed-fan", RZ_Primitive::kTriangleFan, {{24, 24}, a, b, c, d, a}},
        {"folded-fan", RZ_Primitive::kTriangleFan, {a, b, c, d, c}},
        {"quad", RZ_Primitive::kQuad, {a, b, c, d}},
    };
    rasterizer.setAntiAliasing(true);
    for (const auto& [caseName, primitive, corners] : cases) {
        // Edge flags do not matter, as no edge is drawn on its own; nor does smooth shading of one colour.
        for (const bool flagged : {true, false}) {
            const std::string name = std::string(caseName) + (flagged ? "" : "-unflagged-smooth");
            wipe();
            rasterizer.setSmoothShading(!flagged);
            rasterizer.begin(primitive);
            for (const RE_Point corner : corners)
                rasterizer.flaggedVertex(corner.x, corner.y, flagged);
            rasterizer.end();
            rasterizer.setSmoothShading(false);
            const Picture ours = frame();
            keepPicture("triangles-" + name, ours);
            EXPECT_LE(maxDifference(ours, cairo), 48) << name;
            EXPECT_NEAR(area(ours) / area(cairo), 1, 0.005) << name;
            for (size_t i = 0; i < ours.pixels.size(); ++i) {
                // A pixel that the outline covers fully has to be fully white here too. If the
                // triangles on either side of a diagonal each added only part of a pixel, it would
                // come out dimmer, which the looser bounds above might let pass.
                if (cairo.pixels[i] == kWhite) {
                    ASSERT_EQ(ours.pixels[i] & kWhite, kWhite)
                        << name << " at " << i % kSize << ", " << i / kSize;
                }
            }
        }
    }
}

TEST_F(Rasterizer, WideListsAreTwiceAsWideAsStripsWhichAreMitred)
{
    rasterizer.setWideLines(true);
    rasterizer.setLineWidth(3);
    // A listed line gets the width of 3 on each side, which makes the six rows 7 to 12.
    draw(RZ_Primitive::kLines, {{0, 10}, {20, 10}});
    EXPECT_EQ(paintedBox(), RE_Rectangle(1, 7, 20, 12));
    draw(RZ_Primitive::kLineStrip, {{0, 10}, {5, 10}, {20, 10}});
    EXPECT_EQ(rasterizer.getWideLineBounds(), RE_Rectangle(0, 9, 20, 12));

    wipe();
    rasterizer.setLineWidth(4);
    draw(RZ_Primitive::kLineStrip, {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}});
    EXPECT_EQ(rasterizer.getWideLineBounds(), RE_Rectangle(8, 8, 32, 32));
    // The band reaches 2 to each side of a square from 10 to 30, so it covers 24 * 24 less the 16
    // * 16 inside, 320 pixels. A corner without its mitre would lower the count, also the one
    // where the strip returns to its start.
    EXPECT_EQ(frame().count(kWhite), 24u * 24 - 16 * 16);

    wipe();
    draw(RZ_Primitive::kPoints, {{10, 10}, {20, 20}});
    EXPECT_TRUE(paintedBox().isInverted());
    draw(RZ_Primitive::kPolygon, {{0, 0}, {9, 0}, {0, 9}});
    EXPECT_FALSE(rasterizer.getWideLineBounds());
}

TEST_F(Rasterizer, CountsTrianglesAndComplainsOfMalformedPrimitives)
{
    const LogCapture log;
    // A fan of n points makes n - 2 triangles: six points give 4, the quad adds 2, and two points
    // give none without a complaint. Taking the count resets it.
    draw(RZ_Primitive::kTriangleFan, {{0, 0}, {9, 0}, {9, 3}, {9, 6}, {9, 9}, {0, 9}});
    draw(RZ_Primitive::kQuad, {{0, 0}, {9, 0}, {9, 9}, {0, 9}});
    draw(RZ_Primitive::kTriangleFan, {{0, 0}, {9, 0}});
    EXPECT_EQ(rasterizer.takeTriangleCount(), 6);
    EXPECT_EQ(rasterizer.takeTriangleCount(), 0);
    EXPECT_EQ(log.text(), "");

    draw(RZ_Primitive::kTriangleFan, {{0, 0}});
    // The repeated point counts once, hence the 1 in the message.
    draw(RZ_Primitive::kLineStrip, {{4, 4}, {4, 4}});
    rasterizer.begin(static_cast<RZ_Primitive>(5));
    renderer.setMode(static_cast<RE_Mode>(10));
    for (const char* message :
         {"Triangle fan: invalid number of points (1)", "LineStrip: not enough points (1)",
          "unknown begin/end type", "unsupported mode : 10"})
        EXPECT_TRUE(log.contains(message)) << message;
}

TEST_F(Rasterizer, EveryPainterFollowsItsFormula)
{
    constexpr uint32_t kBack = 0x20F080, kColor = 0xC81464, kTexel = 0x90'40A0F0;
    constexpr int kAlpha = 200, kTexelAlpha = 0x90, kGrey = 0xF0, kCoverage = 5;
    constexpr int kCovered = (kAlpha * kCoverage + 8) >> 4;
    constexpr uint32_t kProduct = (0xC8 * 0x40 >> 8) << 16 | (0x14 * 0xA0 >> 8) << 8 | 0x64 * 0xF0 >> 8;
    // The two alphas are multiplied without dividing in between, so the weight is out of 65536:
    // 144 * 200 = 28800, or about 0.44.
    const auto textured = [](uint32_t texel, int alpha) {
        return blend(kBack, texel, kTexelAlpha * alpha, 16);
    };
    const uint32_t blendedColor = blend(kBack, kColor, kAlpha, 8);
    const uint32_t coveredColor = blend(kBack, kColor, kCovered, 8);
    // Filtering mixes equal texels here, yet each of its two steps weighs them by 255 of 256 and
    // loses a little: a channel of 64 becomes 63 and then 62.
    const uint32_t filteredTexel = blend(0, blend(0, kTexel, 255, 8), 255, 8);
    // Opaque painters ignore the colour's alpha, and so do their borders, which only the coverage weighs.
    const auto covered = [](uint32_t source) { return blend(kBack, source, 16 * kCoverage, 8); };
    const uint32_t grey = blend(0, kColor, kGrey, 8);

    enum Mode { kTextured = 1, kGreyed = 2, kModulated = 4, kFiltered = 8, kBlending = 16, kSmooth = 32 };
    // Modulating blends by alpha even without kBlending, whereas a grey texture that is modulated
    // paints opaquely.
    const struct {
        int modes;
        uint32_t inside, border;
        std::optional<uint32_t> span = {}; ///< Where spans and runs differ from rectangles.
    } cases[] = {
        {0, kColor, covered(kColor)},
        {kSmooth, kColor, covered(kColor)},
        {kBlending, blendedColor, coveredColor},
        {kBlending | kSmooth, blendedColor, coveredColor},
        {kTextured, kTexel & kWhite, covered(kTexel)},
        {kTextured | kFiltered, kTexel & kWhite, covered(filteredTexel), filteredTexel},
        {kTextured | kBlending, textured(kTexel, kAlpha), textured(kTexel, kCovered)},
        {kTextured | kBlending | kFiltered, textured(kTexel, kAlpha), textured(kTexel, kCovered)},
        {kTextured | kModulated | kFiltered, textured(kProduct, kAlpha), textured(kProduct, kCovered)},
        {kTextured | kGreyed | kModulated, grey, covered(grey)},
        {kTextured | kGreyed | kBlending, blend(kBack, kColor, kGrey * kAlpha >> 8, 8),
         blend(kBack, kColor, kGrey * kCovered >> 8, 8)},
    };
    // With a single texel the colour does not depend on where the texture is sampled, so only the
    // arithmetic is tested.
    const Picture texel(1, 1, kTexel);
    useTexture(texel);
    rasterizer.setColor({0xC8, 0x14, 0x64, kAlpha});
    for (const auto& painter : cases) {
        SCOPED_TRACE(painter.modes);
        rasterizer.setTexturing(painter.modes & kTextured);
        rasterizer.setGreyTexture(painter.modes & kGreyed);
        rasterizer.setModulatedTexture(painter.modes & kModulated);
        rasterizer.setTextureFiltering(painter.modes & kFiltered);
        rasterizer.setBlending(painter.modes & kBlending);
        rasterizer.setSmoothShading(painter.modes & kSmooth);

        // 43 pixels make whole vectors and a remainder.
        wipe(kBack);
        // Each row is painted by a different routine and gets 43 pixels. The triangle's span
        // leaves out its left end at -1 and so starts at 0. In the last row 42 pixels come from
        // the run and one from the single pixel call.
        rasterizer.drawImage(0, 0, 43, 1);
        draw(RZ_Primitive::kTriangles, {{-1, 1}, {42, 1}, {0, 2}});
        rasterizer.paintRun(0, 43, 2);
        rasterizer.paintCoverageRun(0, 42, 3, kCoverage);
        rasterizer.paintCoveragePixel(42, 3, kCoverage);
        const uint32_t span = painter.span.value_or(painter.inside);
        const uint32_t rows[] = {painter.inside, span, span, painter.border};
        // The pixels from column 43 on keep kBack, so a count of exactly 43 rules out both gaps
        // and overruns.
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(frame().crop(0, y, kSize, 1).count(rows[y]), 43u) << "row " << y;
    }
}

TEST_F(Rasterizer, ScaledImagesMatchTheirScalarFormsAlsoWhenCutByTheClip)
{
    const Picture texture = noise(20, 12);
    useTexture(texture);
    // Texel coordinates in 256ths; the neighbours of the last column and row are themselves.
    const auto bilinear = [&](int s, int t) {
        // The four weights add up to 256 * 256, so shifting by 16 turns the sum back into a
        // channel. At s = 384, texels 1 and 2 share the weight equally.
        uint32_t result = 0;
        for (const int at : {0, 8, 16}) {
            int sum = 0;
            for (const RE_Point corner : {RE_Point{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                sum += static_cast<int>(texture.at(std::min(s / 256 + corner.x, texture.width - 1),
                                                   std::min(t / 256 + corner.y, texture.height - 1))
                                            >> at
                                        & 255)
                       * (corner.x ? s % 256 : 256 - s % 256) * (corner.y ? t % 256 : 256 - t % 256);
            result |= static_cast<uint32_t>(sum >> 16) << at;
        }
        return result;
    };
    // Filtering samples the centre of a pixel between the centres of the texels around it, as ffmpeg does.
    const auto centreOf = [](int pixel, int texels, int pixels) {
        // The result is in 256ths, less 128 because a texel's centre lies half a texel in. With 20
        // texels over 32 pixels, pixel 1 gives 3 * 20 * 128 / 32 - 128 = 112, while pixel 0 gives
        // -48 and is held at 0.
        return std::clamp((2 * pixel + 1) * texels * 128 / pixels - 128, 0, (texels - 1) * 256);
    };

    for (const RE_Point size : {RE_Point{32, 32}, RE_Point{8, 8}}) {
        for (int mode = 0; mode < 4; ++mode) {
            const bool filtering = mode & 1, blending = mode & 2;
            rasterizer.setTextureFiltering(filtering);
            rasterizer.setBlending(blending);
            wipe();
            constexpr int kLeftCut = 2;
            rasterizer.drawImage(-kLeftCut, 3, size.x, size.y);

            Picture expected(kSize, kSize);
            for (int y = 0; y < size.y; ++y) {
                for (int x = kLeftCut; x < size.x; ++x) {
                    const auto columnOf = [&](int pixel) { return pixel * texture.width * 256 / size.x; };
                    // Blending without filtering rounds the start after the cut down to a whole
                    // texel. At width 32 a pixel spans 160, so the cut of 320 becomes 256, and x =
                    // 5 gives 480 + 256 = 736, in texel 2, where the exact 800 would be in texel
                    // 3.
                    const int s = filtering  ? centreOf(x, texture.width, size.x)
                                  : blending ? columnOf(x - kLeftCut) + columnOf(kLeftCut) / 256 * 256
                                             : columnOf(x);
                    const int t =
                        filtering ? centreOf(y, texture.height, size.y) : y * texture.height * 256 / size.y;
                    const uint32_t nearest =
                        texture.pixels[std::min(t / 256, 11) * 20 + std::min(s / 256, 19)];
                    const uint32_t color = filtering ? bilinear(s, t) : nearest;
                    // The alpha comes from one texel even when the colour is filtered, multiplied
                    // by the fixture colour's alpha of 255.
                    expected.pixels[(y + 3) * kSize + x - kLeftCut] =
                        blending ? blend(0, color, (nearest >> 24) * 255, 16) : color;
                }
            }
            EXPECT_EQ(maxDifference(frame(), expected), 0) << size.x << " mode " << mode;
        }
    }
}

TEST_F(Rasterizer, HalfSizeTextureIsDoubledOnlyOverAnUnclippedFrame)
{
    Picture texture(kSize / 2, kSize / 2, 0x102030);
    texture.pixels[1] = 0x305070;
    useTexture(texture);
    rasterizer.setTextureFiltering(true);
    rasterizer.drawImage(0, 0, kSize, kSize);
    // Texels land on even pixels and those between are averages: 0x102030 and 0x305070 give
    // 0x203850. Column 1 of row 1 averages four texels, one of them brighter, so its red is (3 *
    // 0x10 + 0x30) / 4 = 0x18.
    EXPECT_EQ(frame().crop(0, 0, 3, 2).pixels,
              (std::vector<uint32_t>{0x102030, 0x203850, 0x305070, 0x102030, 0x182C40, 0x203850}));
    EXPECT_EQ(frame().at(kSize - 1, kSize - 1), 0x102030u);

    wipe();
    rasterizer.setClip({4, 4, 20, 20});
    rasterizer.drawImage(0, 0, kSize, kSize);
    EXPECT_EQ(paintedBox(), RE_Rectangle(4, 4, 20, 20));
}

TEST_F(Rasterizer, TexturedTrianglesTurnAPictureLikeFfmpeg)
{
    // Each texel covers one pixel, so turning by a quarter is exact but for the rounding at the edges.
    const std::string source = "-f lavfi -i nullsrc=s=200x200,format=gbrp,geq=r=X:g=Y:b=X*Y/200";
    const Picture texture = decodePicture(source, 200, 200);
    const Picture expected = decodePicture(source + " -vf transpose=clock", 200, 200);
    // Shows that the turn changes the picture, as otherwise an unturned drawing could pass below.
    ASSERT_LT(psnr(texture, expected), 20);
    ASSERT_TRUE(renderer.resize(202, 202));
    renderer.useFrameCoordinates();
    useTexture(texture);

    for (const bool filtering : {false, true}) {
        renderer.setTextureFiltering(filtering);
        renderer.setMode(RE_Mode::kPolygon);
        for (const RE_Point corner : {RE_Point{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
            // The top left corner takes the texture's bottom left, (0, 1), and the top right takes
            // its top left, (0, 0), which turns the picture clockwise.
            renderer.texCoord(static_cast<float>(corner.y), static_cast<float>(1 - corner.x));
            renderer.vertex(200.0f * static_cast<float>(corner.x), 200.0f * static_cast<float>(corner.y));
        }
        renderer.end();
        // Triangles start one pixel right, so the picture is expected from column 1 on.
        EXPECT_GT(psnr(frame().crop(1, 0, 200, 200), expected), 36) << filtering;
    }
}

TEST_F(Rasterizer, PartialClearZeroesTheClipAndTheColour)
{
    wipe(kWhite);
    rasterizer.setClip({10, 10, 20, 30});
    rasterizer.clear();
    EXPECT_EQ(frame().count(0), 11u * 21);

    rasterizer.setClip({0, 0, kSize, kSize});
    // The frame is still white outside the earlier clip, so nothing is left to find only if this
    // image covers all of it in the cleared colour, black.
    rasterizer.drawImage(0, 0, kSize, kSize);
    EXPECT_TRUE(paintedBox().isInverted());
}

TEST_F(Rasterizer, TexturesThatAreTooShortCountAsNone)
{
    // The pictures set as textures above hold four bytes a texel, at which 4 * 4 texels need 64
    // bytes, not 16. The image is then painted in plain white, where zero texels would have come
    // out black.
    const std::array<uint8_t, 16> greys{};
    renderer.setTexture(4, 4, 0, greys);
    renderer.setTexturing(true);
    rasterizer.drawImage(0, 0, 4, 4);
    EXPECT_EQ(frame().count(kWhite), 16u);
}

TEST_F(Rasterizer, DrawingAgainAllocatesNothing)
{
    const Picture texture = noise(7, 5);
    useTexture(texture);
    rasterizer.setTextureFiltering(true);
    rasterizer.setWideLines(true);
    rasterizer.setLineWidth(5);
    // Switches texturing, antialiasing and smooth shading itself and leaves the last two off
    // again, so the second run does the same work as the first.
    const auto drawAll = [this] {
        rasterizer.setTexturing(true);
        rasterizer.drawImage(1, 1, 40, 40);
        draw(RZ_Primitive::kLineLoop, {{5, 5}, {40, 9}, {20, 40}});
        rasterizer.setAntiAliasing(true);
        draw(RZ_Primitive::kTriangleFan, {{5, 5}, {40, 9}, {20, 40}, {2, 30}});
        rasterizer.setTexturing(false);
        draw(RZ_Primitive::kTriangles, {{5, 5}, {40, 9}, {20, 40}, {5, 5}, {20, 40}, {2, 30}});
        // Shaded by corner, each triangle in its own way.
        rasterizer.setSmoothShading(true);
        rasterizer.begin(RZ_Primitive::kTriangleFan);
        for (const RZ_Vertex& corner :
             {RZ_Vertex{5, 5, {255, 0, 0, 255}}, RZ_Vertex{40, 9, {0, 255, 0, 255}},
              RZ_Vertex{20, 40, {0, 0, 255, 255}}, RZ_Vertex{2, 30, {9, 9, 9, 255}}}) {
            rasterizer.setColor(corner.color);
            rasterizer.vertex(corner.x, corner.y);
        }
        rasterizer.end();
        rasterizer.setSmoothShading(false);
        rasterizer.setAntiAliasing(false);
    };
    // The first run lets the buffers grow, and the second must find them large enough.
    drawAll();
    const AllocationCounter allocations;
    drawAll();
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(RandomDrawing, ChangesNoPixelOutsideTheClip)
{
    // One generator with a fixed seed serves all rounds, so the scripts differ from round to round
    // but a failing round can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> script(2000);
    size_t changed = 0;
    for (int round = 0; round < 200; ++round) {
        std::ranges::generate(script, [&] { return static_cast<uint8_t>(random()); });
        const DrawingResult result = runDrawingScript(script);
        ASSERT_EQ(result.changedOutside, 0u) << "round " << round;
        changed += result.changedInside;
    }
    // Guards against scripts that hardly paint, which would pass the check above for no good
    // reason: 500000 over 200 rounds is an average of 2500 changed pixels a round.
    EXPECT_GT(changed, 500000u);
}

} // namespace
