/*
 * Checks the message bar at the bottom of the frame, from the markup of its texts to its movement,
 * its links and the statistics shown in it, and the keys that switch options. Texts are posted to
 * UT_AlertSink, and the bar takes them up in the frames that the Stage draws at the times a test
 * gives. The scene is plain blue, so the height of the bar can be counted from the pixels that are
 * not blue.
 */
#include "general/util/UT_AlertSink.h"
#include "player/presenter/panel/AV_MessageParser.h"
#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

namespace {

constexpr uint32_t kBlue = 0x0000FF;

const std::string kBlueScene = "Background2D { backColor 0 0 1 }";

/// The rows at the bottom of the frame that something covers.
int barHeight(const Picture& picture)
{
    int rows = 0;
    // The middle column stands for the whole row. One that is merely tinted by the bar counts as
    // covered.
    for (int y = 0; y < picture.height; ++y)
        rows += picture.at(picture.width / 2, y) != kBlue ? 1 : 0;
    return rows;
}

TEST(Markup, WordsTakeTheStyleOfTheTagsBeforeThem)
{
    const LogCapture log;
    // The tab counts as a space before b. A colour holds on after </b>, so d is still red but no
    // longer bold, and a colour with only two numbers gives black.
    const auto words = AV_MessageParser::parse("a\t<color= 0 0.8 1>b<b><blink><color=\"1 0 0\">c</b><br><a "
                                               "href=\"x y\">d</a> <color=1 2><a href=z>e");
    std::vector<std::string> described;
    for (const AV_MessageFragment& word : words) {
        // A slash marks the start of a line, an underscore a space before the word, and a lone
        // minus the lack of a link.
        described.push_back(UT_format("%s%s%s %g %g %g%s %s", word.startsLine ? "/" : "",
                                      word.spaceBefore ? "_" : "", word.text.c_str(), word.color[0],
                                      word.color[1], word.color[2], word.bold ? " bold" : "",
                                      word.link.value_or("-").c_str()));
    }
    EXPECT_THAT(described, testing::ElementsAre("a 0 0 0 -", "_b 0 0.8 1 -", "c 1 0 0 bold -", "/d 1 0 0 x y",
                                                "_e 0 0 0 z>"));
    EXPECT_TRUE(log.contains("got an unknown modifier: '<blink>'"));
    // An overlong word is cut to 511 characters, and a tag that is opened at the very end must not
    // upset the parser.
    EXPECT_EQ(AV_MessageParser::parse(std::string(2000, 'w') + "<").at(0).text.size(), 511u);
}

TEST(Panel, SlidesInWrapsAndSlidesOutWithoutATrace)
{
    const LogCapture log;
    Stage stage(kBlueScene);
    UT_AlertSink::post("Some <b><color=1 1 1>bold</b><color=0 0 0> news", 2);
    // The slide begins with this frame and takes about a second: half way, at 0.5, 16 of the 32
    // rows are there.
    stage.at(0.01);
    EXPECT_NEAR(barHeight(stage.at(0.5)), 16, 2);
    EXPECT_NEAR(barHeight(stage.at(1)), 32, 1);
    keepPicture("panel", stage.picture());
    EXPECT_EQ(maxDifference(stage.at(1.1), stage.redraw()), 0)
        << "the bar is blended over a fresh scene each time";
    EXPECT_FALSE(log.contains("theme"));

    UT_AlertSink::post("A text that is much too long to fit on a single line of this bar<br>and more", 1);
    // This frame takes up the second text, which needs more lines and so a higher bar.
    stage.at(1.2);
    EXPECT_GT(barHeight(stage.at(1.3)), 50);
    keepPicture("panel-lines", stage.picture());
    // The second text has had its time and the bar starts to leave. Half a second later about half
    // of its height is left, and at 3.2 not one pixel may differ from the scene.
    stage.at(2.2);
    EXPECT_NEAR(barHeight(stage.at(2.7)), 27, 3);
    EXPECT_EQ(stage.at(3.2).count(kBlue), stage.picture().pixels.size());
}

TEST(Panel, AnAlertBlocksTextsUntilItIsGoneEvenIfTimeJumps)
{
    Stage stage(kBlueScene);
    UT_AlertSink::postAlert(0, "alert", 2);
    stage.at(0.01);
    // Posted while the alert is up, this text is dropped and not kept for later. The press at 1.5
    // must not open its link.
    UT_AlertSink::post("<a href=\"lost\">ignored", 0);
    stage.at(1.5);
    stage.mouse(AV_Event::Type::kPress, 20, 222);
    stage.at(2.1);
    EXPECT_EQ(barHeight(stage.at(60)), 0);

    UT_AlertSink::post("see <a href=\"rtsp://host/clip\">this</a>", 0);
    stage.at(62);
    // The first press lands on the word before the link. Only the one at x = 50 may open anything,
    // and the single call at the end covers all three presses.
    stage.mouse(AV_Event::Type::kPress, 20, 222);
    stage.mouse(AV_Event::Type::kMove, 50, 222);
    stage.next();
    EXPECT_TRUE(stage.display.showsHand);
    stage.mouse(AV_Event::Type::kPress, 50, 222);
    EXPECT_THAT(stage.shell.calls, testing::ElementsAre("open rtsp://host/clip []"));
}

TEST(Keys, SwitchOptionsOnlyWhenAllowed)
{
    Stage stage(kBlueScene);
    // Without the setting, the key has no effect and filtering stays on.
    stage.key('f');
    EXPECT_TRUE(stage.scene().getTextureFiltering());

    const ScopedConfig magic("magic", "true");
    for (const char key : std::string_view("fawdlun"))
        stage.key(key);
    EXPECT_FALSE(stage.scene().getTextureFiltering());
    EXPECT_FALSE(stage.display.getAntiAliasing());
    EXPECT_FALSE(stage.display.getHighQuality());
    EXPECT_TRUE(stage.scene().isPostFilterOn(AV_Scene::PostFilter::kDeblocking));
    EXPECT_TRUE(stage.scene().isPostFilterOn(AV_Scene::PostFilter::kDeringing));
    // The keys have also brought up the bar; it needs one frame to start and has slid in by 0.9.
    stage.next();
    EXPECT_GT(barHeight(stage.at(0.9)), 20);
}

TEST(Keys, TheHiddenSequenceRestartsAtItsFirstKey)
{
    AV_KeySequence sequence;
    const auto completions = [&](std::string_view keys) {
        return std::ranges::count_if(keys, [&](char key) {
            return sequence.feed(static_cast<uint32_t>(key)) == AV_KeySequence::Match::kComplete;
        });
    };
    // The second l breaks off the first try but must count as the start of the next, or the match
    // would be lost. The x in the other text ends the try for good. The sequence keeps its state
    // from one call to the next.
    EXPECT_EQ(completions("lulumsums"), 1);
    EXPECT_EQ(completions("luxms"), 0);
}

TEST(Statistics, GoToThePanelOrTheLog)
{
    const ScopedConfig detailed("panel.debug", "1");
    Stage shown(kBlueScene);
    shown.scene().setShowStatistics(true);
    for (int frame = 1; frame <= 10; ++frame)
        shown.at(frame * 0.25);
    keepPicture("statistics", shown.picture());
    EXPECT_GT(barHeight(shown.picture()), 35);

    // The first setting is still in force here; this one sends the figures to the log. Four frames
    // of 0.25 make up the second they are counted over.
    const ScopedConfig toLog("panel.text", "1");
    const LogCapture log;
    Stage logged(kBlueScene);
    logged.scene().setShowStatistics(true);
    for (int frame = 1; frame <= 4; ++frame)
        logged.at(frame * 0.25);
    EXPECT_TRUE(log.contains(":-) fps = 1 (4) #t=")) << log.text();
}

} // namespace
