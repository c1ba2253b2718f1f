// What the pointing sensors report while they hold the pointer, and where a dragged object goes.

#include "tests/player/presenter/Frames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Type = AV_Event::Type;

struct Point {
    double x = 0;
    double y = 0;
};

RE_Point centreOf(const RE_Rectangle& ink)
{
    return {(ink.left() + ink.right() + 1) / 2, (ink.top() + ink.bottom() + 1) / 2};
}

/// A Transform2D's fields, and where it puts its points, worked out on their own.
struct Placement {
    Point translation;
    double angle = 0;
    Point scale{1, 1};

    [[nodiscard]] std::string fields() const
    {
        return UT_format("translation %g %g rotationAngle %g scale %g %g", translation.x, translation.y,
                         angle, scale.x, scale.y);
    }

    /// The frame pixel of a local point, rounded as the pointer is.
    [[nodiscard]] RE_Point toFrame(Point local) const
    {
        const double x = local.x * scale.x;
        const double y = local.y * scale.y;
        const double sceneX = translation.x + x * std::cos(angle) - y * std::sin(angle);
        const double sceneY = translation.y + x * std::sin(angle) + y * std::cos(angle);
        return {static_cast<int>(std::lround(Stage::kWidth / 2.0 + sceneX)),
                static_cast<int>(std::lround(Stage::kHeight / 2.0 - sceneY))};
    }

    [[nodiscard]] Point toLocal(RE_Point pixel) const
    {
        const double x = pixel.x - Stage::kWidth / 2.0 - translation.x;
        const double y = Stage::kHeight / 2.0 - pixel.y - translation.y;
        return {(x * std::cos(angle) + y * std::sin(angle)) / scale.x,
                (y * std::cos(angle) - x * std::sin(angle)) / scale.y};
    }
};

/// A frame is drawn after each event, as a host does: a route carries one event of each moment.
void drag(Stage& stage, RE_Point from, RE_Point to, int steps)
{
    stage.mouse(Type::kPress, from.x, from.y);
    for (int step = 1; step <= steps; ++step) {
        stage.next();
        stage.mouse(Type::kDrag, from.x + (to.x - from.x) * step / steps,
                    from.y + (to.y - from.y) * step / steps);
    }
    stage.next();
}

// Before, a drag that left the shape at once reported the frame's coordinates, one that went there in small
// steps the sensor's own: the answer depended on the way.
TEST(Drag, ReportsTheSensorsOwnCoordinatesWhicheverWayThePointerCame)
{
    const Placement placements[] = {
        {.translation = {70, -70}},
        {.translation = {-50, 70}},
        {.translation = {-50, -70}, .angle = 0.9, .scale = {2, 1.5}},
    };
    for (const Placement& placement : placements) {
        for (const int steps : {1, 40}) {
            Stage stage("Transform2D { " + placement.fields()
                        + " children [ DEF T TouchSensor { } DEF P PlaneSensor2D { autoOffset FALSE "
                          "minPosition 1 1 maxPosition -1 -1 } DEF D "
                          "DiscSensor { } "
                        + filledShape("1 0 0", "Rectangle { size 10 10 }") + "] }");
            stage.at(1);
            const RE_Point from = placement.toFrame({1, 1});
            const RE_Point to = placement.toFrame({20, -10});
            drag(stage, from, to, steps);
            const Point start = placement.toLocal(from);
            const Point end = placement.toLocal(to);
            const std::string where = placement.fields() + UT_format(", %d steps", steps);

            const auto& track = stage.field<SG_SFVec2f>("P.trackPoint_changed").getValue();
            EXPECT_NEAR(track[0], end.x, 1e-3) << where;
            EXPECT_NEAR(track[1], end.y, 1e-3) << where;
            const auto& moved = stage.field<SG_SFVec2f>("P.translation_changed").getValue();
            EXPECT_NEAR(moved[0], end.x - start.x, 1e-3) << where;
            EXPECT_NEAR(moved[1], end.y - start.y, 1e-3) << where;
            const auto& hit = stage.field<SG_SFVec3f>("T.hitPoint_changed").getValue();
            EXPECT_NEAR(hit[0], end.x, 1e-3) << where;
            EXPECT_NEAR(hit[1], end.y, 1e-3) << where;
            const double turn = std::atan2(end.y, end.x) - std::atan2(start.y, start.x);
            EXPECT_NEAR(stage.field<SG_SFFloat>("D.rotation_changed").getValue(), turn, 1e-4) << where;
            EXPECT_FALSE(stage.field<SG_SFBool>("T.isOver").getValue()) << where;

            stage.mouse(Type::kRelease, to.x, to.y);
            EXPECT_EQ(stage.field<SG_SFTime>("T.touchTime").getValue(), 0)
                << "released off the shape; " << where;
        }
    }
}

// Before, the translation was the way in frame pixels: under a scale the object went twice as far as the
// pointer, under a rotation the wrong way, and with the unit of half the frame too far upwards.
TEST(Drag, MovesTheDraggedObjectWithThePointer)
{
    const struct {
        const char* name;
        std::string outside; ///< Holds the sensor and the object; %s is where they go.
        bool pixelMetric;
        const char* size;
        RE_Point way;
        double unitsPerPixel; ///< At most, in the sensor's coordinates.
    } cases[] = {
        {"plain", "Group { children [ %s ] }", true, "40 40", {90, 60}, 1},
        {"moved", "Transform2D { translation 70 -70 children [ %s ] }", true, "40 40", {-100, -60}, 1},
        {"scaled", "Transform2D { scale 2 2 children [ %s ] }", true, "20 20", {70, -50}, 0.5},
        {"turned and squeezed",
         "Transform2D { translation -40 30 rotationAngle 1.2 scale 1.5 0.75 children [ %s ] }",
         true,
         "30 30",
         {80, 45},
         1 / 0.75},
        {"in units of half the frame", "Group { children [ %s ] }", false, "0.25 0.25", {40, 60}, 1 / 160.0},
        {"in a layer away from the centre",
         "Transform2D { translation 60 20 children Layer2D { size 200 160 children [ %s ] } }",
         true,
         "40 40",
         {-50, 40},
         1},
    };
    for (const auto& [name, outside, pixelMetric, size, way, unitsPerPixel] : cases) {
        const std::string inside =
            "DEF P PlaneSensor2D { minPosition 1 1 maxPosition -1 -1 } DEF M Transform2D { "
            "children "
            + filledShape("1 0 0", UT_format("Rectangle { size %s }", size)) + "}";
        Stage stage(UT_format(outside.c_str(), inside.c_str())
                        + " ROUTE P.translation_changed TO M.translation",
                    pixelMetric);
        const RE_Point before = centreOf(inkOf(stage.picture()));
        // Straight to the end, which lies outside the shape where it was, then back a pixel.
        drag(stage, before, {before.x + way.x, before.y + way.y}, 1);
        stage.mouse(Type::kDrag, before.x + way.x - 1, before.y + way.y);
        stage.next();
        // Pressed on the object's centre, which stood at the sensor's origin: the track is the translation.
        const auto& track = stage.field<SG_SFVec2f>("P.trackPoint_changed").getValue();
        const auto& moved = stage.field<SG_SFVec2f>("P.translation_changed").getValue();
        EXPECT_NEAR(track[0], moved[0], 1.5 * unitsPerPixel) << name;
        EXPECT_NEAR(track[1], moved[1], 1.5 * unitsPerPixel) << name;
        stage.mouse(Type::kRelease, before.x + way.x - 1, before.y + way.y);
        const Picture picture = stage.next();
        keepPicture(std::string("drag ") + name, picture);
        const RE_Point after = centreOf(inkOf(picture));
        EXPECT_NEAR(after.x - before.x, way.x - 1, 1) << name;
        EXPECT_NEAR(after.y - before.y, way.y, 1) << name;

        // The next drag goes on from there.
        drag(stage, after, {after.x - way.x, after.y - way.y}, 3);
        const Picture backPicture = stage.next();
        keepPicture(std::string("back ") + name, backPicture);
        const RE_Point back = centreOf(inkOf(backPicture));
        EXPECT_NEAR(back.x - before.x, -1, 1) << name;
        EXPECT_NEAR(back.y - before.y, 0, 1) << name;
    }

    // A sensor may move its own group, whose move changes no way that is measured in it.
    Stage stage("DEF G Transform2D { children [ DEF P PlaneSensor2D { minPosition 1 1 maxPosition -1 -1 } "
                + filledShape("1 0 0", "Rectangle { size 40 40 }")
                + "] } ROUTE P.translation_changed TO G.translation");
    drag(stage, {160, 120}, {250, 60}, 9);
    const RE_Point end = centreOf(inkOf(stage.picture()));
    EXPECT_NEAR(end.x, 250, 1);
    EXPECT_NEAR(end.y, 60, 1);
}

// Before, the first move after a release still went to the group that had held the pointer, which was
// touched although the release was elsewhere, and the group under the pointer heard of it a move later.
TEST(Drag, TheMoveAfterAReleaseGoesToWhatIsUnderThePointer)
{
    Stage stage("Transform2D { translation -80 0 children [ DEF L TouchSensor { } "
                + filledShape("1 0 0", "Rectangle { size 60 60 }")
                + "] } Transform2D { translation 80 0 children [ DEF R TouchSensor { } "
                + filledShape("0 1 0", "Rectangle { size 60 60 }") + "] }");
    stage.at(1);
    drag(stage, {80, 120}, {240, 120}, 16);
    EXPECT_FALSE(stage.field<SG_SFBool>("L.isOver").getValue());
    EXPECT_FALSE(stage.field<SG_SFBool>("R.isOver").getValue()) << "not while the other holds the pointer";

    stage.mouse(Type::kRelease, 240, 120);
    EXPECT_EQ(stage.field<SG_SFTime>("L.touchTime").getValue(), 0);
    EXPECT_TRUE(stage.field<SG_SFBool>("R.isOver").getValue());
    stage.mouse(Type::kMove, 250, 110);
    const auto& hit = stage.field<SG_SFVec3f>("R.hitPoint_changed").getValue();
    EXPECT_EQ(hit[0], 10);
    EXPECT_EQ(hit[1], 10);
    EXPECT_TRUE(stage.display.showsHand);

    stage.mouse(Type::kPress, 250, 110);
    stage.mouse(Type::kRelease, 250, 110);
    EXPECT_GT(stage.scene().getTime(), 1);
    EXPECT_EQ(stage.field<SG_SFTime>("R.touchTime").getValue(), stage.scene().getTime());
}

} // namespace
