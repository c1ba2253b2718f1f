// Still images, pixel textures and mattes.

#include "player/presenter/texture/AV_MatteOperation.h"
#include "tests/player/presenter/Frames.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using Texels = std::vector<uint32_t>;

/// The rasterizer divides by 256 each time that it multiplies two bytes.
constexpr int kBlendingError = 3;

/// A Bitmap at its own size, unless `scale` says otherwise, centred so many pixels to the right.
std::string bitmap(int x, const std::string& texture, const std::string& scale = "-1 -1")
{
    // The trailing space lets the results of several calls be joined into one list of children.
    return UT_format("Transform2D { translation %d 0 children Shape { appearance Appearance { texture %s } "
                     "geometry Bitmap { scale %s } } } ",
                     x, texture.c_str(), scale.c_str());
}

/// The pixels of a 2 x 2 bitmap, top row first.
Texels pixelsAt(const Picture& picture, int x)
{
    // The centre of the frame lies between columns 159 and 160 and between rows 119 and 120, so
    // the four pixels around it are the whole bitmap.
    return {picture.at(159 + x, 119), picture.at(160 + x, 119), picture.at(159 + x, 120),
            picture.at(160 + x, 120)};
}

TEST(PixelTexture, ShowsItsRowsBottomFirstInEveryFormat)
{
    // The third number of an image is its count of components: grey, grey and alpha, red green
    // blue, or these with alpha. Grey is multiplied by the yellow of the material, so 0x80 shows
    // as 0x808000, while colours stay as they are. An alpha of 0 lets the blue through, and an
    // empty image draws nothing.
    const struct {
        const char* image;
        Texels pixels; ///< Over blue, with a yellow material.
    } cases[] = {
        {"2 2 3 0x010203 0x040506 0x070809 0x0A0B0C", {0x070809, 0x0A0B0C, 0x010203, 0x040506}},
        {"2 2 4 0x0000FF00 0x00FF00FF 0x008000FF 0x00000080", {0x008000, 0x00007F, 0x0000FF, 0x00FF00}},
        {"2 2 2 0xFFFF 0xFF00 0x80FF 0x00FF", {0x808000, 0x000000, 0xFFFF00, 0x0000FF}},
        {"2 2 1 0xFF 0x00 0x80 0xFF", {0x808000, 0xFFFF00, 0xFFFF00, 0x000000}},
        {"0 0 0", {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [image, pixels] : cases) {
        const Stage stage(
            UT_format(R"(Group { children [ Background2D { backColor 0 0 1 } Shape { geometry Bitmap { }
            appearance Appearance { material Material2D { emissiveColor 1 1 0 } texture PixelTexture { image %s } } } ] })",
                      image));
        EXPECT_LE(maxDifference(Picture(2, 2, pixelsAt(stage.picture(), 0)), Picture(2, 2, pixels)),
                  kBlendingError)
            << image << ": " << testing::PrintToString(pixelsAt(stage.picture(), 0));
    }
}

TEST(PixelTexture, CoversAShapeWithoutAMaterialButNotOneThatIsNotFilled)
{
    for (const char* geometry : {"Rectangle { size 40 40 }", "Circle { radius 20 }"}) {
        for (const char* material : {"", "material Material2D { filled FALSE }"}) {
            const Stage stage(UT_format("Shape { appearance Appearance { %s texture PixelTexture { "
                                        "image 1 1 3 0x00FF00 } } geometry %s }",
                                        material, geometry));
            // An unfilled shape keeps its centre black, and the ink checked next shows that its
            // outline is still drawn.
            EXPECT_EQ(stage.picture().at(160, 120), *material ? 0u : 0x00FF00u) << geometry << material;
            EXPECT_FALSE(inkOf(stage.picture()).isInverted()) << geometry << material;
        }
    }
}

TEST(PixelTexture, FollowsItsImageAndLeavesNoModeBehind)
{
    // The plain circle stands between two textured bitmaps, so a texture mode left on by the first
    // would change its red.
    Stage stage(
        "Group { children [ " + bitmap(-60, "DEF P PixelTexture { image 2 1 2 0xFFFF 0xFFFF }", "40 40")
        + filledShape("1 0 0", "Circle { radius 9 }")
        + bitmap(60, R"(MatteTexture { operation "INVERT" surfaceA PixelTexture { image 1 1 3 0 } })", "9 9")
        + "] }");
    EXPECT_EQ(stage.picture().at(160, 120), 0xFF0000u);
    // The matte inverts a black texel, so it shows white.
    EXPECT_EQ(stage.picture().at(220, 120), 0xFFFFFFu);

    const uint8_t green[] = {0, 255, 0};
    stage.field<SG_SFImage>("P.image").setValue(1, 1, 3, green);
    EXPECT_TRUE(leavesNoTrace(stage));
    // The bitmap is scaled from the size of its image: a single pixel under a scale of 40 covers
    // 40 x 40.
    EXPECT_EQ(stage.picture().count(0x00FF00), 40u * 40);
    stage.field<SG_SFImage>("P.image").setValue(0, 0, 0);
    EXPECT_EQ(stage.next().count(0x00FF00), 0u);
}

TEST(PixelTexture, ThatWouldPassTheMemoryOfTheScenesIsNotDrawn)
{
    Stage stage("Group { children [ " + bitmap(0, "DEF P PixelTexture { image 1 1 3 0x00FF00 }", "40 40")
                + "] }");
    EXPECT_EQ(stage.picture().count(0x00FF00), 40u * 40);
    // Three bytes for each of 1024 x 1024 pixels. The loop starts at 1 and sets every third byte,
    // the green one.
    std::vector<uint8_t> green(size_t{3} << 20);
    for (size_t i = 1; i < green.size(); i += 3)
        green[i] = 0xFF;
    {
        const ScopedConfig limit("scene.maxMemory", "6");
        const LogCapture log;
        // The 3 MB of pixels fit, but not the 4 MB of texels that draw them as well.
        EXPECT_TRUE(stage.field<SG_SFImage>("P.image").setValue(1024, 1024, 3, green));
        EXPECT_EQ(stage.next().count(0x00FF00), 0u);
        EXPECT_EQ(log.count("as much as scene.maxMemory allows"), 1u);
    }
    // The refused image is set again, now without the limit. At 40 times its size it fills more
    // than the 1600 pixels of the first image.
    stage.field<SG_SFImage>("P.image").setValue(1024, 1024, 3, green);
    EXPECT_GE(stage.next().count(0x00FF00), 40u * 40);
}

TEST(MatteOperation, ComputesEachTexel)
{
    // One texel each, with alpha in the top byte, then red, green and blue.
    Texels a{0x80C86410}, b{0x4064C820}, alpha{0x7F7F8000};
    // The expected values fix the arithmetic of each channel. For "SCALE", red is 200 * 2 = 400,
    // of which the low byte 0x90 is kept, and blue is -16, which becomes 0xF0. For "CROSS_FADE" at
    // a fraction of 0.5, red is (200 + 100) / 2 = 0x96. "REVEAL" compares each channel of the
    // third surface with the fraction: 0x7F still shows the first surface, 0x80 the second.
    const struct {
        const char* name;
        std::vector<float> parameters;
        Texels result;
    } cases[] = {
        {"INVERT", {}, {0x80379BEF}},
        {"SCALE", {2, 0.5, -1, 0.25}, {0x209032F0}},
        {"BIAS", {0.5, -0.5, 0.1f, 0}, {0x80FFE529}},
        {"COLOR_MATRIX", {0, 1, 0, 0, 2, 0, 0, 0, 0, 0, -1, 0, 0.5, 0, 1, 0}, {0x7464FFF0}},
        {"CROSS_FADE", {}, {0x60969618}},
        {"ADD", {}, {0x402C2C30}},
        {"SUBSTRACT", {}, {0x40649CF0}},
        {"BLEND", {}, {0xFFAE7D14}},
        {"REPLACE_ALPHA", {}, {0x7F64C820}},
        {"MULTIPLY_ALPHA", {}, {0x1F64C820}},
        {"REVEAL", {0}, {0x80C8C810}},
        {"REVEAL", {0.1f}, {0x60969610}},
        {"SCALE", {1, 1, 1}, {}},
        {"REVEAL", {0, 0}, {}},
        {"OFFSET", {0}, {}},
        {"BLUR", {}, {}},
        {"COMPOSITE", {}, {}},
        {"invert", {}, {}},
    };
    for (const auto& [name, parameters, result] : cases) {
        // Declared anew for each case, so that the texels of an earlier one cannot pass for a
        // result.
        Texels texels;
        const AV_Image image =
            AV_applyMatteOperation(name, {{1, 1, a}, {1, 1, b}, {1, 1, alpha}, 0.5f, parameters}, texels);
        // The cases with an empty result are refused: unknown names, a name in lower case, or a
        // number of parameters that does not fit, such as three factors for "SCALE".
        EXPECT_EQ(Texels(image.texels.begin(), image.texels.end()), result) << name;
    }
}

TEST(MatteOperation, StaysInsideItsSurfaces)
{
    // Three texels a row, so 1 2 3 lies above 4 5 6.
    Texels six{1, 2, 3, 4, 5, 6}, texels;
    const auto offset = [&](float dx, float dy) {
        const float parameters[] = {dx, dy};
        std::ignore = AV_applyMatteOperation("OFFSET", {.a = {3, 2, six}, .parameters = parameters}, texels);
        return texels;
    };
    // Each row is shifted by itself: the 3 falls off the end and does not wrap into the next row,
    // and the gap is filled with 0.
    EXPECT_THAT(offset(1, 0), ElementsAre(0, 1, 2, 0, 4, 5));
    // Offsets are cut towards zero, so -2.9 moves by 2 and the 3 stays in sight. Rounding down to
    // -3 would have emptied the surface.
    EXPECT_THAT(offset(-2.9f, 1), ElementsAre(0, 0, 0, 3, 0, 0));
    // NaN counts as no offset, and one far beyond the surface leaves it empty.
    EXPECT_THAT(offset(NAN, -1), ElementsAre(4, 5, 6, 0, 0, 0));
    EXPECT_THAT(offset(0, -1e30f), testing::Each(0));

    // Both surfaces hold six texels, but 3 x 2 and 2 x 3 do not match, so nothing is computed.
    EXPECT_TRUE(AV_applyMatteOperation("ADD", {.a = {3, 2, six}, .b = {2, 3, six}}, texels).texels.empty());
    EXPECT_TRUE(AV_applyMatteOperation("REPLACE_ALPHA", {.b = {3, 2, six}}, texels).texels.empty());
}

// Rows are given from the bottom, so the pixels read from the top are 0x00FF00, 0xC8C8C8, 0x102030
// and 0xFF0000.
const std::string kColors = "PixelTexture { image 2 2 3 0x102030 0xFF0000 0x00FF00 0xC8C8C8 }";

TEST(MatteTexture, FollowsItsFieldsAndItsSources)
{
    Stage stage(bitmap(0, R"(DEF M MatteTexture { operation "INVERT" surfaceA DEF A )" + kColors
                              + " surfaceB DEF B PixelTexture { image 2 2 1 0 40 80 120 } }"));
    // Each byte is taken from 255: 0xC8 becomes 0x37.
    EXPECT_THAT(pixelsAt(stage.picture(), 0), ElementsAre(0xFF00FF, 0x373737, 0xEFDFCF, 0x00FFFF));

    stage.field<SG_SFString>("M.operation").setValue("CROSS_FADE");
    stage.field<SG_SFFloat>("M.fraction").setValue(0.25f);
    // Three quarters of the first surface and one of the second. At the top left, green is 191.25
    // + 20 = 211, or 0xD3, and red 80 / 4 = 0x14.
    EXPECT_THAT(pixelsAt(stage.next(), 0), ElementsAre(0x14D314, 0xB4B4B4, 0x0C1824, 0xC90A0A));

    // No pixels are passed, so the surface turns black and its share drops out: the green falls to
    // 191, or 0xBF.
    stage.field<SG_SFImage>("B.image").setValue(2, 2, 3);
    EXPECT_THAT(pixelsAt(stage.next(), 0), ElementsAre(0x00BF00, 0x969696, 0x0C1824, 0xBF0000));

    // What cannot be computed leaves the last source showing.
    stage.node("B").destroy();
    EXPECT_THAT(pixelsAt(stage.next(), 0), ElementsAre(0x00FF00, 0xC8C8C8, 0x102030, 0xFF0000));
    // With both sources gone there is nothing left to show, and the bitmap must vanish from the
    // frame.
    stage.node("A").destroy();
    EXPECT_TRUE(leavesNoTrace(stage));
}

TEST(MatteTexture, IsSharedNestedAndOutlivesItsFirstPlace)
{
    // One matte is used in three places: in the transform that defines it, in a second bitmap, and
    // as the source of another matte.
    Stage stage("Group { children [ DEF FIRST "
                + bitmap(-20, R"(DEF M MatteTexture { operation "SCALE" parameter [ 0 1 1 1 ] surfaceA )"
                                  + kColors + "}")
                + bitmap(0, "USE M") + bitmap(20, R"(MatteTexture { operation "INVERT" surfaceA USE M })")
                + "] }");
    // A factor of 0 for red leaves green and blue, so the pure red pixel at the bottom right turns
    // black.
    EXPECT_THAT(pixelsAt(stage.picture(), -20), ElementsAre(0x00FF00, 0x00C8C8, 0x002030, 0));
    EXPECT_EQ(pixelsAt(stage.picture(), 0), pixelsAt(stage.picture(), -20));

    // Takes away the place where the matte was defined. The other two uses keep it alive, and its
    // field can still be set by name.
    stage.node("FIRST").destroy();
    const float onlyRed[] = {1, 0, 0, 1};
    stage.field<SG_MFFloat>("M.parameter").setValues(onlyRed);
    EXPECT_THAT(pixelsAt(stage.next(), 0), ElementsAre(0, 0xC80000, 0x100000, 0xFF0000));
    // The nested matte has followed within the same frame: it shows the inverse of the pixels just
    // checked.
    EXPECT_THAT(pixelsAt(stage.picture(), 20), ElementsAre(0xFFFFFF, 0x37FFFF, 0xEFFFFF, 0x00FFFF));
}

TEST(MatteTexture, TakesItsOpacityFromItsAlphaSurface)
{
    // The first surface is a circle and no texture, which does not matter because this operation
    // does not read it. The alpha surface has a grey of 0 throughout, so the opacity can only come
    // from its alpha. The nodes at the end do not belong among children and must not disturb the
    // drawing.
    const Stage stage("Group { children [ Background2D { backColor 0 0 1 } "
                      + bitmap(0, R"(MatteTexture { operation "REPLACE_ALPHA" surfaceA Circle { } surfaceB )"
                                      + kColors + "alphaSurface PixelTexture { image 2 2 2 0 0xFF 0xFF 0 } }")
                      + "MatteTexture { } FontStyle { } ImageTexture { } ] }");
    EXPECT_LE(maxDifference(Picture(2, 2, pixelsAt(stage.picture(), 0)),
                            Picture(2, 2, Texels{0x00FF00, 0x0000FF, 0x0000FF, 0xFF0000})),
              kBlendingError);
}

/// Red stripes down and green ones across, a pixel wide.
constexpr char kStripes[] = "r=255*(X-2*trunc(X/2)):g=255*(Y-2*trunc(Y/2))";
/// Red and green waves a few pixels long.
constexpr char kWaves[] = "r=128+120*sin(X/3)*cos(Y/5):g=128+120*sin((X+Y)/4)";

class StillImage : public testing::Test {
protected:
    StillImage()
    {
        // Red grows to the right, green downwards and blue the other way, so a picture that is
        // shifted or mirrored does not match.
        ffmpeg("-f lavfi -i 'color=s=64x48,format=gbrp,geq=r=4*X:g=5*Y:b=200-X-Y' -frames:v 1 -pix_fmt "
               "yuvj444p -q:v 2 "
               + m_folder.path("image.jpg"));
        // The reference is decoded from the JPEG itself, so the losses of its compression do not
        // count as differences.
        m_reference = decodePicture("-i " + m_folder.path("image.jpg"), 64, 48);
    }

    /// Whether the image lies, or comes to lie, so many pixels to the right of the centre.
    bool showsAt(Stage& stage, int x) const
    {
        // Images arrive some frames after the scene starts, so frames are run until one matches.
        // 128 and 96 are the top left corner of a 64 x 48 picture centred in the frame, 160 - 32
        // and 120 - 24.
        return stage.runUntil(
            [&] { return psnr(stage.picture().crop(128 + x, 96, 64, 48), m_reference) > 35; });
    }

    // Declared before the URL, whose initializer needs the folder.
    TempDir m_folder;
    // With its quotes, ready to be put into the text of a scene.
    const std::string m_url = '"' + m_folder.url("image.jpg") + '"';
    Picture m_reference;
    LogCapture m_log;
};

TEST(StillImages, AreScaledUpAsFfmpegsBilinearScalerAndDownAsItsAreaScaler)
{
    const struct {
        const char* name;
        const char* pattern; ///< Red and green of a picture of the size given.
        int width, height;
        float scaleX, scaleY;
        const char* flags; ///< Of ffmpeg's scaler.
        double psnr;
    } cases[] = {
        // Four quadrants, whose borders are half way across the frame.
        {"quadrants", "r=255*trunc(X/8):g=255*trunc(Y/8)", 16, 16, 20, 20, "bilinear", 50},
        // Stripes a pixel wide, which turn grey, and three shades at three quarters.
        {"stripes", kStripes, 64, 48, 0.5f, 0.5f, "area", 50},
        {"stripes at three quarters", kStripes, 64, 48, 0.75f, 0.75f, "area", 50},
        {"stripes at 0.3", kStripes, 64, 48, 0.3f, 0.3f, "area", 50},
        {"waves", kWaves, 300, 200, 0.61f, 0.43f, "area", 50},
        {"waves at an eighth", kWaves, 480, 320, 0.125f, 0.125f, "area", 50},
        // Reduced one way and enlarged the other, where ffmpeg's area scaler interpolates.
        {"wide waves", kWaves, 200, 60, 0.5f, 2.5f, "area", 54},
        {"tall waves", kWaves, 60, 200, 2.5f, 0.5f, "area", 54},
    };
    // The last field is bound under another name, since one called psnr would hide the function
    // called below.
    for (const auto& [name, pattern, width, height, scaleX, scaleY, flags, least] : cases) {
        SCOPED_TRACE(name);
        const TempDir folder;
        // Colour is stored at full resolution, or stripes a pixel wide would be blurred before any
        // scaling. The constant blue keeps the centre from being black, which the wait below
        // relies on.
        ffmpeg(UT_format("-f lavfi -i 'color=s=%dx%d,format=gbrp,geq=%s:b=60' -frames:v 1 -pix_fmt yuvj444p "
                         "-q:v 1 %s",
                         width, height, pattern, folder.path("image.jpg").c_str()));
        // Fractions are dropped: 64 * 0.3 = 19.2 gives 19 pixels.
        const auto scaledWidth = static_cast<int>(static_cast<float>(width) * scaleX);
        const auto scaledHeight = static_cast<int>(static_cast<float>(height) * scaleY);
        // The flags follow the input, or they would be the input's and the scaler would be the bicubic one.
        const Picture scaled = decodePicture(UT_format("-i %s -sws_flags %s+accurate_rnd+full_chroma_int",
                                                       folder.path("image.jpg").c_str(), flags),
                                             scaledWidth, scaledHeight);
        // Centred in the frame and cut by it.
        const int left = std::max((scaledWidth - Stage::kWidth) / 2, 0);
        const int top = std::max((scaledHeight - Stage::kHeight) / 2, 0);
        const int shownWidth = std::min(scaledWidth, Stage::kWidth);
        const int shownHeight = std::min(scaledHeight, Stage::kHeight);
        const Picture expected = scaled.crop(left, top, shownWidth, shownHeight);

        Stage stage(bitmap(0, "ImageTexture { url \"" + folder.url("image.jpg") + "\" }",
                           UT_format("%g %g", scaleX, scaleY)));
        // An odd size leaves the extra pixel right of and below the centre.
        const int x = Stage::kWidth / 2 - shownWidth / 2;
        const int y = Stage::kHeight / 2 - shownHeight / 2;
        // A centre that is no longer black tells that the image has arrived.
        ASSERT_TRUE(stage.runUntil([&] { return stage.picture().at(160, 120) != 0; }));
        keepPicture(name, stage.picture());
        const Picture shown = stage.picture().crop(x, y, shownWidth, shownHeight);
        EXPECT_GT(psnr(shown, expected), least);
        // At half size each pixel is the mean of two stripes, (0 + 255) / 2, so both colours come
        // out near 128.
        if (std::string_view(pattern) == kStripes && scaleX == 0.5f) {
            // Away from the edges, which the JPEG blurs.
            EXPECT_NEAR(shown.at(shownWidth / 2, shownHeight / 2) >> 16, 128, 2);
            EXPECT_NEAR(shown.at(shownWidth / 2, shownHeight / 2) >> 8 & 255, 128, 2);
        }
    }
}

TEST_F(StillImage, IsSharedByNodeAndByUrl)
{
    // The first URL leads nowhere, so the node has to go on to the second. Two bitmaps share one
    // node, and a third has its own node with the same URL.
    Stage stage("Group { children [ DEF FIRST "
                + bitmap(-100, R"(DEF I ImageTexture { url [ "none.jpg" )" + m_url + "] }")
                + bitmap(0, "USE I") + bitmap(100, "DEF J ImageTexture { url " + m_url + "}") + "] }");
    for (const int x : {-100, 0, 100})
        EXPECT_TRUE(showsAt(stage, x)) << x;
    stage.next();
    EXPECT_EQ(stage.display.getClip(), RE_Rectangle(317, 237, 319, 239)) << "nothing is redrawn any more";

    const std::string url = m_folder.url("image.jpg");
    // A weak pointer watches the shared image without keeping it alive.
    const std::weak_ptr image = stage.scene().getImageProxy(url);
    stage.node("FIRST").destroy();
    stage.node("J").destroy();
    stage.next();
    EXPECT_TRUE(showsAt(stage, 0));
    // The node is still used by the bitmap in the middle, which must be enough to hold the image.
    EXPECT_FALSE(image.expired());

    // This leaves just the URL that leads nowhere. The image must go from the screen and from
    // memory with the next frame.
    stage.field<SG_MFString>("I.url").removeElement(1);
    EXPECT_TRUE(inkOf(stage.next()).isInverted());
    EXPECT_TRUE(image.expired());
    // The image was released, so it has to be loaded afresh.
    stage.field<SG_MFString>("I.url").setString(0, url);
    EXPECT_TRUE(showsAt(stage, 0));
}

TEST_F(StillImage, ServesBackgroundsAndTexturesAlike)
{
    for (const char* threaded : {"true", "false"}) {
        // Set before the stage is built, so that the scene loads its images under this setting.
        const ScopedConfig config("media.threadedDecoder", threaded);
        const std::string layer = "Layer2D { size 64 48 background Background2D { url " + m_url + "} } ";
        Stage stage("Group { children [ Transform2D { translation -100 0 children " + layer + "} " + layer
                    + bitmap(100, "ImageTexture { url " + m_url + "}") + "] }");
        EXPECT_TRUE(showsAt(stage, 100)) << threaded;
        // The centres of the two layers. The middle column of the image has a red of about 4 * 32
        // = 128, well above the 100 asked for.
        for (const int x : {60, 160}) {
            EXPECT_TRUE(stage.runUntil([&] { return stage.picture().at(x, 120) >> 16 > 100; }))
                << threaded << ", " << x;
        }
    }
}

TEST_F(StillImage, WaitsWhileItsMediaAreMuted)
{
    // The control names the same URL as the texture, and so holds back its image.
    Stage stage("Group { children [ DEF C MediaControl { mute TRUE url " + m_url + "} "
                + bitmap(0, "ImageTexture { url " + m_url + "}") + "] }");
    // Nothing may appear in 20 frames, long enough for an image that was not held back to have a
    // chance to arrive.
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_TRUE(inkOf(stage.next()).isInverted());
    stage.field<SG_SFBool>("C.mute").setValue(false);
    EXPECT_TRUE(showsAt(stage, 0));
}

TEST_F(StillImage, LetsTheSceneStandStillOnceItHasArrived)
{
    Stage stage("Group { children [ DEF C MediaControl { mute TRUE url " + m_url + "} "
                + bitmap(0, "ImageTexture { url " + m_url + "}") + "] }");
    const uint64_t waiting = stage.scene().countPasses();
    stage.next();
    stage.next();
    EXPECT_EQ(stage.scene().countPasses(), waiting + 2) << "it looks for its image in every frame";

    stage.field<SG_SFBool>("C.mute").setValue(false);
    EXPECT_TRUE(showsAt(stage, 0));
    // One more frame lets the scene settle after the image has arrived, before the passes are
    // counted.
    stage.next();
    const uint64_t shown = stage.scene().countPasses();
    stage.next();
    stage.next();
    // Two further frames make no pass at all, yet the picture must still be there.
    EXPECT_EQ(stage.scene().countPasses(), shown);
    EXPECT_TRUE(showsAt(stage, 0));
}

TEST_F(StillImage, ThatIsDamagedLeavesTheMaterialShowing)
{
    Bytes bytes = readFile(m_folder.path("image.jpg"));
    // Keeps only the first 200 bytes, too few to decode a picture from.
    bytes.resize(200);
    m_folder.write("cut.jpg", bytes);
    Stage stage(R"(Shape { geometry Rectangle { size 50 50 } appearance Appearance {
        material Material2D { filled TRUE emissiveColor 1 0 0 } texture ImageTexture { url ")"
                + m_folder.url("cut.jpg") + "\" } } }");
    // Waits until the centre is no longer redrawn, since the red alone could also be seen while
    // the image is still being loaded.
    EXPECT_TRUE(stage.runUntil([&] { return !stage.display.getClip().contains(RE_Point{160, 120}); }));
    EXPECT_EQ(stage.picture().at(160, 120), 0xFF0000u);
}

TEST_F(StillImage, ThatWouldPassTheMemoryOfTheScenesIsNotDrawn)
{
    // 4 MB of texels, where the scene may take 3.
    ffmpeg("-f lavfi -i color=c=red:s=1024x1024 -frames:v 1 -q:v 2 " + m_folder.path("large.jpg"));
    const std::string large = '"' + m_folder.url("large.jpg") + '"';
    const auto isRed = [](const Picture& picture) { return picture.at(160, 120) >> 16 > 200; };
    {
        // The limit comes before the stage and outlives it, so it covers all of the loading.
        const ScopedConfig limit("scene.maxMemory", "3");
        Stage stage("Group { children [ " + bitmap(0, "ImageTexture { url " + large + "}", "40 40") + "] }");
        EXPECT_TRUE(stage.runUntil([&] { return m_log.contains("as much as scene.maxMemory allows"); }));
        EXPECT_FALSE(isRed(stage.next()));
        // The failed image must be reported once and not again with each further frame.
        EXPECT_EQ(m_log.count("as much as scene.maxMemory allows"), 1u);
    }
    // A new scene without the limit shows the same file, so it was the limit that kept it away.
    Stage stage("Group { children [ " + bitmap(0, "ImageTexture { url " + large + "}", "40 40") + "] }");
    EXPECT_TRUE(stage.runUntil([&] { return isRed(stage.picture()); }));
}

TEST_F(StillImage, UnderAMovingShapeKeepsNoTrailAtTheFrameEdge)
{
    // The image fills the frame both ways: as a background, and as a bitmap of 64 * 6 = 384 by 48
    // * 6 = 288 pixels.
    for (const std::string& backdrop :
         {"Background2D { url " + m_url + "}", bitmap(0, "ImageTexture { url " + m_url + "}", "6 6")}) {
        // The white square starts centred on the bottom right corner of the frame, so just its
        // quarter from column 300 and row 220 is visible.
        Stage stage("Group { children [ " + backdrop + "DEF T Transform2D { translation 160 -120 children "
                    + filledShape("1 1 1", "Rectangle { size 40 40 }") + "} ] }");
        ASSERT_TRUE(stage.runUntil([&] { return stage.picture().at(160, 120) >> 16 > 100; }));
        stage.field<SG_SFVec2f>("T.translation").setValue(0, 0);
        stage.next();
        // Both points were under the square, on the last column and on the last row. White there
        // would mean that the edge was not redrawn when it moved away.
        EXPECT_NE(stage.next().at(319, 230), 0xFFFFFFu) << backdrop;
        EXPECT_NE(stage.picture().at(310, 239), 0xFFFFFFu) << backdrop;
    }
}

} // namespace
