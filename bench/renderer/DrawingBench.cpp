// Drawing into a 1280 x 720 frame, against pixman and Cairo drawing into the same memory.

#include "bench/support/Ratio.h"
#include "player/renderer/rasterizer/RZ_PathRasterizer.h"
#include "tests/support/renderer/MemoryRenderer.h"

#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The release function is a template argument and becomes the deleter, so a C object is freed by
// its own library's call when the pointer leaves scope.
template <auto kRelease, typename Object>
auto own(Object* object)
{
    return std::unique_ptr<Object, decltype(kRelease)>(object, kRelease);
}

// The image borrows the pixels and must not outlive them. The row stride is in bytes, four for
// each pixel, and the format ignores the top byte.
auto wrap(std::span<uint32_t> pixels, int width, int height)
{
    return own<pixman_image_unref>(
        pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, pixels.data(), 4 * width));
}

void compareFill(const char* what, bool blending)
{
    MemoryRenderer renderer(kWidth, kHeight);
    renderer.setBlending(blending);
    renderer.setColor(0.5f, 0.25f, 1, blending ? 0.5f : 1);

    const auto frame = wrap(renderer.pixels(), kWidth, kHeight);
    // Pixman takes colours already multiplied by alpha, in 16 bits a channel. Blended at one half,
    // red 0.5 becomes 0.25, or 0x4000, and blue 1 becomes 0x8000.
    const pixman_color_t color{0x4000, 0x2000, 0x8000, static_cast<uint16_t>(blending ? 0x8000 : 0xFFFF)};
    const pixman_box32_t box{0, 0, kWidth, kHeight};
    reportRatio(what,
                measurePair([&] { renderer.drawImage(kWidth, kHeight); },
                            [&] { pixman_image_fill_boxes(PIXMAN_OP_OVER, frame.get(), &color, 1, &box); }),
                1.25);
}

void compareImage(const char* what, int width, int height, bool filtering, double target)
{
    Picture picture = decodePicture("-f lavfi -i testsrc", width, height);
    MemoryRenderer renderer(kWidth, kHeight);
    renderer.setTexture(width, height, 0, picture.pixels);
    renderer.setTexturing(true);
    renderer.setTextureFiltering(filtering);

    const auto frame = wrap(renderer.pixels(), kWidth, kHeight);
    const auto source = wrap(picture.pixels, width, height);
    // Without a transform pixman copies texel for pixel. The test looks at the width alone, so a
    // picture as wide as the frame must be as high too.
    if (width != kWidth) {
        pixman_transform_t transform;
        // The transform leads from the frame back to the picture, so the scale is source over
        // destination: 720 texels over 1,280 pixels step by 0.5625, and 1,920 by 1.5.
        pixman_transform_init_scale(&transform, pixman_int_to_fixed(width) / kWidth,
                                    pixman_int_to_fixed(height) / kHeight);
        pixman_image_set_transform(source.get(), &transform);
        pixman_image_set_filter(source.get(), filtering ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST,
                                nullptr, 0);
        // Bilinear samples at the border reach past the picture. Padding repeats the edge texels
        // there, where pixman's default would mix in transparent black.
        pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    }
    const auto composite = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, frame.get(), 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
    };
    reportRatio(what, measurePair([&] { renderer.drawImage(kWidth, kHeight); }, composite), target);
}

/// How a path is drawn: filled or, with a line width, outlined.
struct Drawing {
    bool antialias = true;
    float lineWidth = 0;
};

/// Fills or outlines a path, and `addPath` gives Cairo the same path.
void compareFilledPath(const char* what, std::span<const float> points, std::span<const int32_t> codes,
                       const std::function<void(cairo_t*)>& addPath, Drawing drawing = {})
{
    MemoryRenderer renderer(kWidth, kHeight);
    renderer.useFrameCoordinates();
    renderer.setColor(1, 1, 1, 1);
    renderer.setLineWidth(drawing.lineWidth);
    RZ_PathRasterizer path;
    path.setAntialias(drawing.antialias);
    const bool outlined = drawing.lineWidth > 0;
    const auto ours = [&] {
        // A path that could not be built would leave little to paint and look fast, so the run
        // stops instead. The path is rebuilt in every round because Cairo also starts from the
        // bare points each time.
        if (!(outlined ? path.strokePath(renderer, points, codes) : path.fillPath(renderer, points, codes)))
            std::abort();
        path.setBounds(renderer, {0, 0, kWidth, kHeight});
        path.paint(renderer);
    };

    // Cairo draws into the renderer's own pixels, so both sides write to the same memory. RGB24
    // still takes four bytes a pixel, hence a stride of 5,120.
    const auto surface = own<cairo_surface_destroy>(
        cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(renderer.pixels().data()),
                                            CAIRO_FORMAT_RGB24, kWidth, kHeight, 4 * kWidth));
    const auto cairo = own<cairo_destroy>(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_set_antialias(cairo.get(), drawing.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // A star's middle is enclosed more than once. Cairo's default winding rule would fill the
    // middle of the five-pointed one, which even-odd leaves empty.
    cairo_set_fill_rule(cairo.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cairo.get(), drawing.lineWidth);
    const auto theirs = [&] {
        // Filling or stroking clears Cairo's current path, so each round has to add it again.
        addPath(cairo.get());
        (outlined ? cairo_stroke : cairo_fill)(cairo.get());
    };
    reportRatio(what, measurePair(ours, theirs), 1);
}

/// A polygon that visits the corners of a regular one, so many at a stride.
void comparePath(const char* what, int corners, int stride)
{
    std::vector<float> points;
    for (int i = 0; i < corners; ++i) {
        // With 5 corners and a stride of 2 the order is 0, 2, 4, 1, 3. The two numbers must share
        // no factor, or the path would retrace a part of the corners and miss the others.
        const double angle = 2 * std::numbers::pi * i * stride / corners;
        // Radii of 600 and 350 stay inside the half extents of 640 and 360, so nothing is clipped.
        points.push_back(static_cast<float>(kWidth / 2 + 600 * std::sin(angle)));
        points.push_back(static_cast<float>(kHeight / 2 - 350 * std::cos(angle)));
    }
    // One line code for each corner after the first, which is the starting point. The fill closes
    // the last side.
    const std::vector<int32_t> lines(static_cast<size_t>(corners - 1), 1);
    // With no current point, Cairo treats the first line as a move, so the path needs no separate
    // start.
    compareFilledPath(what, points, lines, [&](cairo_t* cairo) {
        for (size_t i = 0; i < points.size(); i += 2)
            cairo_line_to(cairo, points[i], points[i + 1]);
    });
}

/// A picture of 256 x 256 texels, to be stretched over a shape.
constexpr int kTextureSize = 256;

std::vector<uint32_t> makeTexture()
{
    std::vector<uint32_t> texels(size_t{kTextureSize} * kTextureSize);
    // The multiplication scatters the index so that neighbours differ, and the top byte is forced
    // to 0xFF: texel 1 is 0xFF9E3779.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
    return texels;
}

/// An ellipse of so many sides, drawn anti-aliased as triangles around its centre, against Cairo's fill of
/// it; textured, with a picture stretched over its box and sampled at the nearest texel.
void compareTriangles(const char* what, RE_Mode mode, int sides, bool textured = false)
{
    MemoryRenderer renderer(kWidth, kHeight);
    renderer.useFrameCoordinates();
    renderer.setColor(1, 1, 1, 1);
    renderer.setAntiAliasing(true);
    std::vector<uint32_t> texels = makeTexture();
    if (textured) {
        renderer.setTexture(kTextureSize, kTextureSize, 0, std::span<const uint32_t>(texels));
        renderer.setTexturing(true);
        renderer.setTextureFiltering(false);
    }
    // The ellipse's box, over which the picture lies.
    constexpr float kLeft = kWidth / 2 - 600, kTop = kHeight / 2 - 350;
    constexpr float kBoxWidth = 1200, kBoxHeight = 700;
    // Maps the box, 40 to 1,240 across and 10 to 710 down, to texture coordinates from 0 to 1. The
    // coordinate is set before the vertex it belongs to.
    const auto addCorner = [&](float x, float y, bool flagged) {
        renderer.texCoord((x - kLeft) / kBoxWidth, (y - kTop) / kBoxHeight);
        renderer.flaggedVertex(x, y, flagged);
    };
    struct Corner {
        float x, y;
    };
    std::vector<Corner> rim;
    // One corner more than there are sides: the last repeats the first and closes the ellipse, so
    // 200 sides give 201 corners and 200 triangles.
    for (int i = 0; i <= sides; ++i) {
        const double angle = 2 * std::numbers::pi * i / sides;
        rim.push_back({static_cast<float>(kWidth / 2 + 600 * std::sin(angle)),
                       static_cast<float>(kHeight / 2 - 350 * std::cos(angle))});
    }
    const Corner centre{kWidth / 2, kHeight / 2};
    const auto ours = [&] {
        renderer.setMode(mode);
        if (mode == RE_Mode::kTriangleFan) {
            addCorner(centre.x, centre.y, false);
            for (const Corner& corner : rim)
                addCorner(corner.x, corner.y, true);
        } else { // Only the rim is flagged, as by a tesselation.
            // Each triangle has one side on the outline, from the previous rim corner to this one,
            // and the flag goes on the corner where that side starts. The sides to the centre are
            // shared with neighbours.
            for (size_t i = 1; i < rim.size(); ++i) {
                addCorner(centre.x, centre.y, false);
                addCorner(rim[i - 1].x, rim[i - 1].y, true);
                addCorner(rim[i].x, rim[i].y, false);
            }
        }
        renderer.end();
    };

    const auto surface = own<cairo_surface_destroy>(
        cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(renderer.pixels().data()),
                                            CAIRO_FORMAT_RGB24, kWidth, kHeight, 4 * kWidth));
    const auto cairo = own<cairo_destroy>(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    const auto picture = own<cairo_surface_destroy>(
        cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(texels.data()), CAIRO_FORMAT_RGB24,
                                            kTextureSize, kTextureSize, 4 * kTextureSize));
    const auto pattern = own<cairo_pattern_destroy>(cairo_pattern_create_for_surface(picture.get()));
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_matrix_t toTexels;
    // A pattern's matrix leads from the frame to the texels: x = 40 gives 0 and x = 1,240 gives
    // 256, the same stretch as the texture coordinates above.
    cairo_matrix_init(&toTexels, kTextureSize / kBoxWidth, 0, 0, kTextureSize / kBoxHeight,
                      -kLeft * kTextureSize / kBoxWidth, -kTop * kTextureSize / kBoxHeight);
    cairo_pattern_set_matrix(pattern.get(), &toTexels);
    if (textured)
        cairo_set_source(cairo.get(), pattern.get());
    const auto theirs = [&] {
        for (const Corner& corner : rim)
            cairo_line_to(cairo.get(), corner.x, corner.y);
        cairo_fill(cairo.get());
    };
    reportRatio(what, measurePair(ours, theirs), 1);
}

/// A ring of cubic arches, each its own subpath, filling most of the frame.
void compareCurves(const char* what, int arches, Drawing drawing = {})
{
    std::vector<float> points;
    std::vector<int32_t> codes;
    for (int i = 0; i < arches; ++i) {
        // The turn counts in arches, so with 12 of them one turn is 30 degrees, and the end of the
        // last arch meets the start of the first.
        const auto at = [&](double turn, double radius) {
            const double angle = 2 * std::numbers::pi * turn / arches;
            points.push_back(static_cast<float>(kWidth / 2 + radius * std::sin(angle)));
            points.push_back(static_cast<float>(kHeight / 2 - radius * std::cos(angle)));
        };
        // Code 0 starts a new subpath at the next point. The first arch needs none, so 12 arches
        // give 23 codes for 48 points.
        if (i > 0)
            codes.push_back(0);
        at(i, 100);
        // The two control points at radius 500 pull the curve out to about 386 at its middle, so
        // the highest and lowest arches cross the frame's edge and are clipped.
        at(i, 500);
        at(i + 1, 500);
        at(i + 1, 100);
        // Code 2 is a cubic, which uses the three points after the current one.
        codes.push_back(2);
    }
    compareFilledPath(
        what, points, codes,
        [&](cairo_t* cairo) {
            for (size_t i = 0; i < points.size(); i += 8) {
                cairo_move_to(cairo, points[i], points[i + 1]);
                cairo_curve_to(cairo, points[i + 2], points[i + 3], points[i + 4], points[i + 5],
                               points[i + 6], points[i + 7]);
                // An outline stays open, since closing it would add a stroke across the foot of
                // each arch that the codes do not have.
                if (drawing.lineWidth == 0)
                    cairo_close_path(cairo);
            }
        },
        drawing);
}

} // namespace

void runBenchmarks()
{
    compareFill("opaque fill / pixman", false);
    compareFill("blended fill / pixman", true);
    compareImage("unscaled image / pixman", kWidth, kHeight, false, 1.25);
    // The picture is enlarged by different factors, 1.78 across and 1.25 down, while 1920 x 1080
    // shrinks by 1.5 both ways.
    compareImage("nearest, from 720 x 576 / pixman", 720, 576, false, 2);
    compareImage("nearest, from 1920 x 1080 / pixman", 1920, 1080, false, 2);
    compareImage("bilinear, from 720 x 576 / pixman", 720, 576, true, 2);
    compareImage("bilinear, from 1920 x 1080 / pixman", 1920, 1080, true, 2);
    comparePath("anti-aliased star of 5 points / Cairo", 5, 2);
    comparePath("anti-aliased star of 101 points / Cairo", 101, 37);
    comparePath("anti-aliased ellipse of 200 sides / Cairo", 200, 1);
    compareCurves("anti-aliased ring of 12 cubic arches / Cairo", 12);
    compareTriangles("anti-aliased fan of an ellipse of 200 sides / Cairo", RE_Mode::kTriangleFan, 200);
    compareTriangles("anti-aliased triangle list of an ellipse of 200 sides / Cairo", RE_Mode::kTriangles,
                     200);
    compareTriangles("anti-aliased textured fan of an ellipse of 200 sides / Cairo", RE_Mode::kTriangleFan,
                     200, true);
    compareCurves("aliased 6 px outlines of 12 cubic arches / Cairo", 12, {false, 6});
}
