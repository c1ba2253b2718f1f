// How a TimeSensor begins, cycles and ends, as an author sees it: through what it moves and what a Script
// that hears it prints.

#include "tests/player/presenter/Frames.h"
#include "tests/support/Environment.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

/// A square of 20 units that a TimeSensor T moves from x = -100 at fraction 0 to x = 100 at fraction 1, and
/// more nodes and routes beside them.
std::string movedSquare(const std::string& timerFields, const std::string& more = "")
{
    return "Group { children [ DEF T TimeSensor { " + timerFields
           + " } DEF P PositionInterpolator2D { key [ 0 1 ] keyValue [ -100 0, 100 0 ] }"
             " DEF M Transform2D { children "
           + filledShape("1 0 0", "Rectangle { size 20 20 }") + "} " + more
           + "] } ROUTE T.fraction_changed TO P.set_fraction ROUTE P.value_changed TO M.translation";
}

/// The fraction that the drawn square stands for.
double fractionShown(const Picture& picture)
{
    const RE_Rectangle square = inkOf(picture);
    const double centre = (square.left() + square.right() + 1) / 2.0 - Stage::kWidth / 2.0;
    return (centre + 100) / 200;
}

/// A Script that prints what T sends it, one line a value.
std::string printer()
{
    return R"(DEF S Script { eventIn SFTime cycle  eventIn SFFloat fraction  eventIn SFBool active
        url "javascript: function cycle(v) { print('cycleTime ' + v); }
            function fraction(v) { print('fraction ' + Math.round(v * 1000) / 1000); }
            function active(v) { print('isActive ' + v); }" }
        ROUTE T.cycleTime TO S.cycle  ROUTE T.fraction_changed TO S.fraction  ROUTE T.isActive TO S.active)";
}

TEST(TimeSensorEnd, WhatItMovesStopsWhereItWasWhenTheSensorStopped)
{
    const struct {
        const char* fields;
        double disabledAt; ///< 0 for never
        double fraction;
    } cases[] = {
        {"startTime 0.5 stopTime 1.25 loop TRUE", 0, 0.75},
        {"startTime 0.5 stopTime 1.3 loop TRUE", 0, 0.8}, // between two frames
        {"startTime 0.5 loop TRUE", 1, 0.5},
        {"startTime 0.5 stopTime 1.2", 0, 0.7},
        {"startTime 0.5 stopTime 2.5 loop TRUE", 0, 1}, // at the end of a cycle
        {"startTime 0.5", 0, 1},
        {"startTime 0.5 stopTime 1.75", 0, 1}, // after the end of its only cycle
    };
    for (const auto& [fields, disabledAt, fraction] : cases) {
        Stage stage(movedSquare(fields));
        for (double time = 0.25; time <= 3; time += 0.25) {
            if (time == disabledAt)
                stage.field<SG_SFBool>("T.enabled").setValue(false);
            stage.at(time);
        }
        EXPECT_FALSE(stage.field<SG_SFBool>("T.isActive").getValue()) << fields;
        EXPECT_FLOAT_EQ(stage.field<SG_SFFloat>("T.fraction_changed").getValue(), fraction) << fields;
        EXPECT_NEAR(fractionShown(stage.picture()), fraction, 0.003) << fields;
    }
}

TEST(TimeSensorEnd, AnnouncesEachCycleWithItsStartAndNothingAtTheEnd)
{
    const LogCapture log;
    Stage stage(movedSquare("startTime 0.5 stopTime 3.55 loop TRUE", printer()));
    for (int frame = 1; frame <= 13; ++frame)
        stage.at(frame * 0.3);
    EXPECT_THAT(printedLines(log.text()),
                ElementsAre("cycleTime 0.5", "fraction 0.1", "isActive true", "fraction 0.4", "fraction 0.7",
                            "cycleTime 1.5", "fraction 1", // a frame at the end of a cycle
                            "fraction 0.3", "fraction 0.6", "fraction 0.9", "cycleTime 2.5", "fraction 0.2",
                            "fraction 0.5", "fraction 0.8", "cycleTime 3.5", "fraction 0.05",
                            "isActive false"));
}

TEST(TimeSensorEnd, AnnouncesTheCycleUnderWayWhenItStartsLate)
{
    const LogCapture log;
    Stage stage(movedSquare("startTime 0.5 cycleInterval 2 loop TRUE enabled FALSE", printer()));
    stage.at(5);
    stage.field<SG_SFBool>("T.enabled").setValue(true);
    stage.at(5.25);
    stage.field<SG_SFBool>("T.enabled").setValue(false);
    stage.at(5.5);
    EXPECT_THAT(printedLines(log.text()), ElementsAre("cycleTime 4.5", "fraction 0.375", "isActive true",
                                                      "fraction 0.5", "isActive false"));
}

TEST(TimeSensorEnd, TakesARoutedEnabledInTheFrameThatBringsIt)
{
    // D comes after T, and so its events reach T in a frame after T's own tick.
    const std::string switcher = R"( DEF D TimeSensor { startTime 0.35 loop TRUE }
        DEF OFF Script { eventIn SFTime at  eventOut SFBool on  url "javascript: function at(v) { on = v < 0.4; }" }
        ROUTE D.time TO OFF.at)";
    const struct {
        const char* fields;
        const char* route;
        std::vector<std::string> printed;
    } cases[] = {
        {"loop TRUE",
         "ROUTE OFF.on TO T.enabled",
         {"cycleTime 0", "fraction 0", "isActive true", "fraction 0.1", "fraction 0.2", "fraction 0.3",
          "fraction 0.4", "isActive false"}},
        {"loop TRUE enabled FALSE",
         "ROUTE D.isActive TO T.enabled",
         {"cycleTime 0", "fraction 0.4", "isActive true", "fraction 0.5", "fraction 0.6"}},
    };
    for (const auto& [fields, route, printed] : cases) {
        const LogCapture log;
        Stage stage(movedSquare(fields, printer() + switcher + " " + route));
        for (int frame = 1; frame <= 6; ++frame)
            stage.at(frame * 0.1);
        EXPECT_EQ(printedLines(log.text()), printed) << route;
        EXPECT_NEAR(fractionShown(stage.picture()), printed.size() > 6 ? 0.4 : 0.6, 0.003) << route;
    }
}

TEST(TimeSensorEnd, KeepsItsCycleIntervalWhenANewOneIsNotAboveZero)
{
    const LogCapture log;
    Stage stage(movedSquare("cycleInterval 0 loop TRUE"));
    EXPECT_TRUE(log.contains("T: a cycleInterval of 0 is not above 0, so 1 stays"));
    stage.at(0.25);
    EXPECT_FLOAT_EQ(stage.field<SG_SFFloat>("T.fraction_changed").getValue(), 0.25f);
    stage.field<SG_SFTime>("T.cycleInterval").setValue(-2); // ignored while it runs, and when it starts again
    stage.field<SG_SFBool>("T.loop").setValue(false);
    stage.at(1.5);
    stage.field<SG_SFTime>("T.startTime").setValue(2);
    stage.at(2.5);
    EXPECT_FLOAT_EQ(stage.field<SG_SFFloat>("T.fraction_changed").getValue(), 0.5f);
    EXPECT_NEAR(fractionShown(stage.picture()), 0.5, 0.003);
    EXPECT_TRUE(log.contains("T: a cycleInterval of -2 is not above 0, so 1 stays"));
    EXPECT_FALSE(log.contains("NaN"));
}

} // namespace
