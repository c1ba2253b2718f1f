// When a Script hears of the end of the events that reached it: eventsProcessed, in frames and on input.

#include "tests/player/script/Fixture.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

/// A Script that takes a fraction, from the TimeSensor or from another Script, and in eventsProcessed prints
/// it and sends a square's place for it: x from -100 to 100 over a cycle, at the height `y`.
/// A relay passes the fraction on as well.
std::string follower(const char* name, int y, bool relay = false)
{
    return UT_format(
        R"(DEF %s Script { eventIn SFFloat fraction  eventOut SFVec2f place %s field SFFloat got -1
            url "javascript: function fraction(f) { got = f; }
                function eventsProcessed(t) {
                    print('%s ' + got + ' at ' + t); place = new SFVec2f(200 * got - 100, %d); %s }" })",
        name, relay ? "eventOut SFFloat relayed" : "", name, y, relay ? "relayed = got;" : "");
}

TEST(EventsProcessed, FollowsTheEventsOfItsFrameWhereverTheirSenderIsAndMovesItsShapeInThatFrame)
{
    const TempDir folder;
    const std::string configuration =
        folder.write("mpeg4.cfg", "trace.off=*\ninfo.off=*\nwarning.on=javascript\n");
    // CHAINED comes first and hears only from RELAY, which like LATE comes after the sensor, and EARLY
    // before.
    const auto square = [](const char* name, const char* color) {
        return UT_format("DEF %s Transform2D { children %s }", name,
                         filledShape(color, "Rectangle { size 20 20 }").c_str());
    };
    const std::string scene = folder.write(
        "order.wrl", "BIFSConfig { pixelMetric TRUE  hasSize TRUE  pixelWidth 320  pixelHeight 240 }\n"
                     "Group { children [\n"
                         + follower("CHAINED", 0) + follower("EARLY", 50) + " DEF T TimeSensor { loop TRUE }"
                         + follower("RELAY", -100, true) + follower("LATE", -50) + square("A", "1 0 0")
                         + square("B", "0 0 1") + square("C", "0 1 0") + R"(] }
        ROUTE T.fraction_changed TO EARLY.fraction  ROUTE T.fraction_changed TO RELAY.fraction
        ROUTE T.fraction_changed TO LATE.fraction  ROUTE RELAY.relayed TO CHAINED.fraction
        ROUTE EARLY.place TO A.translation  ROUTE LATE.place TO B.translation
        ROUTE CHAINED.place TO C.translation)");
    const std::string frames = folder.path("frames");
    const CommandResult result =
        runCommand("MPEG4_CONFIG=" + configuration + " exec " + buildPath("bin/lumisto-play")
                   + " --headless --step 0.25 --until 0.75 --frames " + frames + " " + scene + " 2>&1");
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    // In the order of the scene, and a Script that hears from another one's eventsProcessed after it.
    const double times[] = {0, 0.25, 0.5};
    std::vector<std::string> expected;
    for (const double time : times) {
        for (const char* name : {"EARLY", "RELAY", "LATE", "CHAINED"})
            expected.push_back(UT_format("%s %g at %g", name, time, time));
    }
    // lumisto-play shows what the Scripts print as they print it.
    std::string printed;
    for (const std::string& line : expected)
        printed += line + "\n";
    EXPECT_EQ(result.output, printed);

    const std::vector<Picture> pictures = splitPictures(readFile(frames), 320, 240);
    ASSERT_EQ(pictures.size(), std::size(times));
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(times[i]);
        keepPicture(UT_format("events-processed-%zu", i), pictures[i]);
        const int x = 160 + static_cast<int>(200 * times[i] - 100);
        const struct {
            int y;
            uint32_t color;
        } squares[] = {{120 - 50, 0xFF0000}, {120 + 50, 0x0000FF}, {120, 0x00FF00}};
        for (const auto& [y, color] : squares) {
            EXPECT_EQ(pictures[i].at(x - 9, y), color) << std::hex << color;
            EXPECT_EQ(pictures[i].at(x + 9, y), color) << std::hex << color;
            // Where the square was a frame earlier, 50 to the left.
            EXPECT_NE(pictures[i].at(x - 41, y), color) << std::hex << color;
        }
    }
}

TEST(EventsProcessed, TakesOneTurnInACascadeAmongScriptsThatFeedEachOther)
{
    // Q hears of the sensor and tells P, which comes first, through a route or by setting P's field itself;
    // P answers through a route. Each takes its turn in the frame, and Q hears P's answer in the next one.
    for (const char* forth : {"ROUTE Q.out TO P.fed", ""}) {
        SCOPED_TRACE(*forth ? "by a route" : "by a field of the node");
        Stage stage(UT_format(R"(
            DEF P Script { eventIn SFInt32 fed  eventOut SFInt32 out  field SFInt32 heard 0
                url "javascript: function fed(v) { heard = v; }
                    function eventsProcessed() { out = heard + 1; print('P ' + out); }" }
            DEF T TimeSensor { loop TRUE }
            DEF Q Script { eventIn SFFloat tick  eventIn SFInt32 fed  eventOut SFInt32 out  field SFInt32 heard 0
                field SFNode p USE P
                url "javascript: function fed(v) { heard = v; }
                    function eventsProcessed() { out = heard + 1; %s print('Q ' + out); }" }
            ROUTE T.fraction_changed TO Q.tick  ROUTE P.out TO Q.fed  %s)",
                              *forth ? "" : "p.fed = out;", forth));
        const LogCapture log;
        stage.next();
        stage.next();
        EXPECT_THAT(printedLines(log.text()), ElementsAre("Q 3", "P 4", "Q 5", "P 6"));
    }
}

TEST(EventsProcessed, FollowsEachInputEvent)
{
    // R hears what S says in its eventsProcessed; S says what it has heard of the sensor.
    Stage stage(R"(Group { children [ DEF TS TouchSensor {} Shape { geometry Rectangle { size 200 200 } } ] }
        DEF S Script { eventIn SFBool active  field SFString heard ""  eventOut SFString said
            url "javascript: function active(v, t) { heard += ' ' + v + '@' + t; }
                function eventsProcessed(t) { said = heard + ' /' + t; }" }
        DEF R Script { eventIn SFString got  eventOut SFString log
            url "javascript: function got(v) { log += '[' + v + ']'; }" }
        ROUTE TS.isActive TO S.active  ROUTE S.said TO R.got)");
    stage.at(1);
    // Both in the frame at 1, and the release in the cascade of its own that ends the press.
    stage.mouse(AV_Event::Type::kPress, Stage::kWidth / 2, Stage::kHeight / 2);
    EXPECT_EQ(stage.field<SG_SFString>("R.log").getValue(), "[ true@1 /1]");
    stage.mouse(AV_Event::Type::kRelease, Stage::kWidth / 2, Stage::kHeight / 2);
    EXPECT_EQ(stage.field<SG_SFString>("R.log").getValue(), "[ true@1 /1][ true@1 false@1 /1]");
    stage.at(2);
    EXPECT_EQ(stage.field<SG_SFString>("R.log").getValue(), "[ true@1 /1][ true@1 false@1 /1]");
}

} // namespace
