/*
 * Draws text scenes on a stage and measures the ink, the rectangle around the lit pixels, along
 * with the points that react to a sensor. One helper builds the scene around a list of strings and
 * a font style, and gives names to the transform, the text and the style so that tests can change
 * them between frames. Expected places come from font metrics read through FreeType, from known
 * widths of a few words, or from a picture of the same text drawn by Cairo. The remaining tests
 * cover the choice of font files, absurd sizes and the memory limit.
 */
#include "player/presenter/text/AV_Text.h"
#include "tests/player/presenter/Frames.h"
#include "tests/support/Environment.h"
#include "tests/support/renderer/CairoText.h"

#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

/// What FreeType says of Liberation Sans at a size: the ascender and the descender, in pixels rounded up.
struct Extent {
    int ascent = 0;
    // Held as a positive number, although FreeType gives the descender as a negative one.
    int descent = 0;
};

Extent sansExtent(int pixels)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Stays at zero if a step below fails, which the assertions on the extent in the first test
    // then catch.
    Extent extent;
    // The metrics are in 64ths of a pixel, so adding 63 before the division rounds up: 2085
    // becomes 2148 / 64 = 33.
    if (FT_Init_FreeType(&library) == 0
        && FT_New_Face(library, LUMISTO_SUBSTITUTE_FONT_FOLDER "/LiberationSans-Regular.ttf", 0, &face) == 0
        && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) == 0)
        extent = {static_cast<int>((face->size->metrics.ascender + 63) / 64),
                  static_cast<int>((-face->size->metrics.descender + 63) / 64)};
    // This also frees the face, which belongs to the library.
    FT_Done_FreeType(library);
    return extent;
}

/// White, under a sensor and a transform T.
std::string textScene(const std::string& strings, const std::string& style)
{
    // The sensor reacts to its siblings, so the text has to stay in the same group for the
    // sensitivity checks to work.
    return "Group { children [ TouchSensor { } DEF T Transform2D { children "
           + filledShape("1 1 1", "DEF X Text { string [ " + strings + " ] fontStyle DEF S FontStyle { "
                                      + style + " } }")
           + "} ] }";
}

RE_Rectangle inkOfText(const std::string& strings, const std::string& style)
{
    return inkOf(Stage(textScene(strings, style)).picture());
}

int heightOf(const RE_Rectangle& ink)
{
    // Both edges of a rectangle belong to it, hence the 1: ink from row 93 to row 119 is 27 high.
    return ink.bottom() - ink.top() + 1;
}

int widthOf(const RE_Rectangle& ink)
{
    return ink.right() - ink.left() + 1;
}

TEST(Text, IsSetAtNineTenthsOfItsSizeAroundItsAnchor)
{
    // As Cairo sets Liberation Sans, "Hello" at 36 pixels advances 82, and its ink is 27 high and reaches
    // from 2 to 80 pixels right of the pen. The origin lies between rows 119 and 120; the block of one line
    // reaches from the font's descender to its ascender.
    const Extent font = sansExtent(36);
    // The ink of "Hello" must fit below the ascender, or the expected rows would not lie inside
    // the block.
    ASSERT_GT(font.ascent, 26);
    ASSERT_GT(font.descent, 0);
    const int baselineBelowTop = 120 + font.ascent;
    // The left edge is that of the pen: 160 for a line that begins at the origin, 160 - 41 = 119
    // for one centred on it and 160 - 82 = 78 for one that ends there. With "FIRST" the baseline
    // is at the origin, so the ink starts at 120 - 27 = 93.
    const struct {
        const char* justify;
        int left, top; ///< Of the ink.
    } cases[] = {{R"("BEGIN" "BEGIN")", 160, baselineBelowTop - 27},
                 {R"("MIDDLE" "MIDDLE")", 119, baselineBelowTop - (font.ascent + font.descent) / 2 - 27},
                 {R"("END" "END")", 78, 120 - font.descent - 27},
                 {R"("FIRST")", 160, 93}};
    for (const auto& [justify, left, top] : cases) {
        SCOPED_TRACE(justify);
        Stage stage(textScene(R"("Hello")", UT_format(R"(family "SANS" size 40 justify [ %s ])", justify)));
        keepPicture("text", stage.picture());
        const RE_Rectangle ink = inkOf(stage.picture());
        EXPECT_NEAR(ink.left(), left + 2, 1);
        EXPECT_NEAR(ink.right(), left + 80, 1);
        EXPECT_NEAR(ink.top(), top, 1);
        EXPECT_EQ(heightOf(ink), 27);

        // The sensitive area is the block and not the ink: it starts at the pen, 2 pixels left of
        // the first stroke, and ends with the advance of 82.
        EXPECT_TRUE(isSensitiveAt(stage, left, top + 1));
        EXPECT_TRUE(isSensitiveAt(stage, left + 82, top + 27));
        EXPECT_FALSE(isSensitiveAt(stage, left - 1, top + 13));
        EXPECT_FALSE(isSensitiveAt(stage, left + 83, top + 13));
        EXPECT_FALSE(isSensitiveAt(stage, left + 41, top + 40)) << "below the depth of a descender";
    }
}

TEST(Text, KeepsItsPixelsWhateverMakesItsSize)
{
    const std::string style = R"(family "SANS" justify [ "BEGIN" "BEGIN" ] size )";
    // The size of 40 is reached in three ways: directly, as 10 under a scale of 4, and as 0.25 in
    // a scene whose unit is worth 160 pixels.
    const Picture expected = Stage(textScene(R"("Hello")", style + "40")).picture();

    Stage scaled(textScene(R"("Hello")", style + "10"));
    scaled.field<SG_SFVec2f>("T.scale").setValue(4, 4);
    EXPECT_EQ(maxDifference(scaled.next(), expected), 0);
    Stage normalised(textScene(R"("Hello")", style + "0.25"), false);
    EXPECT_EQ(maxDifference(normalised.picture(), expected), 0);
    for (Stage* stage : {&scaled, &normalised}) {
        // The line advances from column 160 to 242, so 240 lies inside it and 245 outside.
        EXPECT_TRUE(isSensitiveAt(*stage, 240, 140));
        EXPECT_FALSE(isSensitiveAt(*stage, 245, 140));
    }
}

TEST(Text, StacksItsLinesAndFollowsItsStrings)
{
    const std::string style = R"(family "SANS" size 40 justify [ "END" "MIDDLE" ] spacing )";
    // Lines are 1.5 * 40 = 60 apart. Two such steps lead to the third line, whose ink adds 27.
    EXPECT_EQ(heightOf(inkOfText(R"("Hello" "" "Hell")", style + "1.5")), 60 + 60 + 27)
        << "an empty line takes its place";
    // With a negative spacing both lines share one baseline, so the ink is no higher than that of
    // a single line.
    EXPECT_EQ(heightOf(inkOfText(R"("Hello" "Hello")", style + "-1")), 27);

    Stage stage(textScene(R"("Hello" "l")", style + "1"));
    // Both lines end at column 160. The second holds just a narrow "l", so column 155 hits it
    // while column 120, although below the "Hello", does not.
    EXPECT_TRUE(isSensitiveAt(stage, 155, 160));
    EXPECT_FALSE(isSensitiveAt(stage, 120, 160));
    auto& strings = stage.field<SG_MFString>("X.string");
    strings.removeElement(1);
    EXPECT_TRUE(leavesNoTrace(stage));
    // The block that remains is one line centred on the origin, which no longer reaches down to
    // row 160.
    EXPECT_FALSE(isSensitiveAt(stage, 155, 160));

    // Descenders and accents reach out of the block.
    strings.setString(0, "jg\xC5_");
    EXPECT_TRUE(leavesNoTrace(stage));
    stage.field<SG_SFFloat>("T.rotationAngle").setValue(2);
    EXPECT_TRUE(leavesNoTrace(stage));
    // The text outlives its font style and has to be drawn again without it.
    stage.node("S").destroy();
    EXPECT_TRUE(leavesNoTrace(stage));
}

TEST(Text, PutsItsBaselinesSpacingTimesSizeApartWhateverTheyHold)
{
    // The ink of two lines reaches one pitch further than that of one.
    const auto pitch = [](const std::string& line, const std::string& style) {
        return heightOf(inkOfText(UT_format(R"("%s" "%s")", line.c_str(), line.c_str()), style))
               - heightOf(inkOfText(UT_format(R"("%s")", line.c_str()), style));
    };
    // Lines with and without ascenders and descenders must give the same pitch, which shows that
    // it does not depend on the height of the glyphs.
    for (const char* line : {"Hxg", "xxx", "Hg"}) {
        SCOPED_TRACE(line);
        // The pitch is size times spacing: 40 * 1, 40 * 1.5 = 60 and 30 * 0.5 = 15, where the
        // lines overlap.
        EXPECT_EQ(pitch(line, R"(family "SANS" size 40)"), 40);
        EXPECT_EQ(pitch(line, R"(family "SANS" size 40 spacing 1.5 justify [ "MIDDLE" "BEGIN" ])"), 60);
        EXPECT_EQ(pitch(line, R"(family "SANS" size 30 spacing 0.5 justify [ "END" "END" ])"), 15);
    }
}

TEST(Text, PutsItsFirstBaselineOrItsBlockAtTheOriginByTheMinorJustification)
{
    // Rows of the frame: the origin lies between 119 and 120. "Hello" has no descender, so the ink of a line
    // ends on its baseline.
    const Extent font = sansExtent(36);
    const auto ink = [](const std::string& minor, const std::string& spacing) {
        return inkOfText(R"("Hello" "Hello")", R"(family "SANS" size 40 spacing )" + spacing
                                                   + R"( justify [ "BEGIN" )" + minor + " ]");
    };
    for (const char* spacing : {"1", "2"}) {
        SCOPED_TRACE(spacing);
        // Works for whole spacings only, since atoi would read "1.5" as 1.
        const int pitch = 40 * std::atoi(spacing);
        // The first baseline is at the origin, so the second line ends one pitch below row 119.
        EXPECT_EQ(ink("", spacing).bottom(), 119 + pitch) << "FIRST is the default";
        EXPECT_EQ(ink(R"("FIRST")", spacing).bottom(), 119 + pitch);
        const RE_Rectangle begin = ink(R"("BEGIN")", spacing);
        EXPECT_EQ(begin.top(), 120 + font.ascent - 27) << "the top of the block at the origin";
        const RE_Rectangle end = ink(R"("END")", spacing);
        EXPECT_EQ(end.bottom(), 119 - font.descent) << "the bottom of the block at the origin";
        const RE_Rectangle middle = ink(R"("MIDDLE")", spacing);
        // Centring moves the block up by half of what "END" moves it. That may be half a pixel,
        // hence the division by 2.0 and the tolerance of 1.
        EXPECT_NEAR(middle.top() - begin.top(), (end.top() - begin.top()) / 2.0, 1);
    }
}

TEST(Text, IsStretchedToItsLengthsAndCompressedToItsMaximumExtent)
{
    // "Hello" advances 82 pixels at size 40, and its ink spans 79 of them; "Hell" advances 62.
    const auto inkWidth = [](const std::string& strings, const std::string& fields, float scale = 1) {
        // The font size is divided by the scale, so the glyphs come out at 40 pixels in each case.
        // Lengths are not divided: 20.5 under a scale of 2 stands for 41 pixels.
        Stage stage(
            "Group { children [ TouchSensor { } DEF T Transform2D { children "
            + filledShape("1 1 1",
                          "Text { string [ " + strings + " ] " + fields
                              + UT_format(R"( fontStyle FontStyle { family "SANS" size %g } })", 40 / scale))
            + "} ] }");
        stage.field<SG_SFVec2f>("T.scale").setValue(scale, scale);
        keepPicture("stretched-text", stage.next());
        return widthOf(inkOf(stage.picture()));
    };
    // A length sets the advance of its own line, and 0 leaves the line as it is. The maximum
    // extent then compresses all lines by one factor, taken from the longest: for "Hell" stretched
    // to 82 beside "Hello", 41 / 82 halves both.
    const struct {
        std::string strings, fields;
        float scale;
        double width;
    } cases[] = {
        {R"("Hello")", "", 1, 79},
        {R"("Hello")", "length [ 41 ]", 1, 79 / 2.0},
        {R"("Hello")", "length [ 164 ]", 1, 79 * 2.0},
        {R"("Hello")", "length [ 20.5 ]", 2, 79 / 2.0},
        {R"("Hello")", "length [ 0 ] maxExtent 100", 1, 79},
        {R"("Hello" "Hell")", "maxExtent 41", 1, 79 / 2.0},
        {R"("Hell" "Hello")", "length [ 82 ] maxExtent 41", 1, 79 / 2.0},
        // The first line, compressed to half, starts its ink a pixel further left.
        {R"("Hello" "Hello")", "length [ 0 164 ] maxExtent 82", 1, 79 + 1},
    };
    for (const auto& [strings, fields, scale, width] : cases)
        EXPECT_NEAR(inkWidth(strings, fields, scale), width, 2)
            << strings << " " << fields << " at " << scale;

    Stage stage(textScene(R"("Hello")", R"(family "SANS" size 40 justify [ "BEGIN" "BEGIN" ])"));
    EXPECT_TRUE(isSensitiveAt(stage, 200, 130));
    // The sensitive area must shrink with the text: it now ends at 160 + 30 = 190, between the two
    // points tested.
    stage.field<SG_MFFloat>("X.length").setValues(std::vector<float>{30});
    stage.next();
    EXPECT_TRUE(isSensitiveAt(stage, 185, 130));
    EXPECT_FALSE(isSensitiveAt(stage, 200, 130));
}

/// Around the pixels that are brighter than a trace: blending divides by 256, which takes 1 from 1 / 255.
RE_Rectangle visibleInkOf(const Picture& picture)
{
    constexpr uint32_t kTrace = 8;
    // Starts inverted, so that the first bright pixel sets all four sides. It stays inverted if
    // there is none.
    RE_Rectangle ink(picture.width, picture.height, -1, -1);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The text is white on black, so the blue byte alone tells how bright a pixel is.
            if ((picture.at(x, y) & 0xFF) > kTrace)
                ink.unionWith({x, y, x, y});
        }
    }
    return ink;
}

TEST(Text, FollowsItsSizeOnTheScreenAsCairoDoes)
{
    // The em square is nine tenths of the size, in 64ths of a pixel. The first baseline starts at the origin,
    // between rows 119 and 120 and at column 160, or ends there, or is centred on it.
    constexpr char kFile[] = LUMISTO_SUBSTITUTE_FONT_FOLDER "/LiberationSans-Regular.ttf";
    const struct {
        float size, scale;
        const char* text;
        const char* justify = "BEGIN";
        double anchor = 0; ///< The part of the line left of the origin.
    } cases[] = {
        {10, 1, "The quick brown fox"},
        {10, 1.1f, "The quick brown fox"},
        {10.5f, 1, "The quick brown fox"},
        {11, 1, "The quick brown fox"},
        {8, 2.37f, "Jumps over it"},
        {40, 1.37f, "Hg \xE9y"},
        {7, 1, "The quick brown fox"},
        {300, 0.5f, "Hg"},
        {10.5f, 1.03f, "The quick brown fox", "MIDDLE", 0.5},
        {23.3f, 1, "Lazy dog", "END", 1},
        {3, 1, "The quick brown fox jumps over the lazy dog"},
        {1500, 1, "g", "MIDDLE", 0.5},
    };
    for (const auto& [size, scale, text, justify, anchor] : cases) {
        SCOPED_TRACE(testing::Message() << size << " at " << scale << " " << justify);
        Stage stage(textScene(UT_format(R"("%s")", text),
                              UT_format(R"(family "SANS" size %g justify "%s")", size, justify)));
        stage.field<SG_SFVec2f>("T.scale").setValue(scale, scale);
        const Picture drawn = stage.next();
        // The size is rounded as described above: 10 at a scale of 1.1 makes 9.9 pixels, or 633.6
        // 64ths, which become 634 / 64 = 9.90625.
        CairoText cairo{.file = kFile, .pixels = std::round(0.9 * size * scale * 64) / 64, .y = 120};
        // The advance depends on the file and the size, so both must be set before the anchor can
        // be worked out.
        cairo.x = 160 - anchor * cairo.advance(text);
        const Picture expected = cairo.draw(Stage::kWidth, Stage::kHeight, text);
        const std::string name = UT_format("text-%g-at-%g", size, scale);
        keepPicture(name, drawn);
        keepPicture(name + "-by-cairo", expected);
        // The widths must agree exactly, which catches an error in the advance that a picture of
        // mostly black pixels would hide from the comparison below.
        EXPECT_EQ(widthOf(visibleInkOf(drawn)), widthOf(visibleInkOf(expected)));
        EXPECT_GT(psnr(drawn, expected), 40);
    }
}

TEST(Text, TakesTheFirstFamilyThatIsThereButNeverAPath)
{
    EXPECT_EQ(AV_Text::getFontFileName("TYPEWRITER", "BOLDITALIC"), "courbi.ttf");
    // Generic names are matched by case: "sans" is not "SANS" but the name of a font file, and the
    // style does not change it.
    EXPECT_EQ(AV_Text::getFontFileName("sans", "BOLD"), "sans.ttf");
    // Names with a slash or a backslash, and overlong ones, give no file name at all.
    for (const std::string& family : {std::string("../arial"), std::string("a\\b"), std::string(300, 'a')})
        EXPECT_EQ(AV_Text::getFontFileName(family, "PLAIN"), std::nullopt) << family;

    const auto widthIn = [](const std::string& families) {
        // The word is made of narrow letters, so a font of fixed pitch sets it much wider than the
        // others. The last check proves that the widths can tell the fonts apart.
        return widthOf(inkOfText(R"("illicit")", "size 40 family [ " + families + " ]"));
    };
    const LogCapture log;
    EXPECT_EQ(widthIn(R"("nowhere" "/x" "TYPEWRITER" "SANS")"), widthIn(R"("TYPEWRITER")"));
    // Two families were skipped, yet one message is expected. It is counted before the next scene
    // asks for a missing family again.
    EXPECT_EQ(log.count("font not found"), 1u);
    EXPECT_EQ(widthIn(R"("nowhere")"), widthIn(R"("SERIF")"));
    EXPECT_GT(widthIn(R"("TYPEWRITER")"), widthIn(R"("SERIF")") + 30);
}

TEST(Text, OfAnAbsurdSizeDrawsNothing)
{
    Stage stage(textScene(R"("H")", R"(size 40 justify [ "MIDDLE" "MIDDLE" ])"));
    const Picture plain = stage.picture();
    for (const float scale : {0.0f, NAN, INFINITY, 1e6f, 500.0f}) {
        // Only the height is scaled. Going back to 1 after each value shows that an absurd size
        // leaves nothing behind: at 500 the glyphs would be 36 * 500 = 18000 pixels high.
        stage.field<SG_SFVec2f>("T.scale").setValue(1, scale);
        EXPECT_TRUE(inkOf(stage.next()).isInverted()) << scale;
        stage.field<SG_SFVec2f>("T.scale").setValue(1, 1);
        EXPECT_EQ(maxDifference(stage.next(), plain), 0) << scale;
    }
}

TEST(Text, WhoseLinesWouldPassTheMemoryOfTheScenesDrawsNothing)
{
    Stage stage(textScene(R"("H")", "size 40"));
    const std::vector<std::string> lines(100'000, "H");
    {
        // The limit holds until the end of the block, after the stage has been built without it.
        const ScopedConfig limit("scene.maxMemory", "3");
        const LogCapture log;
        // The list is taken, but not the lines laid out beside it.
        stage.field<SG_MFString>("X.string").setValues(lines);
        ASSERT_EQ(stage.field<SG_MFString>("X.string").getValues().size(), lines.size());
        EXPECT_TRUE(inkOf(stage.next()).isInverted());
        EXPECT_EQ(log.count("as much as scene.maxMemory allows"), 1u);
    }
    // The same list is set once more so that it is laid out again, now with enough memory.
    stage.field<SG_MFString>("X.string").setValues(lines);
    EXPECT_FALSE(inkOf(stage.next()).isInverted());
}

} // namespace
