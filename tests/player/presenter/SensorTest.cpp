// What sensors, interpolators and the Valuator send, and in which order.

#include "tests/player/presenter/Frames.h"
#include "tests/support/Environment.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using testing::ElementsAre;
using Type = AV_Event::Type;

// Gives a value as the tests spell it. The type is checked before each cast, and types without a
// case become dots, so that at least their event is seen.
std::string describe(const SG_Field& field)
{
    switch (field.getType()) {
    case SG_Type::kSFBool: return static_cast<const SG_SFBool&>(field).getValue() ? "TRUE" : "FALSE";
    case SG_Type::kSFFloat: return UT_format("%.4g", static_cast<const SG_SFFloat&>(field).getValue());
    case SG_Type::kSFTime: return UT_format("%g", static_cast<const SG_SFTime&>(field).getValue());
    case SG_Type::kSFVec2f: {
        const auto& [x, y] = static_cast<const SG_SFVec2f&>(field).getValue();
        return UT_format("%g %g", x, y);
    }
    case SG_Type::kSFVec3f: {
        const auto& [x, y, z] = static_cast<const SG_SFVec3f&>(field).getValue();
        return UT_format("%g %g %g", x, y, z);
    }
    default: return "...";
    }
}

/// Notes what a node sends from the named fields.
class Outputs final : public SG_Observer {
public:
    // The names must be fields of the node. Outputs has to be declared after the Stage whose node
    // it observes, so that it goes first.
    Outputs(SG_Node& node, std::initializer_list<const char*> fields)
    {
        for (const char* name : fields)
            node.getFieldByName(name)->addObserver(*this);
    }

    void update(SG_Field* field) override
    {
        // The value is read at the moment it is sent, and repeats are kept. The text thus shows
        // the order of the events as well as how often they came.
        m_text += (m_text.empty() ? "" : ", ") + field->getName() + " " + describe(*field);
    }

    std::string take() { return std::exchange(m_text, {}); }

private:
    std::string m_text;
};

struct PointerStep {
    Type type;
    int x; ///< From the centre, upwards.
    int y;
    const char* sent;
};

void expectSteps(Stage& stage, Outputs& outputs, std::initializer_list<PointerStep> steps)
{
    for (const auto& [type, x, y, sent] : steps) {
        // Pixels count downwards, so y is subtracted. On a pad that is not transformed, the hit
        // point sent is then the same x and y as in the step.
        stage.mouse(type, Stage::kWidth / 2 + x, Stage::kHeight / 2 - y);
        EXPECT_EQ(outputs.take(), sent) << "event " << static_cast<int>(type) << " at " << x << ", " << y;
    }
}

/// A sensor named S on a square of 200 units in the middle of the frame.
std::string onPad(const std::string& sensor)
{
    return "Group { children [ DEF S " + sensor + filledShape("1 0 0", "Rectangle { size 200 200 }") + "] }";
}

TEST(TouchSensor, TellsAClickFromAPressThatEndsElsewhere)
{
    Stage stage(onPad("TouchSensor { }"));
    stage.at(2);
    Outputs outputs(stage.node("S"), {"isOver", "isActive", "touchTime", "hitPoint_changed"});
    // A step that crosses the edge can send two hit points, one with the enter or leave and one
    // with the move or drag itself. touchTime is sent only if the release is over the shape, and
    // it comes before isActive FALSE; the release at 150 is outside the pad and sends none.
    expectSteps(stage, outputs,
                {{Type::kMove, 150, 0, ""},
                 {Type::kPress, 5, 7, "isOver TRUE, hitPoint_changed 5 7 0, isActive TRUE"},
                 {Type::kDrag, 150, 0, "isOver FALSE, hitPoint_changed 150 0 0, hitPoint_changed 150 0 0"},
                 {Type::kRelease, 150, 0, "isActive FALSE"},
                 {Type::kMove, 150, 0, ""},
                 {Type::kPress, 0, 0, "isOver TRUE, hitPoint_changed 0 0 0, isActive TRUE"},
                 {Type::kRelease, 0, 0, "touchTime 2, isActive FALSE"}});

    stage.field<SG_SFBool>("S.enabled").setValue(false);
    expectSteps(stage, outputs, {{Type::kPress, 1, 1, ""}, {Type::kRelease, 1, 1, ""}});
    stage.field<SG_SFBool>("S.enabled").setValue(true);
    // The pointer has not left the pad, but a sensor that is enabled again reports it as a new
    // entry.
    expectSteps(stage, outputs,
                {{Type::kMove, 2, 2, "isOver TRUE, hitPoint_changed 2 2 0, hitPoint_changed 2 2 0"}});
}

TEST(TouchSensor, IsNotTouchedWhereALayerCutsItsShapeAway)
{
    // The pad reaches 100 units out, and its layer only 30.
    Stage stage("Layer2D { size 60 60 children [ " + onPad("TouchSensor { }") + "] }");
    keepPicture("layer-pad", stage.picture());
    EXPECT_EQ(stage.picture().at(Stage::kWidth / 2 + 35, Stage::kHeight / 2), 0u);
    EXPECT_EQ(stage.picture().at(Stage::kWidth / 2 + 25, Stage::kHeight / 2), 0xFF0000u);
    // The clip covers 60 pixels from -30 to 29, so the left edge belongs to it and the right one
    // does not.
    EXPECT_FALSE(isSensitiveAt(stage, Stage::kWidth / 2 - 31, Stage::kHeight / 2));
    EXPECT_TRUE(isSensitiveAt(stage, Stage::kWidth / 2 - 30, Stage::kHeight / 2));
    EXPECT_TRUE(isSensitiveAt(stage, Stage::kWidth / 2 + 29, Stage::kHeight / 2));
    EXPECT_FALSE(isSensitiveAt(stage, Stage::kWidth / 2 + 30, Stage::kHeight / 2));

    Outputs outputs(stage.node("S"), {"isOver", "isActive", "hitPoint_changed"});
    expectSteps(stage, outputs,
                {{Type::kMove, 25, 0, "isOver TRUE, hitPoint_changed 25 0 0, hitPoint_changed 25 0 0"},
                 {Type::kMove, 35, 0, "isOver FALSE"},
                 {Type::kPress, 35, 0, ""},
                 {Type::kRelease, 35, 0, ""},
                 // A press inside holds the pointer wherever it is dragged, as without a layer.
                 {Type::kPress, 5, 7, "isOver TRUE, hitPoint_changed 5 7 0, isActive TRUE"},
                 {Type::kDrag, 10, 0, "hitPoint_changed 10 0 0"},
                 {Type::kDrag, 50, 0, "isOver FALSE, hitPoint_changed 50 0 0, hitPoint_changed 50 0 0"},
                 {Type::kRelease, 50, 0, "isActive FALSE"}});
}

TEST(TouchSensor, HitsInTheCoordinatesOfAMirroredLayerAndOnlyInsideATurnedOne)
{
    Stage mirrored("Transform2D { scale -1 1 children Layer2D { size 80 40 children [ "
                   + onPad("TouchSensor { }") + "] } }");
    Outputs outputs(mirrored.node("S"), {"isOver", "hitPoint_changed"});
    // The mirror turns 25 on the screen into -25 for the sensor. The layer is 80 wide and ends at
    // 40, although the pad goes on to 100.
    expectSteps(mirrored, outputs,
                {{Type::kMove, 25, 10, "isOver TRUE, hitPoint_changed -25 10 0, hitPoint_changed -25 10 0"},
                 {Type::kMove, 45, 0, "isOver FALSE"}});

    // A quarter turn less a little: 40 pixels high and 80 wide becomes nearly 80 high and 40 wide.
    Stage turned("Transform2D { rotationAngle 1.5 children Layer2D { size 80 40 children [ "
                 + onPad("TouchSensor { }") + "] } }");
    // Turned back by 1.5, the point 35 above the centre lies at about (35, 2), within the 40 by 20
    // of the layer's half size. The one 30 to the right lies at about (2, -30) and is outside, and
    // the one 15 to the right is inside again.
    EXPECT_TRUE(isSensitiveAt(turned, Stage::kWidth / 2, Stage::kHeight / 2 - 35));
    EXPECT_FALSE(isSensitiveAt(turned, Stage::kWidth / 2 + 30, Stage::kHeight / 2));
    EXPECT_TRUE(isSensitiveAt(turned, Stage::kWidth / 2 + 15, Stage::kHeight / 2));
}

TEST(PlaneSensor2D, KeepsEachAxisWithinItsLimits)
{
    const struct {
        const char* fields;
        bool pixelMetric;
        const char* sent;
    } cases[] = {
        {"", true, "0 0"},
        {"minPosition -10 -10 maxPosition 25 90 offset 1 2", true, "25 32"},
        // A minimum above the maximum frees that axis alone.
        {"minPosition 1 0 maxPosition 0 0", true, "40 0"},
        {"minPosition 1 -20 maxPosition 0 20", true, "40 20"},
        {"minPosition 0 -1 maxPosition 0.5 -2", true, "0.5 30"},
        // Half the frame's width is a unit along both axes, as the frame is drawn.
        {"minPosition -1 -1 maxPosition 1 1", false, "0.25 0.1875"},
    };
    // The drag is 40 to the right and 30 up. In the second case the offset makes it 41 and 32, and
    // the maximum cuts the first to 25. Where the minimum is above the maximum, the 40 or the 30
    // passes unchanged. Without pixel metric both are divided by 160, which gives 0.25 and 0.1875.
    for (const auto& [fields, pixelMetric, sent] : cases) {
        Stage stage(onPad(UT_format("PlaneSensor2D { %s }", fields)), pixelMetric);
        Outputs outputs(stage.node("S"), {"translation_changed", "offset"});
        stage.mouse(Type::kPress, 160, 120);
        stage.mouse(Type::kDrag, 200, 90);
        stage.mouse(Type::kRelease, 200, 90);
        // The release stores the last translation as the new offset, so both texts agree.
        EXPECT_EQ(outputs.take(), UT_format("translation_changed %s, offset %s", sent, sent)) << fields;
    }
}

TEST(DiscSensor, TurnsEitherWayAboutTheOrigin)
{
    Stage stage(onPad("DiscSensor { offset 1 autoOffset FALSE minAngle -2 maxAngle 3 }"));
    Outputs outputs(stage.node("S"), {"isActive", "rotation_changed", "offset"});
    // The rotation is the angle from the press plus the offset of 1: a quarter turn gives 1.571 +
    // 1, and one the other way -0.5708. Near half a turn it would be 4.12 and is held at 3. The
    // origin has no angle, so a drag there sends 0, and after a press there nothing is sent. No
    // offset appears at the release, as autoOffset is off.
    expectSteps(stage, outputs,
                {{Type::kPress, 50, 0, "isActive TRUE"},
                 {Type::kDrag, 0, 20, "rotation_changed 2.571"},
                 {Type::kDrag, 0, -20, "rotation_changed -0.5708"},
                 {Type::kDrag, -50, 1, "rotation_changed 3"},
                 {Type::kDrag, 0, 0, "rotation_changed 0"},
                 {Type::kRelease, 0, 0, "isActive FALSE"},
                 {Type::kPress, 0, 0, "isActive TRUE"},
                 {Type::kDrag, 9, 9, ""}});
}

TEST(ProximitySensor2D, FollowsThePointerThroughItsBox)
{
    Stage stage(onPad("ProximitySensor2D { center 10 0 size 60 60 }"));
    stage.at(3);
    Outputs outputs(stage.node("S"),
                    {"isActive", "enterTime", "exitTime", "orientation_changed", "position_changed"});
    // The box reaches from -20 to 40 and from -30 to 30, edges included. The position is counted
    // from where the pointer came in: from (40, 0) to (10, 30) it is -30 30. The orientation is
    // the angle between these two points as seen from the centre of the box, here a quarter turn.
    expectSteps(stage, outputs,
                {{Type::kMove, 41, 0, ""},
                 {Type::kMove, 40, 0, "isActive TRUE, enterTime 3"},
                 {Type::kMove, 10, 30, "orientation_changed 1.571, position_changed -30 30"},
                 {Type::kMove, 10, 0, "orientation_changed 0, position_changed -30 0"},
                 {Type::kMove, 10, 31, "isActive FALSE, exitTime 3"},
                 {Type::kMove, 11, 5, "isActive TRUE, enterTime 3"}});

    // Along a radius, rounding can take the cosine past 1.
    for (int step = 2; step <= 6; ++step) {
        // The pointer came in 1 right and 5 above the centre of the box, and these steps go on in
        // the same direction, up to the edge at 30. The angle must stay 0; a cosine above 1 would
        // give NaN, which fails the comparison.
        stage.mouse(Type::kMove, 170 + step, 120 - 5 * step);
        EXPECT_NEAR(stage.field<SG_SFFloat>("S.orientation_changed").getValue(), 0, 1e-6);
    }
}

TEST(Sensors, DoNothingOutsideAGroup)
{
    for (const char* type : {"TouchSensor", "PlaneSensor2D", "DiscSensor", "ProximitySensor2D"}) {
        Stage stage(UT_format("DEF S %s { }", type));
        // The sensor is the root, so there is no group that could hand it events.
        Outputs outputs(stage.node("S"), {"isActive"});
        expectSteps(stage, outputs, {{Type::kMove, 0, 0, ""}, {Type::kPress, 0, 0, ""}});
    }
}

class TimeSensor : public testing::Test {
protected:
    /// It lies in a branch that is not chosen, and runs all the same.
    void start(const std::string& fields)
    {
        m_stage.emplace("Switch { choice DEF T TimeSensor { startTime 1 " + fields + " } }");
        // The outputs observe a node of the stage, so they are made after it and, being the later
        // member, destroyed before it. A test calls start() once, ahead of at().
        m_outputs.emplace(m_stage->node("T"), std::initializer_list<const char*>{"time", "fraction_changed",
                                                                                 "isActive", "cycleTime"});
    }

    std::string at(double time)
    {
        m_stage->at(time);
        return m_outputs->take();
    }

    std::optional<Stage> m_stage;
    std::optional<Outputs> m_outputs;
};

TEST_F(TimeSensor, RunsOneCycleAndStartsAgainWhenAsked)
{
    start("");
    EXPECT_EQ(at(0.9), "");
    EXPECT_EQ(at(1), "time 1, cycleTime 1, fraction_changed 0, isActive TRUE");
    m_stage->field<SG_SFTime>("T.startTime").setValue(2.5); // ignored while it runs
    // The running cycle keeps its interval of 1, so 1.5 still gives a fraction of 0.5 and the
    // cycle ends at 2. The new interval counts from the next start: (3.5 - 3) / 4 = 0.125.
    m_stage->field<SG_SFTime>("T.cycleInterval").setValue(4);
    EXPECT_EQ(at(1.5), "time 1.5, fraction_changed 0.5");
    EXPECT_EQ(at(2), "time 2, fraction_changed 1, isActive FALSE");
    EXPECT_EQ(at(3), "");

    m_stage->field<SG_SFTime>("T.startTime").setValue(3);
    EXPECT_EQ(at(3.5), "time 3.5, cycleTime 3, fraction_changed 0.125, isActive TRUE");
    EXPECT_EQ(at(6), "time 6, fraction_changed 0.75") << "starting takes the interval set meanwhile";
    m_stage->field<SG_SFBool>("T.enabled").setValue(false);
    // Being disabled shows at the next frame, which still sends a last time and fraction, (6.5 -
    // 3) / 4, before isActive FALSE.
    EXPECT_EQ(at(6.5), "time 6.5, fraction_changed 0.875, isActive FALSE");
}

TEST_F(TimeSensor, LoopsUntilItsStopTime)
{
    start("loop TRUE stopTime 3.5");
    at(1.1);
    EXPECT_EQ(at(1.1), "time 1.1, fraction_changed 0.1") << "a stalled clock begins no cycle";
    at(1.75);
    // No frame fell on 2, yet cycleTime gives the moment at which the cycle began and not that of
    // the frame. Exactly on a boundary, as at 3, the new cycle is announced while the fraction is
    // still the 1 of the old one.
    EXPECT_EQ(at(2.25), "time 2.25, cycleTime 2, fraction_changed 0.25");
    EXPECT_EQ(at(3), "time 3, cycleTime 3, fraction_changed 1");
    EXPECT_EQ(at(3.5), "time 3.5, fraction_changed 0.5, isActive FALSE");
    EXPECT_EQ(at(4), "");
}

TEST_F(TimeSensor, SendsNothingOnceARouteHasRemovedIt)
{
    start("");
    // The reference keeps the node, and the fields that are being observed, alive after the root
    // is gone. The time is the first output of the start, so cycleTime, the fraction and isActive
    // must all be held back.
    const SG_NodeRef held(&m_stage->node("T"));
    const FieldWatcher watcher(m_stage->field<SG_SFTime>("T.time"),
                               [&] { m_stage->graph().setRootNode(nullptr); });
    EXPECT_EQ(at(1), "time 1");
}

TEST(Interpolators, FindTheSegmentOfAFraction)
{
    const struct {
        const char* lists;
        float fraction;
        const char* value; ///< Null for no output.
    } cases[] = {
        {"key [ 0 1 ] keyValue [ 10 20 ]", 0.25f, "12.5"},
        {"key [ 0 1 ] keyValue [ 10 20 ]", -2, "10"},
        {"key [ 0 1 ] keyValue [ 10 20 ]", 2, "20"},
        {"key [ 0 0.5 0.5 1 ] keyValue [ 1 2 3 4 ]", 0.5f, "3"},
        {"key 0.5 keyValue 7", 0.9f, "7"},
        {"key [ 0 1 ] keyValue [ 10 20 ]", NAN, nullptr},
        {"key [ 0 1 ] keyValue 10", 0.5f, nullptr},
        {"", 0.5f, nullptr},
    };
    for (const auto& [lists, fraction, value] : cases) {
        Stage stage(UT_format("DEF I ScalarInterpolator { %s }", lists));
        Outputs outputs(stage.node("I"), {"value_changed"});
        const std::string once = value ? UT_format("value_changed %s", value) : "";
        stage.field<SG_SFFloat>("I.set_fraction").setValue(fraction);
        // The first fraction sends the value twice, and the same fraction set again sends it once
        // more. Where no output is expected, both stay empty.
        EXPECT_EQ(outputs.take(), value ? once + ", " + once : "") << lists;
        stage.field<SG_SFFloat>("I.set_fraction").setValue(fraction);
        EXPECT_EQ(outputs.take(), once) << lists;
    }
}

TEST(Interpolators, FollowListsThatGrowAndShrink)
{
    Stage stage(R"(Group { children [ DEF C ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 0 0 1 ] }
        DEF P CoordinateInterpolator2D { } ] })");
    stage.field<SG_SFFloat>("C.set_fraction").setValue(0.5f);
    EXPECT_THAT(stage.field<SG_SFColor>("C.value_changed").getValue(), ElementsAre(0.5f, 0, 0.5f));
    const LogCapture log;
    // One key now faces two colours, which has to be reported when the list changes and not only
    // at the next fraction.
    stage.field<SG_MFFloat>("C.key").removeElement(0);
    EXPECT_TRUE(log.contains("ColorInterpolator: checkConsistency PROBLEM"));

    // More keys than 16 bits count, with one point each.
    std::vector<float> keys;
    std::vector<float> points;
    for (int key = 0; key < 70'000; ++key) {
        keys.push_back(static_cast<float>(key));
        // Point n is (2n, 1), written as two floats, so a result shows which key it comes from:
        // 69000.5 gives 138001.
        points.insert(points.end(), {static_cast<float>(2 * key), 1});
    }
    const auto valueAt = [&](float fraction) {
        stage.field<SG_SFFloat>("P.set_fraction").setValue(fraction);
        const auto value = stage.field<SG_MFVec2f>("P.value_changed").getValues();
        return std::vector(value.begin(), value.end());
    };
    stage.field<SG_MFVec2f>("P.keyValue").setValues(points);
    // There are points but no keys yet, so nothing comes out.
    EXPECT_THAT(valueAt(1), ElementsAre());
    stage.field<SG_MFFloat>("P.key").setValues(keys);
    EXPECT_THAT(valueAt(69'000.5f), ElementsAre(138'001, 1));
    stage.field<SG_MFFloat>("P.key").setValues(std::span(keys).first(4));
    EXPECT_THAT(valueAt(1.5f), ElementsAre(3, 1));

    // Eight floats are four points, for 70000 keys. The fraction 100 lies far beyond the keys that
    // have a point, and value_changed keeps the 3 1 from before.
    stage.field<SG_MFVec2f>("P.keyValue").setValues(std::span(points).first(8));
    stage.field<SG_MFFloat>("P.key").setValues(keys);
    EXPECT_THAT(valueAt(100), ElementsAre(3, 1)) << "there are no values for that key";
}

TEST(Valuator, SpreadsASingleValueOverEveryType)
{
    Stage stage("DEF V Valuator { factor1 3 offset1 1 }");
    const auto text = [&] { return stage.field<SG_SFString>("V.outSFString").getValue(); };
    const auto channels = [&] { return stage.field<SG_SFRotation>("V.outSFRotation").getValue(); };

    Outputs outputs(stage.node("V"), {"outSFVec3f", "outSFVec2f", "outSFTime", "outSFFloat", "outSFBool"});
    stage.field<SG_SFFloat>("V.inSFFloat").setValue(2);
    // The outputs come in the node's own order, not in that of the names above. Only the first
    // channel has a factor and an offset set: 2 * 3 + 1 = 7. The others pass the 2 on.
    EXPECT_EQ(outputs.take(), "outSFBool TRUE, outSFFloat 7, outSFTime 7, outSFVec2f 7 2, outSFVec3f 7 2 2");
    EXPECT_EQ(text(), "7.00000000");

    stage.field<SG_SFVec2f>("V.inSFVec2f").setValue(-1.25f, 2);
    // An input with two numbers leaves the other channels at 0, unlike a single number, which
    // fills all four. The text has as many numbers as the input, and the integer is cut towards
    // zero: -2.75 becomes -2, not -3.
    EXPECT_THAT(channels(), ElementsAre(-2.75f, 2, 0, 0));
    EXPECT_EQ(text(), "-2.75000000 2.00000000");
    EXPECT_EQ(stage.field<SG_SFInt32>("V.outSFInt32").getValue(), -2);

    stage.field<SG_SFString>("V.inSFString").setValue("  12.5px");
    // The number is read past the leading spaces and up to the first letter, and then spread like
    // a float: 12.5 * 3 + 1 = 38.5.
    EXPECT_THAT(channels(), ElementsAre(38.5f, 12.5f, 12.5f, 12.5f));

    stage.field<SG_SFBool>("V.sum").setValue(true);
    stage.field<SG_SFVec3f>("V.inSFVec3f").setValue(1, 2, 3);
    // With sum, each channel carries the total after factors and offsets: (1 * 3 + 1) + 2 + 3 = 9.
    EXPECT_EQ(text(), "9.00000000 9.00000000 9.00000000");

    stage.field<SG_SFRotation>("V.inSFRotation").setValue(-1e30f, 0, 0, 0);
    // A value beyond the range of the integer is held at its limit. All four numbers of the text
    // are the same negative sum, hence four signs.
    EXPECT_EQ(stage.field<SG_SFInt32>("V.outSFInt32").getValue(), INT32_MIN);
    EXPECT_EQ(std::ranges::count(text(), '-'), 4);
}

TEST(Valuator, ConvertsListsAlsoWhenItsOutputLeadsBackIn)
{
    Stage stage("DEF V Valuator { offset2 5 } ROUTE V.outSFBool TO V.inSFBool");
    stage.field<SG_MFFloat>("V.inMFFloat").setValues(std::vector<float>{4, 2, 3});
    // An element of a list fills only the first channel, so the second is 0 + 5 for each of them.
    // The TRUE that the route feeds back in the middle of the conversion must not disturb the rest
    // of the list.
    EXPECT_THAT(stage.field<SG_MFVec2f>("V.outMFVec2f").getValues(), ElementsAre(4, 5, 2, 5, 3, 5));
    EXPECT_THAT(stage.field<SG_MFInt32>("V.outMFInt32").getValues(), ElementsAre(4, 2, 3));
    EXPECT_EQ(*stage.field<SG_MFString>("V.outMFString").getString(2), "3.00000000");

    stage.field<SG_MFInt32>("V.inMFInt32").setValues(std::vector<int32_t>());
    // An empty list empties the lists that are sent, but the single outputs keep the value of the
    // last first element, 4.
    EXPECT_EQ(stage.field<SG_MFFloat>("V.outMFFloat").getCount(), 0);
    EXPECT_EQ(stage.field<SG_SFFloat>("V.outSFFloat").getValue(), 4);

    stage.field<SG_MFString>("V.inMFString").setString(1, "8");
    // Setting index 1 makes the list two long; index 0, which was not set, reads as 0.
    EXPECT_THAT(stage.field<SG_MFFloat>("V.outMFFloat").getValues(), ElementsAre(0, 8));
}

// Before, a sign ended the number: "-2.5" read as 0, and a negative output could not be read back.
TEST(Valuator, ReadsTheSignedNumbersThatItWrites)
{
    Stage stage("DEF V Valuator { factor1 -1 offset1 -10.5 } DEF W Valuator { } "
                "ROUTE V.outMFString TO W.inMFString");
    const struct {
        const char* text;
        float value;
    } cases[] = {{"-2.5", -2.5f}, {"  +4 px", 4}, {"-.5", -0.5f}, {"- 3", 0}, {"x-3", 0}};
    for (const auto& [text, value] : cases) {
        stage.field<SG_SFString>("V.inSFString").setValue(text);
        // The fourth channel has neither factor nor offset and shows the number just as it was
        // read. The list goes through the first channel: -2.5 becomes 2.5 - 10.5 = -8. A sign must
        // stand directly before its number, and text before the number makes it 0.
        EXPECT_EQ(stage.field<SG_SFRotation>("V.outSFRotation").getValue()[3], value) << text;
        stage.field<SG_MFString>("V.inMFString").setString(0, text);
        EXPECT_THAT(stage.field<SG_MFFloat>("V.outMFFloat").getValues(), ElementsAre(value * -1 - 10.5f))
            << text;
    }

    stage.at(1); // A route carries one event of each moment.
    stage.field<SG_SFFloat>("V.inSFFloat").setValue(2.5f);
    // 2.5 * -1 - 10.5 = -13 leaves V as text, and W has to get the same number back out of it.
    EXPECT_EQ(*stage.field<SG_MFString>("V.outMFString").getString(0), "-13.00000000");
    EXPECT_THAT(stage.field<SG_MFFloat>("W.outMFFloat").getValues(), ElementsAre(-13));
}

} // namespace
