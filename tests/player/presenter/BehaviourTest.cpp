// Scenes that move and react: sensors, interpolators, Conditional, layers and Inline.

#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

#include <numbers>

namespace {

using testing::ElementsAre;
using Type = AV_Event::Type;

constexpr uint32_t kRed = 0xFF0000;
const std::string kSquare = filledShape("1 0 0", "Rectangle { size 20 20 }");

/// With a frame after each event, since a route passes one value a frame.
void drag(Stage& stage, RE_Point from, RE_Point to)
{
    for (const Type type : {Type::kMove, Type::kPress, Type::kDrag, Type::kRelease}) {
        const RE_Point at = type == Type::kMove || type == Type::kPress ? from : to;
        stage.mouse(type, at.x, at.y);
        stage.next();
    }
}

TEST(Behaviour, ATimeSensorMovesAShapeAndLeavesNoTrail)
{
    Stage stage("Group { children [ DEF M Transform2D { children " + kSquare + R"(}
        DEF T TimeSensor { cycleInterval 2 }
        DEF P PositionInterpolator2D { key [ 0 1 ] keyValue [ -100 0, 100 0 ] } ] }
        ROUTE T.fraction_changed TO P.set_fraction  ROUTE P.value_changed TO M.translation)");
    for (const auto& [time, column] : {std::pair{0.5, 110}, {1.5, 210}, {2.5, 260}, {3.0, 260}}) {
        const Picture picture = stage.at(time);
        EXPECT_EQ(picture.crop(column - 10, 110, 20, 20).count(kRed), 400u) << time;
        EXPECT_EQ(maxDifference(picture, stage.redraw()), 0) << time;
    }
}

TEST(Behaviour, AButtonInALayerCanDeleteItself)
{
    Stage stage(R"(Group { children [ Transform2D { translation 100 0 children Layer2D { size 80 60
        background Background2D { backColor 0 0 1 }
        children DEF G Group { children [ DEF S TouchSensor { } )"
                + kSquare + R"(
          DEF C Conditional { buffer "Update { action \"DELETE\" what \"NODE\" ID \"G\" }" } ] } } } ] }
        ROUTE S.isActive TO C.activate)");
    EXPECT_EQ(stage.picture().crop(220, 90, 80, 60).count(0), 0u);
    EXPECT_EQ(stage.picture().crop(0, 0, 219, 240).count(0), 219u * 240);
    drag(stage, {60, 120}, {60, 120});
    EXPECT_EQ(stage.picture().at(260, 120), kRed);
    drag(stage, {260, 120}, {260, 120});
    EXPECT_EQ(stage.picture().at(260, 120), 0x0000FFu);
}

TEST(Behaviour, DragsAddUpAndPassThroughAValuator)
{
    Stage stage("Group { children [ " + filledShape("1 0 0", "Rectangle { size 200 200 }") + R"(
        DEF S PlaneSensor2D { minPosition -500 -500 maxPosition 500 500 }
        DEF D DiscSensor { }  DEF V Valuator { factor1 2 } ] }
        ROUTE S.translation_changed TO V.inSFVec2f)");
    drag(stage, {170, 120}, {200, 120});
    drag(stage, {170, 120}, {190, 120});
    EXPECT_THAT(stage.field<SG_SFVec2f>("S.offset").getValue(), ElementsAre(50, 0));
    EXPECT_EQ(stage.field<SG_SFString>("V.outSFString").getValue(), "100.00000000 0");
    drag(stage, {200, 120}, {160, 80});
    EXPECT_NEAR(stage.field<SG_SFFloat>("D.offset").getValue(), std::numbers::pi / 2, 1e-6);
}

TEST(Behaviour, AnchorAndWorldInfoCallTheHost)
{
    Stage stage(R"(Group { children [ WorldInfo { title "T" info [ "a" "b" ] }
        Anchor { url "next.mp4" parameter "target=top" children )"
                + kSquare + "} ] }");
    drag(stage, {160, 120}, {160, 120});
    EXPECT_THAT(stage.shell.calls,
                ElementsAre("title T", "description a", "description b", "open next.mp4 [top]"));
}

TEST(Behaviour, AnInlineSkipsAMissingFileAndDoesNotNestInItself)
{
    const LogCapture log;
    Stage stage("Group { children [ Transform2D { translation 50 0 children "
                R"(Inline { url [ "missing.mp4" "scene.wrl" ] } } )"
                + kSquare + "] }");
    ASSERT_TRUE(stage.runUntil([&] { return log.contains("open failed for url scene.wrl"); }));
    EXPECT_EQ(log.count("open failed for url missing.mp4"), 2u);
    EXPECT_EQ(stage.next().at(210, 120), kRed);
    EXPECT_EQ(stage.picture().at(260, 120), 0u);
}

} // namespace
