/*
 * Checks drawing from its arithmetic up to the pixels that SDL puts in a window. Matrix, rectangle
 * and projection results are compared with values worked out by hand, and text with what Cairo
 * draws and measures from the same font files. A MemoryRenderer serves where the frame alone
 * matters. The display tests share a fixture that loads the SDL back end and sizes its frame but
 * opens no window, so a test sets the video mode itself before a flush can succeed. Pixels then go
 * from the frame to the SDL surface, where they are read back.
 */
#include "general/util/UT_ConvertPixels.h"
#include "player/renderer/RE_BackEnds.h"
#include "player/renderer/RE_Renderer.h"
#include "player/renderer/freetype/TT_FontServer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"
#include "tests/support/renderer/CairoText.h"
#include "tests/support/renderer/MemoryRenderer.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

constexpr char kSansFile[] = LUMISTO_SUBSTITUTE_FONT_FOLDER "/LiberationSans-Regular.ttf";
constexpr char kSerifFile[] = LUMISTO_SUBSTITUTE_FONT_FOLDER "/LiberationSerif-Regular.ttf";
constexpr char kMonoFile[] = LUMISTO_SUBSTITUTE_FONT_FOLDER "/LiberationMono-Regular.ttf";

TEST(Matrix, AppliesTheLastOperationFirstAndInverts)
{
    // The scale applies first: (1, 1, 0) becomes (2, 3, 0), the quarter turn about z makes that
    // (-3, 2, 0), and the translation gives (-2, 4, 3). The axis has length 2, so the result also
    // holds the rotation to normalising it.
    RE_Matrix matrix;
    matrix.translate(1, 2, 3);
    matrix.rotate(0, 0, 2, std::numbers::pi_v<float> / 2);
    matrix.scale(2, 3, 1);
    const RE_Vector3 point = matrix.transformPoint({1, 1, 0});
    EXPECT_THAT((std::array{point.x, point.y, point.z}), Pointwise(FloatNear(1e-5f), {-2.0f, 4.0f, 3.0f}));

    // The matrix is its own argument here, so invert must not overwrite elements that it has still
    // to read.
    RE_Matrix product = matrix;
    product.invert(product);
    product.multiply(matrix);
    EXPECT_THAT(product.elements(), Pointwise(FloatNear(1e-5f), RE_Matrix().elements()));

    // extractScale also takes the scale out of the matrix it is called on. Element 1 held 2, the y
    // part of the x axis after the quarter turn, and is 1 afterwards.
    const RE_Vector3 scale = matrix.extractScale();
    EXPECT_THAT((std::array{scale.x, scale.y, matrix[1]}), Pointwise(FloatNear(1e-5f), {2.0f, 3.0f, 1.0f}));

    // A scale of 0 leaves no inverse, and invert then answers with the identity.
    matrix.scale(1, 0, 1);
    matrix.invert(matrix);
    EXPECT_EQ(matrix, RE_Matrix());
}

TEST(RectangleStack, MergesOnlyWhereThatIsExact)
{
    // Right and bottom edges are not part of a rectangle. One that ends at 10 leaves row 10 bare
    // above one that starts at 11, so the two stay apart, while one that ends at 11 meets it and
    // they become one. A rectangle inside another adds nothing, and one that swallows the head
    // takes its place at the front.
    const struct {
        std::vector<RE_Rectangle> added, chain;
    } cases[] = {
        {{{0, 11, 10, 20}, {0, 0, 10, 10}}, {{0, 11, 10, 20}, {0, 0, 10, 10}}},
        {{{0, 11, 10, 20}, {0, 0, 10, 11}}, {{0, 0, 10, 20}}},
        {{{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
        {{{0, 0, 10, 10}, {50, 50, 60, 60}, {0, 0, 20, 20}}, {{0, 0, 20, 20}, {50, 50, 60, 60}}},
        // The two lower quarters join, and only then fit the upper half that comes before them.
        {{{0, 0, 20, 10}, {0, 10, 10, 20}, {10, 10, 20, 20}}, {{0, 0, 20, 20}}},
    };
    for (const auto& example : cases) {
        RE_RectangleStack stack;
        // This chain lies clear of the coordinates in the cases and must come out untouched, so a
        // merge or pop that reached below the top would show.
        stack.push({100, 100, 200, 200});
        stack.push(example.added[0]);
        for (const RE_Rectangle& rectangle : std::span(example.added).subspan(1))
            stack.mergeIntoTop(rectangle);
        EXPECT_EQ(std::vector(stack.top().begin(), stack.top().end()), example.chain);
        // pop drops the whole chain but returns just its first rectangle.
        EXPECT_EQ(stack.pop(), example.chain[0]);
        EXPECT_THAT(stack.top(), ElementsAre(RE_Rectangle(100, 100, 200, 200)));
    }

    const LogCapture log;
    // Without a chain there is nothing to merge into: the call logs the position -1 and leaves the
    // stack empty, so the pop that follows has no rectangle to give.
    RE_RectangleStack empty;
    empty.mergeIntoTop({});
    EXPECT_FALSE(empty.pop());
    EXPECT_TRUE(log.contains("Unexpected NULL current rectangle at pos -1"));
}

TEST(RectangleStack, AFullChainTakesOnlyWhatSwallowsPartOfIt)
{
    // A hundred unit squares are offered along a diagonal, with gaps of 4 between neighbours, so
    // no two can join. The chain stops growing at kMaxChainLength, yet a rectangle that covers its
    // members still gets in, because it frees their places.
    RE_RectangleStack stack;
    stack.push({0, 0, 1, 1});
    for (int i = 1; i < 100; ++i)
        stack.mergeIntoTop({5 * i, i, 5 * i + 1, i + 1});
    EXPECT_EQ(stack.top().size(), RE_RectangleStack::kMaxChainLength);
    stack.mergeIntoTop({0, 0, 500, 500});
    EXPECT_THAT(stack.top(), ElementsAre(RE_Rectangle(0, 0, 500, 500)));
}

TEST(RectangleStack, EachChainKeepsWhatItHeldWhenTheOnesAboveChange)
{
    // As a clip list is built: each chain is the one below it with one more rectangle merged in, often into a
    // full chain that it leaves as it was, and sometimes one that swallows or flags rectangles of it.
    std::minstd_rand random(3);
    // The seed is fixed, so a failure comes back with the same rectangles on the next run.
    const auto coordinate = [&] { return static_cast<int>(random() % 200); };
    RE_RectangleStack stack;
    // An empty rectangle outside the range of 0 to 199 that the coordinates come from starts the
    // lowest chain.
    stack.push({-9, -9, -9, -9});
    std::vector<std::vector<RE_Rectangle>> chains{{stack.top().begin(), stack.top().end()}};
    for (int i = 0; i < 300; ++i) {
        const int left = coordinate(), top = coordinate();
        // Six of the 300 rectangles, at i = 49, 99 and so on, are 150 units wide to swallow many
        // others. The rest measure 1 to 20, and when i is a multiple of 7 the height is 0, which
        // tries an empty rectangle.
        const int size = i % 50 == 49 ? 150 : 1 + static_cast<int>(random() % 20);
        stack.duplicateTop();
        stack.mergeIntoTop({left, top, left + size, top + (i % 7 == 0 ? 0 : size)});
        // The arguments change from turn to turn, so the flags are worked out anew for rectangles
        // that the chain has in common with the one below. Those flags must not leak into the
        // lower chain.
        stack.markFullFrame(i % 3 == 0 ? 99 : 199, 199);
        chains.emplace_back(stack.top().begin(), stack.top().end());
    }
    // Going down from the top compares each chain after all those above it were changed and
    // popped. The test in the loop header decrements after comparing, so the unsigned index runs
    // from 300 to 0 without wrapping.
    for (size_t depth = chains.size(); depth-- > 0;) {
        ASSERT_EQ(std::vector(stack.top().begin(), stack.top().end()), chains[depth]) << depth;
        for (size_t i = 0; i < chains[depth].size(); ++i)
            ASSERT_EQ(stack.top()[i].getFlag(), chains[depth][i].getFlag()) << depth;
        stack.pop();
    }
    EXPECT_EQ(stack.size(), 0u);
}

TEST(GraphicRenderer, ClipListHoldsTheOccludersStillToBeDrawn)
{
    // The second occluder covers the whole frame but arrives while tracking is off, so it must not
    // count. The other two are the upper and the lower half, which together fill the frame.
    MemoryRenderer renderer(100, 100);
    renderer.pushOccluder({0, 0, 100, 50});
    renderer.setOcclusionTracking(false);
    renderer.pushOccluder({0, 0, 100, 100});
    renderer.setOcclusionTracking(true);
    renderer.pushOccluder({0, 50, 100, 100});
    renderer.buildClipList();
    EXPECT_TRUE(renderer.isClipListFull());

    // This pop stands for the upper half having been drawn, which leaves the lower half alone in
    // the list. Had the untracked occluder been recorded, the list would still be full. The query
    // that reaches to 500 is true because only its part inside the frame has to be covered, while
    // rows 40 to 60 reach into the bare half.
    renderer.popClipRect();
    EXPECT_FALSE(renderer.isClipListFull());
    EXPECT_TRUE(renderer.isInClipList({-20, 60, 500, 500}));
    EXPECT_FALSE(renderer.isInClipList({10, 40, 20, 60}));
    renderer.popClipRect();
    EXPECT_FALSE(renderer.isInClipList({10, 60, 20, 70}));

    renderer.resetClip();
    EXPECT_TRUE(renderer.coversFrame(renderer.getClip()));
    renderer.resetClip();
    EXPECT_TRUE(renderer.isInClipList({10, 60, 20, 70}));
}

TEST(GraphicRenderer, ProjectsAroundTheViewportsCentre)
{
    // The origin is at (176, 144) and y points up, so (10.7, -3.2) lands on (186.7, 147.2) and
    // loses its fraction. The scaled form multiplies before it rounds: 186.7 times 4 gives 747,
    // where the whole pixel would give 744. NaN becomes the origin of the frame, and huge values
    // stop at 2^29, which leaves an int room for later sums.
    MemoryRenderer renderer(352, 288);
    EXPECT_EQ(renderer.projectPoint(10.7f, -3.2f), (RE_Point{186, 147}));
    EXPECT_EQ(renderer.projectPointScaled(10.7f, -3.2f, 4), (RE_Point{747, 589}));
    EXPECT_EQ(renderer.projectPoint(NAN, 0), (RE_Point{0, 0}));
    EXPECT_EQ(renderer.projectPoint(1e30f, 1e30f), (RE_Point{1 << 29, -(1 << 29)}));
    // A width of -1 stands for the full width of the viewport, while a height of 20 is centred on
    // row 144.
    EXPECT_EQ(renderer.projectCorners(-1, 20), RE_Rectangle(0, 134, 352, 154));

    renderer.pushMatrix();
    renderer.scale(-2, 1, 1);
    // The viewport is given as left, top, width and height, so its centre is (60.5, 45.5). The
    // scale of -2 turns a width of 10 into 20, from 50.5 to 70.5, and the bounds are rounded
    // outwards to 50 and 71. The mirroring must not swap left and right.
    renderer.setViewport({10, 20, 101, 51});
    EXPECT_EQ(renderer.projectBounds(10, 4), RE_Rectangle(50, 43, 71, 48));
    renderer.popMatrix();
    renderer.popMatrix();
    EXPECT_EQ(renderer.getMatrix(), RE_Matrix());

    // A window position has the offset taken off and is then divided by the scale: (30 - 10) / 2 =
    // 10. One pixel left of the picture still gives column 0.
    renderer.setDisplayTransform(10, 20, 2, 2);
    EXPECT_EQ(renderer.windowToFrame(30, 40), (RE_Point{10, 10}));
    EXPECT_EQ(renderer.windowToFrame(9, 20), (RE_Point{0, 0}));

    // The empty area is inside out, with its left at the width and its right at 0, so the first
    // dirty rectangle replaces every edge by a plain minimum and maximum. A left edge of -5 is
    // brought in to 0.
    renderer.resetChangedArea();
    EXPECT_EQ(renderer.getChangedArea(), RE_Rectangle(352, 288, 0, 0));
    renderer.addDirtyRect({-5, 7, 352, 20});
    renderer.addDirtyRect({30, 30, 40, 289});
    EXPECT_EQ(renderer.getChangedArea(), RE_Rectangle(0, 7, 352, 287));
}

TEST(Text, IsMeasuredWithTheMetricsOfArialAndCourier)
{
    MemoryRenderer renderer(8, 8);
    const int arial = renderer.loadFont("arial.ttf");
    const int courier = renderer.loadFont("cour.ttf");
    renderer.setFontSize(courier, 24, 24);
    const auto cairoWidth = [](const char* file, double pixels) {
        return CairoText{.file = file, .pixels = pixels}.advance("Hello");
    };
    EXPECT_NEAR(renderer.measureText(courier, "Hello").width, cairoWidth(kMonoFile, 24), 0.001);
    // A fraction of a pixel is not dropped.
    for (const float pixels : {24.0f, 24.5f, 24 + 1 / 64.0f}) {
        // FreeType takes sizes in 64ths of a pixel, so 24 + 1/64 is the smallest step above 24
        // that can change the width.
        renderer.setFontSize(arial, pixels, pixels);
        EXPECT_NEAR(renderer.measureText(arial, "Hello").width, cairoWidth(kSansFile, pixels), 0.001)
            << pixels;
    }
    // An 'M' has 17 rows of ink above the baseline at 24 pixels.
    renderer.setFontSize(arial, 24, 24);
    EXPECT_EQ(renderer.measureText(arial, "").height, 17);
    // A space has no ink but counts with the height of the 'M', so "a a" is taller than "aa".
    EXPECT_EQ(renderer.measureText(arial, "a a").height, 17);
    EXPECT_LT(renderer.measureText(arial, "aa").height, 17);
    EXPECT_GT(renderer.measureText(arial, "\xC9").height, 17); // E with an acute accent
    EXPECT_EQ(renderer.measureText(kNoFont, "Hello").width, 0);
}

TEST(Text, IsSetAsCairoSetsItAtAnySizeAndPlace)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 60;
    const struct {
        const char* name;
        const char* file;
        float pixels;
        // The renderer's y points up from the middle of the frame and Cairo's points down from its
        // top, hence the opposite signs further down. A pen at (-110, 5) is at (10, 25) for Cairo.
        float x, y; ///< Of the pen, from the middle of the frame.
        const char* text;
    } cases[] = {
        // Sizes in 64ths of a pixel, which FreeType takes from both.
        {"arial.ttf", kSansFile, 24, -110, 0, "Hg \xE9y fj"},
        {"arial.ttf", kSansFile, 659 / 64.0f, -110.4f, 0.3f, "The quick brown fox jumps"},
        {"arial.ttf", kSansFile, 24.5f, -109.6f, -0.7f, "Hg \xE9y fj"},
        {"times.ttf", kSerifFile, 605 / 64.0f, -110, 5, "The quick brown fox jumps over"},
        {"times.ttf", kSerifFile, 2419 / 64.0f, -110, -10, "Wavy fig."},
        {"cour.ttf", kMonoFile, 877 / 64.0f, -110.5f, 0, "Hello, world!"},
    };
    for (const auto& [name, file, pixels, x, y, text] : cases) {
        SCOPED_TRACE(testing::Message() << name << " at " << pixels);
        MemoryRenderer renderer(kWidth, kHeight);
        const int font = renderer.loadFont(name);
        renderer.setFontSize(font, pixels, pixels);
        renderer.setColor(1, 1, 1, 1);
        renderer.translate(x, y, 0);
        renderer.drawText(font, text);
        // The size is part of the name because several cases use the same font.
        const std::string picture = std::string(name) + "-" + std::to_string(pixels);
        keepPicture("text-" + picture, pictureOf(renderer));

        const CairoText cairo{file, pixels, kWidth / 2 + x, kHeight / 2 - y};
        const Picture expected = cairo.draw(kWidth, kHeight, text);
        keepPicture("cairo-text-" + picture, expected);
        // Blending divides by 256 where Cairo divides by 255, and where two glyphs overlap, Cairo adds them.
        EXPECT_GT(psnr(pictureOf(renderer), expected), 45);
        EXPECT_NEAR(renderer.measureText(font, text).width, cairo.advance(text), 0.001);
    }
}

TEST(FontServer, CachesGlyphsUntilTheSizeChangesAndRefusesHugeOnes)
{
    TT_FontServer server;
    const int font = server.load("arial.ttf");
    // No size has been set yet, so this glyph has the size a font starts with. It also puts an 'H'
    // in the cache that must not be returned after setSize.
    EXPECT_LT(server.getGlyph(font, 'H').value().rows, 10);

    server.setSize(font, 24, 24);
    const RE_GlyphBox box = server.getGlyphMetrics(font, 'H').value();
    EXPECT_THAT((std::array{box.xMin, box.yMin, box.xMax, box.yMax}), ElementsAre(1, 0, 16, 17));
    const RE_Glyph glyph = server.getGlyph(font, 'H').value();
    // The box is 15 wide and 17 high, and the bitmap has one byte a pixel with no padding between
    // rows. The next request returns the same address, so it comes from the cache and is not
    // rendered again.
    EXPECT_EQ(glyph.pixels.size(), 15u * 17);
    EXPECT_EQ(server.getGlyph(font, 'H').value().pixels.data(), glyph.pixels.data());
    EXPECT_FALSE(server.getGlyph(font, 300));

    // 2048 is the largest size that is served. setSize itself reports nothing; the refusal shows
    // when a glyph or its metrics are asked for.
    server.setSize(font, 2049, 24);
    EXPECT_FALSE(server.getGlyph(font, 'H'));
    EXPECT_FALSE(server.getGlyphMetrics(font, 'H'));
}

TEST(FontServer, NeitherManyFontsNorHugeGlyphsFillTheMemory)
{
    constexpr size_t kMegabyte = 1 << 20;
    TT_FontServer server;
    // Taken after the server exists, so its own set-up does not count against the limits.
    const size_t before = heapInUse();
    for (int font = 0; font < 1000; ++font) {
        ASSERT_EQ(server.load("arial.ttf"), font);
        // The remainder binds tighter than the shift, so even ids get 24 and odd ones 48. The
        // expected advance is 24 * 1479 / 2048, about 17.33, or twice that. Under 2 MB for 1000
        // ids is about 2 KB each, too little for a copy of the font file apiece.
        server.setSize(font, 24 << font % 2, 24);
        // 'H' is 1479 units of 2048 wide.
        ASSERT_NEAR(server.getGlyph(font, 'H').value().advanceX, (24 << font % 2) * 1479 / 2048.0, 0.001);
    }
    EXPECT_LT(heapInUse(), before + 2 * kMegabyte);

    // An 'H' of 15 by 17 at 24 pixels grows to about 1280 by 1450 here, or 1.8 MB. Sixty-four
    // bitmaps of that size would pass 100 MB, so the cache has to let go of old ones to stay
    // within 48.
    server.setSize(0, 2048, 2048);
    for (unsigned code = 0xC0; code <= 0xFF; ++code)
        ASSERT_TRUE(server.getGlyph(0, code));
    EXPECT_LT(heapInUse(), before + 48 * kMegabyte);

    // Large characters of every typeface and style share that bound: one each would take 40 MB of its own.
    for (const char* family : {"arial", "times", "cour"}) {
        for (const char* style : {"", "bd", "i", "bi"}) {
            const int font = server.load(std::string(family) + style + ".ttf");
            ASSERT_NE(font, kNoFont) << family << style;
            server.setSize(font, 1024, 1024);
            for (unsigned code = 0xC0; code <= 0xFF; ++code)
                ASSERT_TRUE(server.getGlyph(font, code));
        }
    }
    EXPECT_LT(heapInUse(), before + 48 * kMegabyte);
}

TEST(FontServer, SearchesItsFoldersAndReusesIds)
{
    const TempDir folder;
    // One name is unknown outside this folder, and the other is a known name whose file here is
    // broken.
    folder.write("own.ttf", readFile(kSansFile));
    folder.write("arialbi.ttf", "not a font");
    const LogCapture log;
    TT_FontServer server;
    EXPECT_EQ(server.load("own.ttf"), kNoFont);
    EXPECT_TRUE(log.contains("own.ttf font not found on this system"));

    const ScopedConfig path("fonts.path", folder.path());
    // The id is 0, so the failed load above used none up. The broken arialbi.ttf does not end its
    // search either, and a full path is accepted as a name.
    EXPECT_EQ(server.load("own.ttf"), 0);
    EXPECT_EQ(server.load("arialbi.ttf"), 1);
    EXPECT_EQ(server.load(kSansFile), 2);
    server.release(1);
    EXPECT_FALSE(log.contains("not releasing"));
    server.release(1);
    EXPECT_TRUE(log.contains("not releasing font id=1 because bad ID or NULL slot"));
    // The released id is handed out again before a new one, so an id must not be used after its
    // release.
    EXPECT_EQ(server.load("timesi.ttf"), 1);
}

class SDLDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come first, since the back end is looked up by name. The renderer
        // belongs to the owner and must not be used once that is released.
        RE_registerBackEnds();
        ASSERT_TRUE(owner.loadGraphicRenderer("SDLVideo", "", nullptr));
        ASSERT_EQ(owner.init(), kOk);
        renderer = owner.getGraphicRenderer();
        ASSERT_TRUE(renderer->resize(352, 288));
    }

    void show(const Picture& texture)
    {
        // The image is drawn at the size of the frame, so a smaller texture is enlarged to fill
        // it. The flush needs a window to succeed.
        renderer->setTexture(texture.width, texture.height, 2, texture.pixels);
        renderer->setTexturing(true);
        renderer->drawImage(renderer->getWidth(), renderer->getHeight());
        EXPECT_TRUE(renderer->flushFrame(true));
    }

    static Picture screen()
    {
        // Reads four bytes a pixel and takes the rows as following each other without padding, so
        // it fits a 32-bit window only.
        const SDL_Surface& surface = *SDL_GetVideoSurface();
        return {surface.w, surface.h,
                std::span(static_cast<const uint32_t*>(surface.pixels),
                          static_cast<size_t>(surface.w * surface.h))};
    }

    RE_Renderer owner;
    RE_GraphicRenderer* renderer = nullptr;
};

TEST_F(SDLDisplay, ShowsPicturesPixelForPixel)
{
    ASSERT_TRUE(SDL_SetVideoMode(352, 288, 32, SDL_SWSURFACE));
    const Picture full = decodePicture("-f lavfi -i testsrc=s=352x288", 352, 288);
    show(full);
    EXPECT_EQ(maxDifference(screen(), full), 0);

    const Picture half = decodePicture("-f lavfi -i testsrc=s=176x144", 176, 144);
    Picture doubled(352, 288);
    // Each source pixel becomes a block of 2 by 2 without smoothing. Index 355 is column 3 of row
    // 1, which takes column 1 of row 0.
    for (int i = 0; i < 352 * 288; ++i)
        doubled.pixels[i] = half.at(i % 352 / 2, i / 352 / 2);
    show(half);
    EXPECT_EQ(maxDifference(screen(), doubled), 0);
}

TEST_F(SDLDisplay, SurvivesMissingWindowsOddSizesAndFailedResizes)
{
    EXPECT_FALSE(renderer->flushFrame(true));
    ASSERT_TRUE(SDL_SetVideoMode(400, 400, 32, SDL_SWSURFACE));

    const LogCapture log;
    // A failed resize must leave the old frame in place: the counts below still rest on 352 x 288.
    for (const RE_Point size : {RE_Point{16384, 1}, {-1, 5}, {5, -1}, {16000, 60000}})
        EXPECT_FALSE(renderer->resize(size.x, size.y));
    EXPECT_EQ(log.count("can not create SDL_SWSURFACE surface"), 4u);

    renderer->setColor(1, 0.5f, 0, 1);
    renderer->drawImage(1000, 1000);
    // An area without width succeeds and copies nothing. The next one names a single pixel, but
    // the window has not had the frame yet, so all of it is copied. The same happens after each
    // change of the video mode.
    EXPECT_TRUE(renderer->flush({0, 0, 0, 10}));
    EXPECT_EQ(screen().count(0xFF7F00), 0u);
    EXPECT_TRUE(renderer->flush({0, 0, 1, 1}));
    EXPECT_EQ(screen().count(0xFF7F00), 352u * 288);
    ASSERT_TRUE(SDL_SetVideoMode(300, 400, 32, SDL_SWSURFACE));
    EXPECT_TRUE(renderer->flush({0, 0, 1, 1}));
    EXPECT_EQ(screen().count(0xFF7F00), 300u * 288);
    ASSERT_TRUE(SDL_SetVideoMode(352, 288, 16, SDL_SWSURFACE));
    EXPECT_TRUE(renderer->flush({0, 0, 1, 1}));
    // In 16 bits red keeps 5 bits, green 6 and blue 5: FF, 7F and 00 become 31, 31 and 0, which
    // pack to FBE0.
    EXPECT_EQ(*static_cast<const uint16_t*>(SDL_GetVideoSurface()->pixels), 0xFBE0);

    // A frame without pixels can still be textured, drawn and flushed, and clear may follow close.
    // Releasing the owner shuts SDL video down, after which the fixture's pointer is no longer
    // used.
    ASSERT_TRUE(renderer->resize(0, 0));
    show(Picture(4, 4));
    renderer->close();
    renderer->clear();
    owner.release();
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_EQ(owner.getGraphicRenderer(), nullptr);
}

TEST_F(SDLDisplay, LendsAWindowOfTheFramesLayoutToVideoAndCopiesOnlyWhatChanged)
{
    EXPECT_FALSE(renderer->hasDirectScreenAccess()) << "no window yet";
    ASSERT_TRUE(SDL_SetVideoMode(352, 288, 32, SDL_SWSURFACE));
    const std::optional<RE_ScreenFormat> format = renderer->hasDirectScreenAccess();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->fourCC, static_cast<uint32_t>(UT_PixelFormat::kRGBA));
    EXPECT_EQ(format->bitsPerPixel, 32);
    EXPECT_EQ(renderer->getScreenPitch(), 1408);

    const Picture full = decodePicture("-f lavfi -i testsrc=s=352x288", 352, 288);
    show(full);
    // Direct writing goes in this order: lock, write, unlock, then refreshOverlay to show it.
    const std::span<uint8_t> pixels = renderer->lockScreenPixels();
    ASSERT_EQ(pixels.size(), 1408u * 288);
    std::ranges::fill(pixels, uint8_t{0x40});
    renderer->unlockScreenPixels();
    renderer->refreshOverlay();
    EXPECT_TRUE(renderer->flush({0, 0, 1, 1}));
    EXPECT_EQ(maxDifference(screen(), full), 0)
        << "video wrote into the window, so the whole frame goes back";

    // The scene's areas may count their right and bottom edges in.
    const auto frame = renderer->getMutableFrameBuffer();
    // Paints 11 by 11 pixels, columns 10 to 20 of rows 30 to 40. Leaving out the right and bottom
    // edges would copy 100 of them instead of 121.
    for (int y = 30; y <= 40; ++y)
        std::fill_n(frame.begin() + y * 352 + 10, 11, 0xFF7F00);
    frame[287 * 352 + 351] = 0x00FF00;
    EXPECT_TRUE(renderer->flush({10, 30, 20, 40}));
    EXPECT_EQ(screen().count(0xFF7F00), 11u * 11);
    EXPECT_NE(screen().at(351, 287), 0x00FF00u) << "outside the area";
    // This area ends at the frame's own size, so counting its edges in must not reach past the
    // last row and column.
    EXPECT_TRUE(renderer->flush({351, 287, 352, 288}));
    EXPECT_EQ(maxDifference(screen(), Picture{352, 288, renderer->getFrameBuffer()}), 0);

    for (const auto& [width, height, depth] : {std::tuple{300, 400, 32}, {352, 288, 16}}) {
        ASSERT_TRUE(SDL_SetVideoMode(width, height, depth, SDL_SWSURFACE));
        EXPECT_FALSE(renderer->hasDirectScreenAccess()) << width << " x " << height << " x " << depth;
    }
}

TEST_F(SDLDisplay, KnowsThePictureInTheWindowOnlyWhileNothingElseHasWrittenIt)
{
    // Video that converts only what changed since the picture the window holds relies on this.
    ASSERT_TRUE(SDL_SetVideoMode(352, 288, 32, SDL_SWSURFACE));
    EXPECT_EQ(renderer->getScreenPicture(), 0u);
    // The picture is noted while the pixels are locked. It is noted again before each event below,
    // because finding 0 proves something only if 7 was there to lose.
    const auto noteAPicture = [this] {
        std::ignore = renderer->lockScreenPixels();
        renderer->noteScreenPicture(7);
        renderer->unlockScreenPixels();
        renderer->refreshOverlay();
    };
    noteAPicture();
    EXPECT_EQ(renderer->getScreenPicture(), 7u);
    renderer->refreshCursor();
    EXPECT_EQ(renderer->getScreenPicture(), 7u) << "showing the window writes nothing into it";

    EXPECT_TRUE(renderer->flush({0, 0, 1, 1}));
    EXPECT_EQ(renderer->getScreenPicture(), 0u) << "the frame went over it";
    noteAPicture();
    ASSERT_TRUE(renderer->resize(352, 288));
    EXPECT_EQ(renderer->getScreenPicture(), 0u);
    noteAPicture();
    ASSERT_TRUE(SDL_SetVideoMode(300, 200, 32, SDL_SWSURFACE));
    EXPECT_EQ(renderer->getScreenPicture(), 0u) << "another window";
    noteAPicture();
    renderer->close();
    EXPECT_EQ(renderer->getScreenPicture(), 0u);
}

TEST_F(SDLDisplay, SwitchesBetweenHandAndArrow)
{
    renderer->setCursor(true);
    EXPECT_EQ(SDL_GetCursor()->hot_x, 7);
    EXPECT_EQ(toHex({SDL_GetCursor()->data, 4}), "03 00 04 80");
    renderer->setCursor(false);
    renderer->refreshCursor();
    EXPECT_EQ(toHex({SDL_GetCursor()->mask, 4}), "C0 00 E0 00");
}

TEST(Renderer, FindsBackEndsByTheirExactNames)
{
    RE_registerBackEnds();
    const LogCapture log;
    RE_Renderer owner;
    EXPECT_FALSE(owner.loadGraphicRenderer("NoSuchVideo", "", nullptr));
    // The case of the letters counts: "SDLAudio" is found further down.
    EXPECT_FALSE(owner.loadSoundRenderer("sdlaudio", nullptr));
    EXPECT_EQ(owner.getSoundRenderer(), nullptr);

    // Once a module is held, its factory decides what a name means.
    EXPECT_TRUE(owner.loadGraphicRenderer("SDLVideo", "", nullptr));
    EXPECT_TRUE(owner.loadGraphicRenderer("NoSuchVideo", "", nullptr));
    EXPECT_TRUE(log.contains("unknown renderer: NoSuchVideo. Using SDL"));

    // There is one sound device, and another client has it.
    RE_Renderer other;
    ASSERT_TRUE(other.loadSoundRenderer("SDLAudio", nullptr));
    ASSERT_EQ(other.init(), kOk);
    // Nothing about sound has been logged so far, so the message below comes from the owner's
    // init. That init still succeeds, as a sound device that can not be had is logged and does not
    // stop the renderer.
    EXPECT_FALSE(log.contains("SoundRenderer"));
    ASSERT_TRUE(owner.loadSoundRenderer("SDLAudio", nullptr));
    EXPECT_EQ(owner.init(), kOk);
    EXPECT_TRUE(log.contains("an error occured while initializing SoundRenderer"));
    owner.release();
}

} // namespace
