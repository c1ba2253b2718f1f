/*
 * Draws a decoded test picture through the DirectDraw and QuickDraw renderers and compares the
 * pixels that reach a window with that picture. The display is described by a global profile, and
 * failures and lost surfaces are brought about by PL_ calls, so both the ordinary path and the
 * recovery can be checked. A test adjusts the profile, lets start() build a renderer and fill its
 * frame buffer, then flushes and measures the difference. Since the profile and the armed failures
 * are shared by the whole process, the fixture resets them after each test.
 */
#include "platform/PL_Failures.h"
#include "platform/display/PL_QuickDraw.h"
#include "player/renderer/RE_BackEnds.h"
#include "player/renderer/ddbliter/RE_DDBliter.h"
#include "tests/support/Environment.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>

namespace {

constexpr int kWidth = 164; // not a multiple of the pitch alignment
constexpr int kHeight = 120;
constexpr auto kRGBA = static_cast<uint32_t>(UT_PixelFormat::kRGBA);
constexpr auto kI420 = static_cast<uint32_t>(UT_PixelFormat::kI420);

// When canBlit is false, start() takes all capabilities from the driver and the emulation before
// it makes the renderer.
struct BackEnd {
    const char* name;
    const char* option;
    bool canBlit = true;
};

constexpr BackEnd kDirectDraw = {"DirectDraw", "none"};
// The cursor test picks its QuickDraw entry by index 2, so the order matters.
constexpr BackEnd kBackEnds[] = {
    kDirectDraw, {"DirectDraw", "gdi", false}, {"QuickDraw", "secure"}, {"QuickDraw", "fast"}};

// Reads the window as one run of width * height 32-bit pixels, so it relies on rows that follow
// each other without padding.
Picture shownIn(const PL_Window& window)
{
    const PL_Pixels& pixels = window.getPixels();
    return {
        pixels.width,
        pixels.height,
        {reinterpret_cast<const uint32_t*>(pixels.data), static_cast<size_t>(pixels.width * pixels.height)}};
}

// The renderer is declared after the window and is therefore destroyed before it, while the window
// it draws into still exists.
class Display : public testing::Test {
protected:
    ~Display() override
    {
        PL_clearFailures();
        profile = {};
    }

    /// Makes the back-end over a black window, with the test picture in its frame.
    void start(const BackEnd& backEnd = kDirectDraw)
    {
        // The capabilities are not put back here, so a loop over kBackEnds has to reset the
        // profile before each start().
        if (!backEnd.canBlit)
            profile.driver = profile.emulation = {};
        window.fill(window.getPixels().bounds(), 0);
        // The QuickDraw back-ends get no window below; the port set here is what leads them to it.
        PL_setPort(&window);
        const bool usesPort = std::string_view(backEnd.name) == "QuickDraw";
        renderer = createGraphicRenderer(backEnd.name, backEnd.option, usesPort ? nullptr : &window);
        ASSERT_TRUE(renderer->init());
        ASSERT_TRUE(renderer->resize(kWidth, kHeight));
        std::ranges::copy(picture.pixels, renderer->getMutableFrameBuffer().begin());
    }

    // Has to come before start() in a test, so that the renderer meets a driver with these
    // capabilities.
    void offerOverlays()
    {
        profile.driver.flags |= PL_DDCaps::kOverlay | PL_DDCaps::kOverlayStretch;
        profile.driver.destinationColorKey = true;
    }

    // Names only a corner, yet the tests expect the whole picture after it. The renderer must know
    // by itself when everything is due, as after a start, a resize, a new transform or a lost
    // surface.
    bool flushCorner() { return renderer->flush({0, 0, 4, 4}); }
    // The largest difference from the test picture where it lies unscaled at the window's origin;
    // 0 means every pixel is exact.
    int error() const { return maxDifference(shownIn(window).crop(0, 0, kWidth, kHeight), picture); }

    const Picture picture = decodePicture("-f lavfi -i testsrc", kWidth, kHeight);
    PL_DisplayProfile& profile = PL_displayProfile();
    PL_Window window{400, 300};
    std::unique_ptr<RE_GraphicRenderer> renderer;
    LogCapture log;
};

TEST_F(Display, EveryBackEndShowsAndPlacesTheFrame)
{
    Picture doubled(400, 300);
    // The frame at scale 2 and offset (10, 20) covers the columns 10 to 337 and the rows 20 to
    // 259, so all of it fits in the window of 400 by 300.
    for (int y = 0; y < 2 * kHeight; ++y) {
        for (int x = 0; x < 2 * kWidth; ++x)
            doubled.pixels[static_cast<size_t>((y + 20) * 400 + x + 10)] = picture.at(x / 2, y / 2);
    }
    for (const BackEnd& backEnd : kBackEnds) {
        SCOPED_TRACE(backEnd.option);
        profile = {.extraPitch = 24};
        start(backEnd);
        EXPECT_TRUE(flushCorner());
        EXPECT_EQ(error(), 0);

        // The first flush drew from (0, 0). Without clearing, its pixels would remain in the
        // margin left of column 10 and above row 20 and spoil the comparison.
        window.fill(window.getPixels().bounds(), 0);
        // The transform and the matrix say the same thing, scale 2 and offset (10, 20); the matrix
        // carries the offset in its last three values.
        renderer->setDisplayTransform(10, 20, 2, 2);
        renderer->setDisplayMatrix(std::array<float, 9>{2, 0, 0, 0, 2, 0, 10, 20, 1});
        // The rectangle reaches past the frame on every side and has to be clipped to it.
        EXPECT_TRUE(renderer->flush({-5, -5, 10000, 10000}));
        EXPECT_EQ(maxDifference(shownIn(window), doubled), 0);
        // (30 - 10) / 2 and (40 - 20) / 2 both give 10. The point in the next check is one pixel
        // left of the frame and must come out as 0, not as a negative column.
        EXPECT_EQ(renderer->windowToFrame(30, 40), (RE_Point{10, 10}));
        EXPECT_EQ(renderer->windowToFrame(9, 20), (RE_Point{0, 0}));
    }
    keepPicture("display-doubled", shownIn(window));
}

TEST_F(Display, ResizeIsAllOrNothingAndWildTransformsAreSafe)
{
    for (const BackEnd& backEnd : kBackEnds) {
        SCOPED_TRACE(backEnd.option);
        profile = {};
        start(backEnd);
        // Both failures are armed because the loop covers both kinds of back-end; PL_clearFailures
        // drops whichever was not used up.
        PL_failNext("CreateDIBSection", 1);
        PL_failNext("NewGWorld", 1);
        EXPECT_FALSE(renderer->resize(50, 50));
        PL_clearFailures();
        EXPECT_FALSE(renderer->resize(INT_MAX, INT_MAX));
        // After the refused sizes the renderer must still have its old size and the old picture.
        EXPECT_TRUE(flushCorner());
        EXPECT_EQ(error(), 0);

        // One size is smaller and one larger than the frame before it, and both fit in the window,
        // so exactly side * side pixels, 400 and 62500, must have the colour.
        for (const int side : {20, 250}) {
            ASSERT_TRUE(renderer->resize(side, side));
            std::ranges::fill(renderer->getMutableFrameBuffer(), 0x123456);
            EXPECT_TRUE(flushCorner());
            EXPECT_EQ(shownIn(window).count(0x123456), static_cast<size_t>(side * side));
        }
        // Zero, negative, huge and undefined scales are paired with extreme offsets. NaN > 0 is
        // false, so NaN goes with INT_MAX. Only the success of the flush is checked, as no
        // particular picture is expected.
        for (const float wild : {0.0f, -1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
            renderer->setDisplayTransform(wild > 0 ? INT_MIN : INT_MAX, 0, wild, wild);
            renderer->setDisplayMatrix(std::array<float, 9>{wild, 0, 0, 0, wild, 0, -wild, -wild, 1});
            EXPECT_TRUE(flushCorner());
        }
    }
}

// Each back-end gets three calls but may report one change: the first asks for the cursor already
// shown, and the last repeats the hand.
TEST_F(Display, CursorChangesOnlyWhenItDiffers)
{
    std::vector<PL_Cursor> hands;
    for (const BackEnd& backEnd : {kDirectDraw, kBackEnds[2]}) {
        start(backEnd);
        window.onCursor = [&](const PL_Cursor& cursor) { hands.push_back(cursor); };
        for (const bool hand : {false, true, true})
            renderer->setCursor(hand);
        // The callback refers to the local vector, while the window belongs to the fixture and
        // lives longer, so it is taken off again.
        window.onCursor = nullptr;
    }
    ASSERT_EQ(hands.size(), 2u);
    EXPECT_EQ(hands[0], hands[1]); // through two encodings
    EXPECT_EQ(hands[0].hotSpot, (PL_Point{7, 0}));
}

TEST_F(Display, ShallowBackBuffersEqualLibyuv)
{
    for (const int depth : {16, 24}) {
        profile = {.bitsPerPixel = depth, .extraPitch = 8};
        start();
        ASSERT_TRUE(flushCorner());
        const std::span<uint8_t> surface = renderer->lockScreenPixels();
        // The buffer has the size of the whole surface, so the comparison includes the bytes at
        // the end of each row that hold no pixels.
        Bytes expected(surface.size());
        (depth == 16 ? libyuv::ARGBToRGB565 : libyuv::ARGBToRGB24)(
            reinterpret_cast<const uint8_t*>(picture.pixels.data()), 4 * kWidth, expected.data(),
            renderer->getScreenPitch(), kWidth, kHeight);
        EXPECT_TRUE(!surface.empty() && std::ranges::equal(surface, expected)) << depth;
        renderer->unlockScreenPixels();
        // Five bits are kept of red and blue, so up to 7 is lost: 15 becomes 8. At 24 bits nothing
        // is lost.
        EXPECT_LE(error(), depth == 16 ? 7 : 0);
    }
}

TEST_F(Display, LostSurfacesAreRestoredOrMadeAnew)
{
    start();
    ASSERT_TRUE(flushCorner());
    PL_loseSurfaces();
    EXPECT_TRUE(flushCorner());
    // Restoring brings back the surface but not its contents, so this flush succeeds without
    // showing the picture, and the next one draws it whole.
    EXPECT_GT(error(), 0);
    EXPECT_TRUE(flushCorner());
    EXPECT_EQ(error(), 0);

    window.fill(window.getPixels().bounds(), 0);
    PL_loseSurfaces();
    // With Restore failing too, the renderer has to build everything again.
    PL_failNext("Restore", 1);
    EXPECT_TRUE(flushCorner());
    EXPECT_TRUE(flushCorner());
    EXPECT_EQ(error(), 0);
    // One creation comes from the start and one from the failed Restore; the first loss was mended
    // without a new interface.
    EXPECT_EQ(log.count("DirectDraw7 interface successfully created"), 2u);
}

TEST_F(Display, ABackBufferOfTheWindowsLayoutLivesInTheWindowUntilAnythingElseDrawsThere)
{
    constexpr int kSide = 160; // a multiple of the pitch alignment: the rows of both are 640 bytes
    const Picture wide = decodePicture("-f lavfi -i testsrc", kSide, kHeight);
    // Held by pointer so that the test can free the window while the renderer still exists.
    auto fitting = std::make_unique<PL_Window>(kSide, kHeight);
    const auto difference = [&] { return maxDifference(shownIn(*fitting), wide); };
    renderer = createGraphicRenderer("DirectDraw", "none", fitting.get());
    ASSERT_TRUE(renderer->init());
    ASSERT_TRUE(renderer->resize(kSide, kHeight));
    std::ranges::copy(wide.pixels, renderer->getMutableFrameBuffer().begin());

    ASSERT_TRUE(flushCorner());
    EXPECT_EQ(difference(), 0);
    const std::span<uint8_t> backBuffer = renderer->lockScreenPixels();
    // The same address means that the back buffer is the window's own memory, so what is written
    // to it needs no copy.
    EXPECT_EQ(backBuffer.data(), fitting->getPixels().data);
    std::ranges::fill(backBuffer, 0x7F);
    renderer->unlockScreenPixels();
    const auto isGrey = [&] { return shownIn(*fitting).count(0x7F7F7F7F) == size_t{kSide} * kHeight; };
    renderer->refreshOverlay();
    EXPECT_TRUE(isGrey());

    // Drawn over, the window takes none of the back buffer with it.
    fitting->fill(fitting->getPixels().bounds(), 0);
    renderer->refreshOverlay();
    EXPECT_TRUE(isGrey());
    // The grey was written only to the back buffer. The frame buffer still holds the picture, and
    // flushing all of it brings the picture back.
    ASSERT_TRUE(renderer->flush({0, 0, kSide - 1, kHeight - 1}));
    EXPECT_EQ(difference(), 0);

    // Shown elsewhere, the back buffer moves out, and it comes back.
    Picture halved = wide;
    // At scale 0.5 every second pixel of every second row is shown in the upper left 80 by 60; the
    // rest of the window keeps the full picture from before.
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kSide / 2; ++x)
            halved.pixels[static_cast<size_t>(y * kSide + x)] = wide.at(2 * x, 2 * y);
    }
    renderer->setDisplayTransform(0, 0, 0.5, 0.5);
    ASSERT_TRUE(flushCorner());
    EXPECT_EQ(maxDifference(shownIn(*fitting), halved), 0);
    renderer->setDisplayTransform(0, 0, 1, 1);
    ASSERT_TRUE(flushCorner());
    EXPECT_EQ(difference(), 0);
    EXPECT_EQ(renderer->lockScreenPixels().data(), fitting->getPixels().data);
    renderer->unlockScreenPixels();

    // Lost video memory leaves the window as it was, until the restored surface is shown.
    PL_loseSurfaces();
    EXPECT_EQ(difference(), 0);
    ASSERT_TRUE(flushCorner());
    EXPECT_GT(difference(), 0);
    ASSERT_TRUE(flushCorner());
    EXPECT_EQ(difference(), 0);

    // A host may free its pixels before the renderer goes.
    fitting.reset();
    renderer->close();
    renderer.reset();
}

TEST_F(Display, EveryFailureIsLoggedAndTheNextFlushShowsTheFrame)
{
    // The field flushes tells whether the flush still succeeds despite the failure. Either way the
    // message must be logged, and the flush after it must show the picture.
    const struct {
        const char* operation;
        bool flushes;
        const char* message;
    } cases[] = {
        {"DirectDrawCreate", false, "Cannot initialize DD!!"},
        {"SetCooperativeLevel", false, "Cannot set cooperative level Error is DDERR_OUTOFMEMORY"},
        {"CreateSurface", false, "Cannot create surface."},
        {"GetSurfaceDesc", false, "Cannot open DirectDraw back buffer!!"},
        {"CreateCompatibleDC", false, "cannot create compatible DC"},
        {"ReleaseDC", false, "cannot release DC"},
        {"IsLost", false, "Problem for DirectDraw primary surface"},
        {"GetCaps", true, "Cannot descrive video capability."},
        {"GetPixelFormat", true, "Cannot retrieve surface pixel format."},
        {"CreateClipper", true, "Cannot create clipper."},
        {"SetHWnd", true, "Cannot set clipper region"},
        {"SetClipper", true, "Cannot set clipper."},
        {"Lock", true, "cannot lock the backbuffer"},
        {"Blt", true, "Error during front buffer blitting"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.operation);
        // A log for each case, so that a message from an earlier one cannot satisfy the check.
        const LogCapture caseLog;
        start();
        // Armed only after start(), so the failure strikes in the flush, where the DirectDraw
        // objects are made. The result code is the one that the cooperative level message spells
        // out.
        PL_failNext(failure.operation, 2, static_cast<uint32_t>(PL_DDResult::kOutOfMemory));
        EXPECT_EQ(flushCorner(), failure.flushes);
        EXPECT_TRUE(caseLog.contains(failure.message));
        PL_clearFailures();
        EXPECT_TRUE(flushCorner());
        EXPECT_EQ(error(), 0);
    }
}

TEST_F(Display, DirectDrawKnowsThePictureInItsSurfaceOnlyWhileNothingElseHasWrittenIt)
{
    // Video that converts only what changed since the picture the surface holds relies on this.
    start();
    ASSERT_EQ(renderer->hasDirectScreenAccess().value().fourCC, kRGBA);
    // The number is noted while the surface is locked, after the point where a lost surface or a
    // new one would have made it void. Refreshing then shows the surface without writing to it.
    const auto noteAPicture = [this] {
        ASSERT_FALSE(renderer->lockScreenPixels().empty());
        renderer->noteScreenPicture(7);
        renderer->unlockScreenPixels();
        renderer->refreshOverlay();
    };
    // Gives 0 when the contents of the surface are not known to be a noted picture.
    const auto shown = [this] {
        std::ignore = renderer->lockScreenPixels();
        const uint64_t number = renderer->getScreenPicture();
        renderer->unlockScreenPixels();
        return number;
    };
    EXPECT_EQ(shown(), 0u);
    noteAPicture();
    EXPECT_EQ(shown(), 7u) << "showing it writes nothing into it";
    EXPECT_TRUE(flushCorner());
    EXPECT_EQ(shown(), 0u) << "the frame went over it";
    noteAPicture();
    PL_loseSurfaces();
    EXPECT_EQ(shown(), 0u) << "a lost surface is restored empty";
    noteAPicture();
    // Even a resize to the same size must forget the picture.
    ASSERT_TRUE(renderer->resize(kWidth, kHeight));
    std::ignore = renderer->hasDirectScreenAccess();
    EXPECT_EQ(shown(), 0u);
}

TEST_F(Display, OverlayShowsVideoUntilItFailsThreeTimes)
{
    offerOverlays();
    start();
    ASSERT_EQ(renderer->hasDirectScreenAccess().value().fourCC, kI420);

    const Bytes planes = ffmpeg("-f lavfi -i testsrc=s=164x120 -frames:v 1 -pix_fmt yuv420p -f rawvideo -");
    // The planes lie one after another: 19680 bytes of Y, then 4920 each of U and V, since both
    // are halved in width and height.
    const uint8_t* u = planes.data() + kWidth * kHeight;
    const uint8_t* v = u + kWidth * kHeight / 4;
    ASSERT_TRUE(UT_ConvertPixels({planes.data(), u, v, kWidth, kHeight, kWidth}, UT_PixelFormat::kI420, 12,
                                 renderer->lockScreenPixels().data(), kWidth, kHeight,
                                 renderer->getScreenPitch()));
    renderer->unlockScreenPixels();
    renderer->refreshOverlay();

    Picture expected(kWidth, kHeight);
    libyuv::I420ToARGB(planes.data(), kWidth, u, kWidth / 2, v, kWidth / 2,
                       reinterpret_cast<uint8_t*>(expected.pixels.data()), 4 * kWidth, kWidth, kHeight);
    EXPECT_LE(maxDifference(shownIn(window).crop(0, 0, kWidth, kHeight), expected), 4);

    // Each of the three rounds is still offered the overlay before its refresh fails. Only after
    // the third does the renderer fall back to the 32-bit surface.
    PL_failNext("UpdateOverlay", 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderer->hasDirectScreenAccess().value().fourCC, kI420);
        renderer->refreshOverlay();
    }
    const RE_ScreenFormat format = renderer->hasDirectScreenAccess().value();
    EXPECT_EQ(format.fourCC, kRGBA);
    EXPECT_EQ(format.bitsPerPixel, 32);
}

TEST_F(Display, NoOverlayWhenSwitchedOffOrOnAnEightBitScreen)
{
    offerOverlays();
    {
        // In this block the setting keeps the overlay away although the driver offers it. It ends
        // with the block, so below it is the depth alone that rules out direct access.
        const ScopedConfig off("overlay.on", "TRUE");
        start();
        EXPECT_EQ(renderer->hasDirectScreenAccess().value().fourCC, kRGBA);
    }
    profile.bitsPerPixel = 8;
    start();
    EXPECT_FALSE(renderer->hasDirectScreenAccess());
    // Without direct access the frame still reaches the window through the ordinary flush.
    EXPECT_TRUE(flushCorner());
    EXPECT_EQ(error(), 0);
}

TEST_F(Display, OverlayRectanglesKeepToTheDriver)
{
    const PL_Rect frame{0, 0, 352, 288};
    // First, a stretch of at least 1500 thousandths widens 400 to 352 * 1.5 = 528. Second, 704
    // columns are scale 2, so cutting 50 off the left takes 25 from the source. Third, the bottom
    // is cut at 4096, which leaves 96 rows. Fourth, the left edge 13 moves up to 16, a multiple of
    // 8, and the remaining 87 columns shrink to 84, a multiple of 4, so the right edge is 100.
    const struct {
        PL_DDCaps driver;
        PL_Rect wanted, source, destination;
    } cases[] = {
        {{.flags = PL_DDCaps::kOverlayStretch, .minOverlayStretch = 1500},
         {0, 0, 400, 288},
         frame,
         {0, 0, 528, 288}},
        {{}, {-50, 0, 654, 288}, {25, 0, 352, 288}, {0, 0, 654, 288}},
        {{}, {0, 4000, 352, 4288}, {0, 0, 352, 96}, {0, 4000, 352, 4096}},
        {{.flags = PL_DDCaps::kAlignBoundaryDest | PL_DDCaps::kAlignSizeDest,
          .alignBoundaryDest = 8,
          .alignSizeDest = 4},
         {13, 0, 103, 288},
         frame,
         {16, 0, 100, 288}},
    };
    for (const auto& fit : cases) {
        // Both rectangles are changed in place, so each case starts from fresh copies.
        PL_Rect source = frame;
        PL_Rect destination = fit.wanted;
        EXPECT_TRUE(RE_DDBliter::fitOverlayRects(fit.driver, source, destination));
        EXPECT_EQ(source, fit.source);
        EXPECT_EQ(destination, fit.destination);
    }
    PL_Rect wide{0, 0, 2000, 288};
    // Lies wholly left of column 0, so nothing remains to show once it is cut, and the fit is
    // refused.
    PL_Rect sliver{-1, 0, 0, 288};
    EXPECT_FALSE(RE_DDBliter::fitOverlayRects({}, wide, sliver));
}

} // namespace
