/*
 * Builds scenes from text, changes their nodes through fields, and checks what becomes of the
 * presenter's objects: which are kept or remade, what is drawn, what is logged and who gets
 * pointer events. The objects follow a changed field at once, while the pixels are read from a
 * frame that next() draws afterwards. For the pointer tests a Sensor joins the group of a named
 * Background2D, and the test compares the event types noted since the last take(). Some tests
 * delete or rewire nodes from inside a callback, so objects have to cope with changes in the
 * middle of their own work.
 */
#include "player/presenter/AV_PointerArray.h"
#include "player/presenter/bindable/AV_Bindable.h"
#include "player/presenter/grouping/AV_Group.h"
#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using Type = AV_Event::Type;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// Both boxes are centred on pixel (160, 120) unless a transform moves them: the red one reaches 30
// pixels out, the green one 15. The centre pixel therefore tells which of them was drawn last.
const std::string kRedBox = filledShape("1 0 0", "Rectangle { size 60 60 }");
const std::string kGreenBox = filledShape("0 1 0", "Rectangle { size 30 30 }");

/// A Background2D is the one kind of object that can be found from its node.
AV_Bindable* objectOf(Stage& stage, const char* background)
{
    // The result is null while the node has no object, as after it has left its group. The node
    // itself must exist.
    return AV_Bindable::of(stage.node(background));
}

void setNodes(Stage& stage, const char* path, std::initializer_list<const char*> names)
{
    std::vector<SG_Node*> nodes;
    // The names are resolved before the field is touched, so the group sees a single change with
    // the complete list. Without names the field is emptied.
    for (const char* name : names)
        nodes.push_back(&stage.node(name));
    stage.field<SG_MFNode>(path).setValues(nodes);
}

/// Stands beside the Background2D of a name, and notes the events that their group gets.
class Sensor final : public AV_Object {
public:
    // The parent is the object of the Background2D, which makes the group around that background
    // the grandparent. The background must therefore lie in a group and have its object already.
    Sensor(Stage& stage, const char* background) : AV_Object(*objectOf(stage, background), nullptr, nullptr)
    {
        getGrandparentAs<AV_Group>()->addSensor(*this);
    }

    void consumeEvent(const AV_Event& event) override
    {
        // The event is noted before onPress runs, since that callback may delete the very group
        // that is delivering it.
        m_events.push_back(event.getType());
        local = event.getLocalPosition();
        if (event.getType() == Type::kPress && onPress)
            onPress();
    }

    std::vector<Type> take() { return std::exchange(m_events, {}); }

    AV_Vector2 local;
    std::function<void()> onPress;

private:
    std::vector<Type> m_events;
};

TEST(Objects, ChildrenThatKeepTheirOrderKeepTheirObjects)
{
    Stage stage(R"(Group { children [ DEF G Group { children [ DEF A Background2D { } DEF B Background2D { }
        DEF C Background2D { } ] } ] })");
    // The references keep B alive while no field holds it, so that the second change can still
    // find it by name.
    const SG_NodeRef held[] = {&stage.node("A"), &stage.node("B"), &stage.node("C")};
    // Removed objects keep their memory until the end of the test. A new object thus cannot land
    // on an old address and pass for the old one, and a->isRemoved() can still be read.
    const SG_DeferredFree keepAddressesApart;
    const AV_Bindable* a = objectOf(stage, "A");
    const AV_Bindable* c = objectOf(stage, "C");

    setNodes(stage, "G.children", {"A", "C"});
    EXPECT_EQ(objectOf(stage, "A"), a);
    EXPECT_EQ(objectOf(stage, "B"), nullptr);
    EXPECT_EQ(objectOf(stage, "C"), c);

    // C stays where it was relative to nothing that is kept before it, but A moves from before C
    // to behind it. Only one of the two can keep its object: C does, and A gets a new one.
    setNodes(stage, "G.children", {"B", "C", "A"});
    EXPECT_EQ(objectOf(stage, "C"), c);
    EXPECT_TRUE(a->isRemoved());
    EXPECT_TRUE(objectOf(stage, "A")->isStarted());
}

// A scene that is shown, drawn and changed as it should be gives no warning: not for what is plain (a scene
// whose video cannot go straight to the window, a layer that is drawn) nor in the passing.
TEST(Objects, AnOrdinarySceneSaysNothing)
{
    const LogCapture log;
    Stage stage("Group { children [ Layer2D { size 200 200 children [ Background2D { backColor 0 0 1 } "
                + kRedBox + " ] } DEF G Group { } DEF S Switch { whichChoice 0 choice [ " + kGreenBox
                + " ] } DEF N " + kGreenBox
                + " Transform2D { translation 100 -80 children Shape { appearance Appearance { texture "
                  "PixelTexture { image 1 1 3 0xFF00FF } } geometry Rectangle { size 20 20 } } } ] }");
    EXPECT_EQ(stage.next().at(160, 120), kGreen);
    // The textured square is 100 right of the centre and 80 below it: 160 + 100 and 120 + 80.
    EXPECT_EQ(stage.next().at(260, 200), 0xFF00FFu);
    setNodes(stage, "G.addChildren", {"N"});
    setNodes(stage, "G.removeChildren", {"N"});
    // With -1 the Switch shows nothing, so the green at the centre now comes from N, which is
    // still a child of the root although it has left G.
    stage.field<SG_SFInt32>("S.whichChoice").setValue(-1);
    EXPECT_EQ(stage.next().at(160, 120), kGreen);
    EXPECT_EQ(log.problems(), "");
}

TEST(Objects, AnAddedChildLastsUntilItIsRemovedOrDeleted)
{
    // STORE chooses none of its children, so it holds R and N without showing them.
    Stage stage("Group { children [ DEF G Group { } DEF STORE Switch { choice [ DEF R " + kRedBox + "DEF N "
                + kGreenBox + "] } ] }");
    const LogCapture log;
    setNodes(stage, "G.addChildren", {"R"});
    // The second N of the list meets the first one, which gives the one warning counted below. The
    // empty list after it must leave R and N in place.
    setNodes(stage, "G.addChildren", {"N", "N"});
    setNodes(stage, "G.addChildren", {});
    // From here on only G holds R and N, so what is drawn afterwards shows that an added child
    // does not depend on another parent.
    setNodes(stage, "STORE.choice", {});
    EXPECT_EQ(log.count("The node Shape is a child already"), 1u);
    EXPECT_EQ(stage.next().at(160, 120), kGreen);

    stage.node("N").destroy();
    EXPECT_EQ(stage.next().at(160, 120), kRed);
    // The first R is removed and the second finds no child any more, hence the warning along with
    // the black pixel.
    setNodes(stage, "G.removeChildren", {"R", "R"});
    EXPECT_EQ(stage.next().at(160, 120), 0u);
    EXPECT_TRUE(log.contains("The node Shape is not removed: it is no child"));
}

TEST(Objects, AProtoShowsItsBodyButIsNoGeometry)
{
    // Round has a Circle as its body, but used as the geometry of a Shape it draws nothing. Tile
    // passes its size on: 20 wide it reaches 10 pixels out and leaves x = 185, which is 25 out,
    // black; 60 wide it reaches 30 and covers that pixel.
    Stage stage("PROTO Tile [ exposedField SFVec2f size 1 1 ] { "
                + filledShape("1 0 0", "Rectangle { size IS size }")
                + "} PROTO Round [ ] { Circle { radius 100 } } PROTO Empty [ ] { }"
                + "Group { children [ DEF B Tile { size 20 20 } Empty { } "
                + filledShape("0 1 0", "Round { }") + "] }");
    EXPECT_EQ(stage.picture().count(kGreen), 0u);
    EXPECT_EQ(stage.picture().at(185, 120), 0u);
    stage.field<SG_SFVec2f>("B.size").setValue(60, 60);
    EXPECT_EQ(stage.next().at(185, 120), kRed);
}

TEST(Objects, MisplacedAndUnknownNodesAreLeftOut)
{
    const LogCapture log;
    Stage stage(
        R"(Group { children [ Layer3D { } Material2D { } MovieTexture { } Appearance { } Rectangle { } Bitmap { }
        AudioClip { } Sound2D { source Group { } } Sound2D { source AudioBuffer { length 1 children Shape { } } }
        Shape { appearance Material2D { } geometry Group { } }
        Shape { appearance Appearance { material Rectangle { } texture Material2D { } } geometry Bitmap { } }
        Shape { appearance Appearance { material Material2D { lineProps Group { } } }
                geometry IndexedLineSet2D { coord Color { } color Coordinate2D { } } } )"
        + kRedBox + "] }");
    // The press and the volume are sent through the whole tree, so that the misplaced nodes are
    // passed by these walks as well as by drawing.
    stage.mouse(Type::kPress, 10, 10);
    stage.volume(0.5f);
    EXPECT_EQ(stage.next().at(170, 130), kRed);
    EXPECT_EQ(log.count("The node Layer3D does not seem to be implemented"), 1u);
}

TEST(Objects, ANodeBelowItselfEndsTheTree)
{
    Stage stage("Group { children [ DEF G Group { } DEF STORE Switch { choice DEF INNER Group { children "
                + kRedBox + "} } ] }");
    // The scene graph does not see this cycle, since an added child is in no field.
    setNodes(stage, "G.addChildren", {"INNER"});
    // The empty list takes INNER out of the field, while the group keeps it as a child. G can then
    // go below INNER without any field closing the circle, and only the objects can notice it.
    setNodes(stage, "G.addChildren", {});
    EXPECT_TRUE(stage.field<SG_MFNode>("INNER.children").appendNode(&stage.node("G")));
    EXPECT_EQ(stage.next().at(160, 120), kRed);
}

TEST(Objects, SharingCannotMultiplyObjectsWithoutEnd)
{
    std::string scene = "Group { children [ DEF N0 Group { } ";
    // Each level uses the one before twice, so Nn alone needs 2^(n+1) - 1 objects: 3 for N1, 7 for
    // N2 and about 2 * 10^12 for N40. The text of the scene grows by just one line a level.
    for (int level = 1; level <= 40; ++level)
        scene += UT_format("DEF N%d Group { children [ USE N%d USE N%d ] } ", level, level - 1, level - 1);
    const LogCapture log;
    const Stage stage(scene + "] }");
    // Hundreds of thousands of uses are left out, and that is said once.
    EXPECT_EQ(log.count("[error:error]"), 1u) << log.text().substr(0, 2000);
    EXPECT_TRUE(log.contains("The scene needs more than 500000 objects, one for each use of a node"));
}

TEST(Objects, AChildMayChangeItsGroupWhileItIsBeingMade)
{
    const std::function<void(Stage&)> reactions[] = {
        [](Stage& stage) { stage.node("G").destroy(); },
        [](Stage& stage) { stage.node("B").destroy(); },
        [](Stage& stage) { setNodes(stage, "G.children", {}); },
        [](Stage& stage) { stage.graph().setRootNode(nullptr); },
    };
    for (const auto& react : reactions) {
        Stage stage("Group { children [ DEF G Group { children [ DEF N " + kGreenBox
                    + "] } Form { children DEF B Background2D { backColor 1 0 0 } } ] }");
        // A reaction may itself change isBound and call the watcher again; the flag lets it run
        // once.
        bool reacted = false;
        const FieldWatcher watcher(stage.field<SG_SFBool>("B.isBound"), [&] {
            if (!std::exchange(reacted, true))
                react(stage);
        });
        // B gets its object first and is bound, which sends isBound and runs the reaction while
        // the group is still making its children. N is yet to come at that moment.
        setNodes(stage, "G.children", {"B", "N"});
        EXPECT_TRUE(reacted);
        EXPECT_EQ(stage.next().at(0, 0), 0u);
    }
}

// The stage must be declared before the sensors: they look up their groups in it when they are
// built, and are gone again before it is.
class Pointer : public testing::Test {
protected:
    // Boxes around the pixels (60, 120) and (260, 120), each in a group with a sensor.
    Stage m_stage{"Group { children [ DEF LEFT Transform2D { translation -100 0 scale 2 2 children [ DEF A "
                  "Background2D { }"
                  + kGreenBox
                  + "] } Transform2D { translation 100 0 children [ DEF B Background2D { } Group { children "
                  + filledShape("1 0 0", "Circle { radius 30 }") + "} ] } ] }"};
    Sensor m_left{m_stage, "A"};
    Sensor m_right{m_stage, "B"};
};

TEST_F(Pointer, GoesFromGroupToGroupInLocalCoordinates)
{
    // An incoming kLeave over a box reaches the group as a move. The local position undoes the
    // translation and the scale: (70 - 60) / 2 = 5 and, with y upwards, (120 - 100) / 2 = 10.
    m_stage.mouse(Type::kLeave, 70, 100);
    EXPECT_THAT(m_left.take(), ElementsAre(Type::kEnter, Type::kMove));
    EXPECT_EQ(m_left.local, (AV_Vector2{5, 10}));
    EXPECT_TRUE(m_stage.display.showsHand);

    // No press came before, so no group holds the pointer and nobody is told of the release. The
    // step only takes the pointer from one group to the other.
    m_stage.mouse(Type::kRelease, 260, 120);
    EXPECT_THAT(m_left.take(), ElementsAre(Type::kLeave));
    EXPECT_THAT(m_right.take(), ElementsAre(Type::kEnter));

    // 25 right and 25 below the centre is about 35 away, outside the circle of radius 30 though
    // inside the square around it.
    m_stage.mouse(Type::kMove, 285, 145);
    EXPECT_THAT(m_right.take(), ElementsAre(Type::kLeave));
    EXPECT_FALSE(m_stage.display.showsHand);

    m_stage.mouse(Type::kMove, 60, 90);
    EXPECT_THAT(m_left.take(), ElementsAre()) << "the top edge is outside";
}

// Before, the geometry that the first drag hit claimed the rest of the capture and the move after it.
TEST_F(Pointer, EachEventOfACaptureIsHitWhereItIs)
{
    m_stage.mouse(Type::kPress, 60, 120);
    m_stage.mouse(Type::kDrag, 61, 120);
    m_stage.mouse(Type::kDrag, 260, 120);
    m_stage.mouse(Type::kRelease, 260, 120);
    EXPECT_TRUE(m_stage.display.showsHand);
    m_stage.mouse(Type::kMove, 262, 120);
    m_stage.mouse(Type::kMove, 160, 10);
    // The group that got the press gets the drags and the release wherever they happen, yet enter
    // and leave follow the true position. At (260, 120) it is thus left first and then dragged,
    // while the right group is entered but hears of no drag or release.
    EXPECT_THAT(m_left.take(), ElementsAre(Type::kEnter, Type::kPress, Type::kDrag, Type::kLeave, Type::kDrag,
                                           Type::kRelease));
    EXPECT_THAT(m_right.take(), ElementsAre(Type::kEnter, Type::kMove, Type::kLeave));
    EXPECT_FALSE(m_stage.display.showsHand);
}

TEST_F(Pointer, ACapturedGroupGetsItsReleaseAnywhere)
{
    m_stage.mouse(Type::kPress, 60, 120);
    m_stage.mouse(Type::kDrag, 160, 10);
    m_stage.mouse(Type::kRelease, 260, 120);
    EXPECT_THAT(m_left.take(),
                ElementsAre(Type::kEnter, Type::kPress, Type::kLeave, Type::kDrag, Type::kRelease));
    EXPECT_THAT(m_right.take(), ElementsAre(Type::kEnter));
}

TEST_F(Pointer, ASensorMayDeleteItsOwnGroup)
{
    // The group vanishes while it is handling the press. The sensor object belongs to the fixture
    // and lives on, so it can show that neither a leave nor the release arrives afterwards.
    m_left.onPress = [&] { m_stage.node("LEFT").destroy(); };
    m_stage.mouse(Type::kPress, 60, 120);
    EXPECT_FALSE(m_stage.display.showsHand);
    m_stage.mouse(Type::kRelease, 60, 120);
    EXPECT_THAT(m_left.take(), ElementsAre(Type::kEnter, Type::kPress));
    EXPECT_EQ(m_stage.next().count(kGreen), 0u);
}

TEST(Hits, LinesAndPointsHaveATolerance)
{
    // The -1 ends the first line, so no line runs from (0, 50) to (50, 0) and (25, 25) is no hit.
    // The index 77 has no point and is skipped: the second line joins points 2 and 3, from (50, 0)
    // to (100, 50).
    Stage stage(R"(Group { children [ DEF A Background2D { }
        Shape { geometry IndexedLineSet2D { coord Coordinate2D { point [ 0 0, 0 50, 50 0, 100 50 ] }
                coordIndex [ 0 1 -1 2 77 3 ] } }
        Shape { geometry PointSet2D { coord Coordinate2D { point [ -50 0 ] } } } ] })");
    const Sensor sensor(stage, "A");
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{1, 25, true},  {2, 25, false},  {0, 51, false}, {25, 25, false},
                 {75, 26, true}, {75, 27, false}, {-49, 1, true}, {-48, 0, false}};
    // The upright line is hit 1 unit to its side but not 2, and not 1 beyond its end. Of the
    // slanted one, (75, 26) is 0.7 away and hits, (75, 27) is 1.4 away and misses. The single
    // point is still hit one unit off along both axes.
    for (const auto& [x, y, hit] : cases) {
        stage.mouse(Type::kMove, 160 + x, 120 - y);
        EXPECT_EQ(stage.display.showsHand, hit) << x << ", " << y;
    }
}

TEST(PointerArray, ReadsNullOutsideItself)
{
    int a = 0;
    int b = 0;
    AV_PointerArray<int> list;
    // Setting index 2 of an empty list fills 0 and 1 with nulls, and the insertion moves all three
    // up: a, null, null, a. The appended b gets index 4.
    list.set(2, &a);
    list.insertAt(0, &a);
    EXPECT_EQ(list.append(&b), 4);
    // Index 0 holds &a too, but the given index itself is passed over. A search for null finds
    // nothing, although the list has nulls inside.
    EXPECT_EQ(list.indexOfFrom(&a, 0), 3);
    EXPECT_EQ(list.indexOf(nullptr), -1);
    EXPECT_EQ(list.get(5), nullptr);
    EXPECT_EQ(list.removeAt(-1), nullptr);
    EXPECT_EQ(list.pop(), &b);
    EXPECT_THAT(std::vector(list.begin(), list.end()), ElementsAre(&a, nullptr, nullptr, &a));
}

} // namespace
