/*
 * Checks how values move through a scene: along routes, into and out of PROTO bodies, and by
 * update commands. A typical test plays a text, sets a field or plays commands, and compares
 * fields or the log with what is expected. A route delivers once in a cascade, so a test that
 * sends several values calls nextCascade() between them or leaves that to play().
 */
#include "tests/general/scenegraph/SceneFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Routes = SceneFixture;
using Protos = SceneFixture;
using Commands = SceneFixture;

const std::string kCircles = "DEF G Group { children [ DEF A Circle {} DEF B Circle {} DEF C Circle {} ] } ";

// Setting 2 runs from A to B to C and ends there or back at A, because the first route has already
// delivered. Setting 3 in the same cascade leaves B at 2; after nextCascade() the value 4 goes
// round again.
TEST_F(Routes, DeliverOnceInACascadeWhichEndsACycle)
{
    play(kCircles
         + "ROUTE A.radius_changed TO B.set_radius ROUTE B.radius TO C.radius ROUTE C.radius TO A.radius");
    auto& radius = field<SG_SFFloat>("A", "radius");
    radius.setValue(2);
    EXPECT_EQ(value("C", "radius"), "2");
    radius.setValue(3);
    EXPECT_EQ(value("B", "radius"), "2");

    scene.nextCascade();
    const AllocationCounter allocations;
    radius.setValue(4);
    // Checked before value() is called, because building its string may allocate. Delivery itself
    // must need no memory.
    EXPECT_EQ(allocations.count(), 0U);
    EXPECT_EQ(value("C", "radius"), "4");
}

TEST_F(Routes, NeedMatchingTypesAndScopes)
{
    play("Group { children [ DEF T TimeSensor {} DEF I ScalarInterpolator {} DEF S Sphere {} ] }");
    const auto connects = [&](const char* from, const char* source, const char* to, const char* destination) {
        return SG_Route().connectByName({}, from, source, to, destination, scene.getDEFTable(), &scene);
    };
    EXPECT_TRUE(connects("T", "fraction_changed", "I", "set_fraction"));
    // An eventIn cannot be a source, an eventOut cannot be a destination, and the radius of Sphere
    // is a plain field that takes no events. The last two fail because SFTime is not SFFloat and
    // no node is named X.
    EXPECT_FALSE(connects("I", "set_fraction", "I", "set_fraction"));
    EXPECT_FALSE(connects("T", "fraction_changed", "I", "value_changed"));
    EXPECT_FALSE(connects("T", "fraction_changed", "S", "radius"));
    EXPECT_FALSE(connects("T", "time", "I", "set_fraction"));
    EXPECT_FALSE(connects("T", "fraction_changed", "X", "set_fraction"));
}

// Each delivery changes a field that starts the next route. Nested calls would go 50,000 deep here
// and could overflow the stack.
TEST_F(Routes, ALongChainDeliversToItsEnd)
{
    constexpr int kLength = 50'000;
    std::string nodes;
    std::string routes;
    for (int i = 0; i < kLength; ++i) {
        nodes += UT_format("DEF N%d Circle {} ", i + 1);
        routes += UT_format("ROUTE N%d.radius TO N%d.radius ", i, i + 1);
    }
    play("DEF N0 Circle {} " + nodes + routes);
    field<SG_SFFloat>("N0", "radius").setValue(9);
    EXPECT_EQ(value("N50000", "radius"), "9");
}

TEST_F(Routes, GoInertWithEitherNodeAndMayGoDuringTheirOwnDelivery)
{
    play(
        R"(Group { children [ DEF A Anchor { description "a" } DEF B Anchor { description "b" } DEF C Anchor {} ] }
            ROUTE A.description TO B.description  DEF SELF ROUTE C.description TO C.description
            ROUTE B.description TO C.description)");
    node("A").destroy();
    EXPECT_FALSE(scene.getRoutes()->isConnected());
    EXPECT_EQ(value("B", "description"), "\"b\"");

    Watcher remover;
    // This removes the route from B to C during its own delivery, so the route must outlast that
    // delivery. SELF has gone too, so C is not notified twice.
    remover.onUpdate = [&](SG_Field*) {
        if (remover.updates == 1)
            scene.removeAllRoutes();
    };
    field<SG_SFString>("C", "description").addObserver(remover);
    field<SG_SFString>("B", "description").setValue("new");
    EXPECT_EQ(value("C", "description"), "\"new\"");
    EXPECT_EQ(remover.updates, 1);
    EXPECT_EQ(log.problems(), "");
}

TEST_F(Routes, AreRemovedByNameOrByTheirEnds)
{
    // Two routes share the name R. Removing by ends takes A to B and leaves the other R, which
    // removeRoute() then finds by name.
    play(kCircles
         + "ROUTE A.radius TO A.radius DEF R ROUTE A.radius TO B.radius DEF R ROUTE B.radius TO C.radius");
    const auto removeBetween = [&](const char* from, const char* to) {
        return scene.removeRouteBetween(&node(from), node(from).getField(0), &node(to), node(to).getField(0));
    };
    EXPECT_FALSE(removeBetween("C", "A"));
    EXPECT_TRUE(removeBetween("A", "B"));
    EXPECT_TRUE(print().ends_with("}\nROUTE A.radius TO A.radius\nDEF R ROUTE B.radius TO C.radius\n"));
    EXPECT_TRUE(scene.removeRoute("R"));
    EXPECT_FALSE(scene.removeRoute("R"));
    EXPECT_TRUE(log.contains("removing route : no route DEFed with R"));
    EXPECT_TRUE(removeBetween("A", "A"));
    EXPECT_EQ(scene.getRoutes(), nullptr);
}

// The body's top-level nodes are children of the root of the instance's own scene, and index
// counts them. The node passed in must be a PROTO instance.
SG_Node& bodyNode(SG_Node& instance, int index = 0)
{
    return *childrenOf(*instance.asProto()->getBodyScene().getRootNode()).getNode(index);
}

// C sends its list through two levels, from q to the inner p and on to point, so bodyNode() is
// applied twice. D gives no value, so the default 9 9 goes the same way. A change in A must not
// reach the body of B.
TEST_F(Protos, WholeListsReachTheBodyAlsoThroughANestedInstance)
{
    play(R"(PROTO P [ exposedField MFVec2f p [] ] { Coordinate2D { point IS p } }
            PROTO Q [ field MFVec2f q [ 9 9 ] ] { P { p IS q } }
            Group { children [ DEF A P { p [ 1 2, 3 4, 5 6 ] } DEF B P { p [ 7 8 ] } DEF C Q { q [ 1 1, 2 2 ] } DEF D Q {} ] })");
    EXPECT_EQ(textOf(bodyNode(node("A")).getField(0)), "[ 1 2, 3 4, 5 6 ]");
    EXPECT_EQ(textOf(bodyNode(bodyNode(node("C"))).getField(0)), "[ 1 1, 2 2 ]");
    EXPECT_EQ(textOf(bodyNode(bodyNode(node("D"))).getField(0)), "[ 9 9 ]");

    field<SG_MFVec2f>("A", "p").removeElement(0);
    EXPECT_EQ(textOf(bodyNode(node("A")).getField(0)), "[ 3 4, 5 6 ]");
    EXPECT_EQ(textOf(bodyNode(node("B")).getField(0)), "[ 7 8 ]");
    EXPECT_EQ(log.problems(), "");
}

// An event entering at in sets FIRST, crosses the inner route to LAST and leaves at out, so it
// arrives only if the body's routes work too.
const std::string kRelay = R"(PROTO Relay [ eventIn SFFloat in  eventOut SFFloat out ] {
    DEF FIRST Circle { radius IS in }  DEF LAST Circle { radius IS out }  ROUTE FIRST.radius TO LAST.radius } )";

// The instance arrives by the scene text, by a replaced field and by a replaced element. The
// second value would stop at FIRST if nextCascade() did not reach the routes inside the body.
TEST_F(Protos, EventsPassThroughTheBodyInEveryCascadeHoweverTheInstanceArrived)
{
    play(kRelay + "DEF G Group { children DEF R Relay {} }");
    for (const std::string& arrival :
         {std::string(), command("REPLACE", "FIELD", "G.children", "value \"DEF R Relay {}\""),
          command("REPLACE", "INDEXEDVALUE", "G.children", "value \"DEF R Relay {}\"")}) {
        play(arrival);
        for (const float sent : {2.F, 3.F}) {
            scene.nextCascade();
            field<SG_SFFloat>("R", "in").setValue(sent);
            EXPECT_EQ(field<SG_SFFloat>("R", "out").getValue(), sent) << arrival;
        }
    }
    EXPECT_EQ(scene.findNode("FIRST"), nullptr);

    scene.nextCascade();
    // An eventOut carries values outwards only: LAST keeps the 3 that was sent last.
    field<SG_SFFloat>("R", "out").setValue(7);
    EXPECT_EQ(textOf(bodyNode(node("R"), 1).getField(0)), "3");
}

// ISO/IEC 14772-1, 4.8.3: the events in and out of one exposedField may each be IS'd, and to other fields
// than its value.
TEST_F(Protos, OneBodyFieldTakesAndSendsEventsThroughEachOfItsMappings)
{
    // The translation has three mappings at once. Sending 2 4 to move sets it, and the change
    // leaves through both moved and at.
    play(R"(PROTO Mover [ eventIn SFVec2f move  eventOut SFVec2f moved  exposedField SFVec2f at 1 1 ] {
        Transform2D { set_translation IS move  translation_changed IS moved  translation IS at } }
        DEF M Mover {})");
    // An eventIn gives no value of its own to the body.
    EXPECT_EQ(textOf(bodyNode(node("M"), 0).getFieldByName("translation")), "1 1");
    for (const float sent : {2.F, 3.F}) {
        scene.nextCascade();
        field<SG_SFVec2f>("M", "move").setValue(sent, 4.F);
        EXPECT_EQ(value("M", "moved"), UT_format("%g 4", sent));
        EXPECT_EQ(value("M", "at"), UT_format("%g 4", sent));
    }
}

TEST_F(Protos, AMappingEndsWithItsBodyNode)
{
    play(
        R"(PROTO P [ exposedField SFString s "kept" exposedField MFNode c [] ] { Group { children Anchor { description IS s } } Group { children IS c } }
            DEF I P { c DEF LENT Circle {} })");
    EXPECT_EQ(childrenOf(bodyNode(node("I"), 1)).getNode(0), &node("LENT"));
    // Sending the list again must not move LENT into the body's scene: the body holds the very
    // same node, not a copy.
    field<SG_MFNode>("I", "c").changed();
    EXPECT_EQ(node("LENT").getScene(), &scene);

    // Deletes the Anchor that s is mapped to. The field keeps its value, and setting it afterwards
    // has no target and logs nothing.
    childrenOf(bodyNode(node("I"))).clear();
    EXPECT_EQ(value("I", "s"), "\"kept\"");
    field<SG_SFString>("I", "s").setValue("nowhere to go");
    EXPECT_EQ(log.problems(), "");

    EXPECT_FALSE(childrenOf(bodyNode(node("I"))).appendNode(&node("I")));
}

TEST_F(Protos, InstancesKeepNodesOfOneNameApartAndInnerProtosInside)
{
    // X names two nodes of the body, and the second must still come out as the Inner instance.
    // Inner is known within P only, and a PROTO called Circle does not replace the built-in type.
    play(R"(PROTO P [] { PROTO Inner [] { Box {} }  DEF X Circle {}  DEF X Inner {} }
            PROTO Circle [] { Box {} }
            Group { children [ DEF I P {} DEF C Circle {} Inner {} ] })");
    EXPECT_EQ(bodyNode(node("I"), 1).getTypeName(), "Inner");
    EXPECT_FALSE(node("C").isProtoInstance());
    EXPECT_TRUE(log.contains("invalid node name 'Inner'"));
}

// The bound has to hold for nodes, PROTO bodies, long lists and one long string alike. Each text
// must end in one error line and with less than 8 MiB allocated.
TEST_F(Protos, NodesStopAtTheirMemoryWithOneLineAndFitAgainOnceFreed)
{
    EXPECT_TRUE(play("Group {}")); // The limit is read before it changes.
    const ScopedConfig limit("scene.maxMemory", "2");
    // Without the limit, each would take some 60 MB.
    std::string many = "Group { children [";
    for (int i = 0; i < 50'000; ++i)
        many += UT_format("DEF N%d Group {} ", i);
    many += "] }";
    const std::string viaProtos = "PROTO P [] { Group { children [ Group {} Group {} ] } } Group { children ["
                                  + repeated("P {} ", 15'000) + "] }";
    // And what the fields hold: lists by their elements, texts by their length.
    const std::string texts = "Text { string [" + repeated("\"xx\" ", 200'000) + "] }";
    const std::string numbers = "IndexedFaceSet2D { coordIndex [" + repeated("0 1 2 -1 ", 200'000) + "] }";
    const std::string points = "Coordinate2D { point [" + repeated("1 2 ", 400'000) + "] }";
    const std::string text = "Text { string \"" + std::string(3 << 20, 'x') + "\" }";
    // The list is evaluated before the loop variable exists, so its last entry is the outer text.
    // It also copies the strings before the counter starts.
    for (const std::string& text : {many, viaProtos, texts, numbers, points, text}) {
        SCOPED_TRACE(text.substr(0, 30));
        const LogCapture ownLog;
        const AllocationCounter allocations;
        std::ignore = parse(text); // Only as far as the nodes went.
        EXPECT_TRUE(parser.hasRunOutOfNodes());
        EXPECT_EQ(ownLog.count("[error:"), 1u) << ownLog.text().substr(0, 800);
        EXPECT_EQ(ownLog.count("as much as scene.maxMemory allows: no more are made"), 1u);
        EXPECT_LT(allocations.bytes(), 8u << 20);
    }
    // What was read went with the text, and a scene that fits is read as before.
    EXPECT_TRUE(play("DEF G Group { children [" + repeated("Group {} ", 100) + "] }"));
    EXPECT_FALSE(parser.hasRunOutOfNodes());
    EXPECT_EQ(node("G").getFieldAs<SG_MFNode>("children")->getCount(), 100);
}

TEST_F(Protos, ABodyBegunWhenTheNodesHaveTakenTheirMemoryEndsTheInput)
{
    EXPECT_TRUE(play("Group {}")); // The limit is read before it changes.
    const ScopedConfig limit("scene.maxMemory", "1");
    // The node that goes past the bound is made; the one after it is refused, which may be a body's own.
    for (const std::string first : {"", "Group {} "}) {
        SCOPED_TRACE(first);
        const LogCapture ownLog;
        // Declarations use up the bound here, with no instance made. The input has to end at the
        // first refusal, or the remaining declarations could each report it again.
        std::ignore = parse(first + repeated("PROTO Q [] { Group {} } ", 40'000));
        EXPECT_TRUE(parser.hasRunOutOfNodes());
        EXPECT_EQ(ownLog.count("as much as scene.maxMemory allows: no more are made"), 1u);
    }
}

TEST_F(Protos, ExponentialExpansionIsRefusedAndItsMemoryGivenBack)
{
    // Each level holds two of the level below, so P39 would need 2 to the power of 39 pictures of
    // 256 x 256 x 4 = 262,144 bytes.
    std::string text = "PROTO P0 [] { PixelTexture { image 256 256 4 } }";
    for (int level = 1; level < 40; ++level)
        text += UT_format("PROTO P%d [] { P%d {} P%d {} }", level, level - 1, level - 1);
    parse(text + "P39 {}");
    EXPECT_TRUE(log.contains("PROTO instances take too much memory"));

    // One picture fits again only if the refused expansion no longer counts.
    play("PROTO P [] { PixelTexture { image 256 256 4 } } DEF I P {}");
    EXPECT_TRUE(node("I").isProtoInstance());
}

// The list would be copied into 2 to the power of 10 = 1,024 innermost instances: with 20,000
// numbers each, some 20 million values. The refusal is logged once, not for each copy.
TEST_F(Protos, AListThatISCarriesIntoEveryInnerInstanceCountsToo)
{
    std::string text = "PROTO P0 [ exposedField MFFloat k [] ] { ScalarInterpolator { key IS k } }";
    for (int level = 1; level <= 10; ++level)
        text += UT_format("PROTO P%d [ exposedField MFFloat k [] ] { P%d { k IS k } P%d { k IS k } }", level,
                          level - 1, level - 1);
    parse(text + "P10 { k [" + repeated(" 0", 20000) + "] }");
    EXPECT_EQ(log.count("routed values take too much memory"), 1u);
}

// Each P lacks its braces and is dropped, but 2,000 pictures of 262,144 bytes are 500 MiB.
// Forgetting each one at its error would hide that total.
TEST_F(Protos, InstancesThatAnErrorDropsCountUntilTheTextEnds)
{
    parse("PROTO P [] { PixelTexture { image 256 256 4 } } Group {}" + repeated(" P without braces", 2000));
    // The copies of the picture count against the nodes' bound too, which may come first.
    EXPECT_TRUE(log.contains("PROTO instances take too much memory")
                || log.contains("as much as scene.maxMemory allows"));
}

// G is the default value of P's field, so commands that change G change the size of later
// instances. After 11 insertions G would hold 2,048 pictures, which a size taken once at the
// declaration would miss.
TEST_F(Protos, ABodyThatCommandsMakeGrowIsMeasuredAgain)
{
    // Each Q holds a copy of G, and so doubles it.
    play("PROTO P [ field SFNode n DEF G Group { children PixelTexture { image 256 256 4 } } ] {}"
         "PROTO Q [] { P {} } P {}");
    for (int doubling = 0; doubling < 11; ++doubling)
        play(command("INSERT", "NODE", "G", "node Q {}"));
    EXPECT_TRUE(log.contains("Q : PROTO instances take too much memory"));
}

TEST_F(Commands, ATimedSceneGivesOneFrameForEachTime)
{
    const auto frames = parse(R"(BIFSConfig { pixelWidth 320 }
        Update { action "SCENEREPLACE" node Shape { appearance Appearance { material DEF PAINT Material2D { emissiveColor 1 0 0 } } } }
        Update { action "REPLACE" what "FIELD" time 1000 absoluteTime TRUE ID "PAINT.emissiveColor" value "0 1 0" })");
    EXPECT_EQ(textOf(parser.getBIFSConfig()->getFieldByName("pixelWidth")), "320");
    EXPECT_TRUE(frames->isSceneReplace());

    Watcher watcher;
    std::vector<SG_Field*> notices;
    watcher.onUpdate = [&](SG_Field* field) { notices.push_back(field); };
    scene.addObserver(watcher);
    EXPECT_TRUE(frames->apply(scene));
    // Replacing the scene gives two notices: one without a field and one for the root field.
    EXPECT_EQ(notices, (std::vector<SG_Field*>{nullptr, &scene.getRootField()}));
    EXPECT_EQ(value("PAINT", "emissiveColor"), "1 0 0");

    EXPECT_EQ(frames->getNext()->getTime(), 1.0);
    EXPECT_TRUE(frames->getNext()->apply(scene));
    EXPECT_EQ(value("PAINT", "emissiveColor"), "0 1 0");
}

// timeStamp counts in seconds and time in milliseconds; without absoluteTime, time is added to
// that of the command before. So b is at 0.5, c at 0.5 + 1.5 = 2 and d at 2 + 1 = 3, while e has
// no time and lands at 0.
TEST_F(Commands, FramesAreOrderedByTimeAndCommandsByReading)
{
    const auto frames =
        parse(command("D", "R", "a", "timeStamp 2") + command("D", "R", "b", "time 500 absoluteTime TRUE")
              + command("D", "R", "c", "time 1500") + command("D", "R", "d", "time 1000")
              + command("D", "R", "e", "absoluteTime TRUE"));
    std::string seen;
    for (auto* frame = frames.get(); frame; frame = static_cast<SG_UpdateFrame*>(frame->getNext())) {
        seen += UT_format(" %g:", frame->getTime());
        frame->rewind();
        while (const SG_UpdateNode* update = frame->nextUpdate())
            seen += update->id().getValue();
    }
    EXPECT_EQ(seen, " 0:e 0.5:b 2:ac 3:d");
}

/// Each command with what the children of G and the point list are afterwards.
const std::pair<std::string, std::string> kSteps[] = {
    {command("INSERT", "NODE", "G", "position 1 node DEF N Box {}"), "A N B C P [ 1 1, 2 2 ]"},
    {command("DELETE", "NODE", "B"), "A N C P [ 1 1, 2 2 ]"},
    {command("REPLACE", "NODE", "N", "node DEF M Cone {}"), "A M C P [ 1 1, 2 2 ]"},
    {command("INSERT", "INDEXEDVALUE", "P.point", "position -1 value \"3 3\""), "A M C P [ 1 1, 2 2, 3 3 ]"},
    {command("REPLACE", "INDEXEDVALUE", "P.point", "position 1 value \"4 4\""), "A M C P [ 1 1, 4 4, 3 3 ]"},
    {command("DELETE", "INDEXEDVALUE", "P.point"), "A M C P [ 4 4, 3 3 ]"},
    {command("REPLACE", "FIELD", "G.children", "value \"[ USE P DEF X Box {} ]\""), "P X [ 4 4, 3 3 ]"},
    {command("REPLACE", "NODE", "X", "node DEF Y Box {}"), "P Y [ 4 4, 3 3 ]"},
};

// The steps build on each other and must run in order. Positions count from 0, -1 appends, and a
// DELETE without a position removes the first element. The second round prints and rereads each
// command before playing it.
TEST_F(Commands, EachKindChangesTheSceneAlsoAfterBeingPrintedAndReadAgain)
{
    for (const bool reprint : {false, true}) {
        play("DEF G Group { children [ DEF A Box {} DEF B Box {} DEF C Box {} DEF P Coordinate2D { point [ 1 "
             "1, 2 2 ] } ] }");
        for (auto [text, expected] : kSteps) {
            if (reprint) {
                // The frames are destroyed at the end of this statement, so update has to hold the
                // node itself.
                const auto update = parse(text)->getUpdates().front();
                // With its strings cleared, the command can be printed only from the target and
                // the values that reading has resolved.
                if (update->getTargetNode())
                    update->id().setValue("");
                update->value().setValue("");
                SG_PrintVisitor printer;
                printer.preprocessUpdate(*update);
                printer.printNode(*update);
                text = printer.getText();
            }
            EXPECT_TRUE(play(text)) << text;
            std::string names;
            node("G").forEachChild([&](const SG_Node& child) { names += child.getDEFName() + " "; });
            EXPECT_EQ(names + value("P", "point"), expected) << text;
        }
    }
    EXPECT_FALSE(log.contains("error")) << log.text();
}

// R first leads to B, which gets 2. Its replacement leads to C, which gets 3, but the name R9 is
// refused, so the route is still deleted as R. The 4 then stays with A.
TEST_F(Commands, InsertReplaceAndDeleteRoutes)
{
    play(kCircles);
    play(command("INSERT", "ROUTE", "", "value \"DEF R ROUTE A.radius TO B.radius\""));
    play(command("REPLACE", "FIELD", "A.radius", "value \"2\""));
    play(command("REPLACE", "ROUTE", "R", "value \"DEF R9 ROUTE A.radius TO C.radius\""));
    play(command("REPLACE", "FIELD", "A.radius", "value \"3\""));
    play(command("DELETE", "ROUTE", "R"));
    play(command("REPLACE", "FIELD", "A.radius", "value \"4\""));
    EXPECT_EQ(value("A", "radius") + value("B", "radius") + value("C", "radius"), "423");
    EXPECT_TRUE(log.contains("Can't replace ROUTE with DEFd ROUTE: 'R9'"));
}

// The whole text is read before a command is applied, so a second command may hold a target that
// the first one deletes. Whatever fails, the last command still sets C to 5.
TEST_F(Commands, AFailureDoesNotStopTheFrame)
{
    const std::pair<std::string, const char*> failures[] = {
        {command("DELETE", "NODE", "A") + command("REPLACE", "FIELD", "A.radius", "value \"2\""),
         "has been deleted"},
        {command("DELETE", "NODE", "A") + command("DELETE", "NODE", "A"), "has been deleted"},
        {command("DELETE", "INDEXEDVALUE", "G.children", "position 9"),
         "could not delete value at position 9"},
        {command("DELETE", "INDEXEDVALUE", "A.radius"),
         "IdxValue Delete: Bad field type (SFField) from ID ("},
        {command("DELETE", "INDEXEDVALUE", "A.x"), "IdxValue Delete: Can't access field Named x ("},
        {command("INSERT", "INDEXEDVALUE", "Z.x"), "IdxValue Insert: Can't access node Z ("},
        {command("INSERT", "NODE", "A"), "Node Insert: Can't access children of node A"},
        {command("REPLACE", "FIELD", "A.x"), "IdxValue Replace: Can't access field from ID A.x"},
        {command("REPLACE", "INDEXEDVALUE", "G"), "IdxValue Replace: Can't access node from ID G"},
    };
    for (const auto& [text, message] : failures) {
        play(kCircles + "ROUTE A.radius TO B.radius");
        const LogCapture ownLog;
        EXPECT_FALSE(play(text + command("REPLACE", "FIELD", "C.radius", "value \"5\""))) << text;
        EXPECT_TRUE(ownLog.contains(message)) << ownLog.text();
        EXPECT_EQ(value("C", "radius"), "5");
    }
}

TEST_F(Commands, ReplaceNodeReachesEveryOwnerButMakesNoCycle)
{
    play("DEF G Group { children [ DEF C Circle {} DEF S Shape { geometry USE C } USE C ] }");
    const SG_WeakNode circle = &node("C");
    play(command("REPLACE", "NODE", "C", "node DEF R Rectangle {}"));
    EXPECT_EQ(node("R").getOwners().size(), 3U);
    EXPECT_TRUE(circle.isExpired());

    // The new group is an owner of S as well. Replacing S there too would put WRAP below itself,
    // so only the entry in G changes.
    play(command("REPLACE", "NODE", "S", "node DEF WRAP Group { children USE S }"));
    EXPECT_EQ(childrenOf(node("G")).getNode(1), &node("WRAP"));
    EXPECT_EQ(childrenOf(node("WRAP")).getNode(0), &node("S"));

    const LogCapture cycle;
    play(command("INSERT", "NODE", "WRAP", "node USE G"));
    EXPECT_EQ(childrenOf(node("WRAP")).getCount(), 1);
    EXPECT_TRUE(cycle.contains("below itself"));

    play(command("REPLACE", "NODE", "R", "node NULL"));
    EXPECT_EQ(value("S", "geometry"), "NULL");

    Watcher watcher;
    scene.addObserver(watcher);
    play(command("REPLACE", "NODE", "G", "node DEF TOP Group {}"));
    EXPECT_EQ(watcher.updates, 2);
    play(command("DELETE", "NODE", "TOP"));
    EXPECT_EQ(watcher.updates, 4);
    EXPECT_EQ(scene.getDEFTable().size(), 0U);
}

TEST_F(Commands, ANewSceneMayReuseTheNamesOfTheOld)
{
    play("PROTO Old [] {} " + kCircles + "ROUTE A.radius TO B.radius");
    const SG_WeakNode oldA = &node("A");
    // The new text is read while the old nodes still carry the names A, B and C, so its route must
    // bind to the new ones.
    play("Update { action \"SCENEREPLACE\" node PROTO New [] {} " + kCircles
         + " value \"ROUTE A.radius TO C.radius\" }");
    EXPECT_TRUE(oldA.isExpired());
    EXPECT_EQ(scene.getProtoTable()->keys(), std::vector<std::string>{"New"});

    // The new B has the name of the node it replaces, and the removal of the old one must not take
    // the name with it.
    play(command("REPLACE", "FIELD", "A.radius", "value \"2\"")
         + command("REPLACE", "NODE", "B", "node DEF B New {}"));
    EXPECT_EQ(value("C", "radius"), "2");
    EXPECT_EQ(node("B").getTypeName(), "New");
}

} // namespace
