// Nodes, field values, commands, routes and PROTOs.

#include "general/scenegraph/text/SG_PrintVisitor.h"
#include "tests/codec/Common/bifs/Fixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

TEST(Nodes, ComeFromAllFourVersionsOfTheTables)
{
    // In a 2D group, by hand: a code 0 for each earlier version, then the type's place in its own.
    BifsWriter out;
    out.scene().node("Layer2D").field("children").bits("0 1");
    // ServerCommand shows the pattern: 00000 passes the first table, 00 the second, and 11 picks
    // the type in the third. The widths differ, so a misread code would shift the bits after it.
    for (const char* type : {"11111", "00000 10", "00000 00 11", "00000 00 00 100"})
        out.bits("0  0").bits(type).bits("0 0 1");
    CommandStream stream;
    ASSERT_EQ(stream.play(close(out.bits("1"))), kOk);
    EXPECT_EQ(
        stream.print(),
        "Layer2D { children [ WorldInfo { } ApplicationWindow { } ServerCommand { } MediaControl { } ] }");

    // A root is looked up in a table of its own, with 3-bit codes. Code 101 lies past its end; 000
    // moves on to the later versions, and the further 0 leaves none to try.
    EXPECT_TRUE(refuses(stream, BifsWriter().scene().bits("0 101"), "Context exceeded"));
    EXPECT_TRUE(refuses(stream, BifsWriter().scene().bits("0 000 0"), "Max Version exceeded"));
}

TEST(Nodes, AreSharedByUseButNotWithThemselves)
{
    CommandStream stream;
    BifsWriter out;
    // The third child is identifier 1023, ten 1 bits, which stands for a null node: it counts
    // towards the 3 but prints nothing.
    out.scene(false, true).node("Group", 0, "ROOT").field("children").list(3);
    out.node("Shape", 7, "LEAF").end().use(7).use(1023);
    ASSERT_EQ(stream.play(close(out)), kOk);
    EXPECT_EQ(stream.print(), "DEF ROOT Group { children [ DEF LEAF Shape { } USE LEAF ] }");

    // Node 0 is still open when its child refers to it. Accepting that would put the root inside
    // itself.
    EXPECT_TRUE(refuses(stream, groupOf(1).use(0), "USE-ing a node not previously defined"));
    BifsWriter redefined = groupOf(2);
    // The first Group 1 is complete, so the identifier is known, but the second takes it over as
    // soon as it starts. The USE inside is refused instead of falling back on the first.
    redefined.node("Group", 1).end().node("Group", 1).field("children").list(1).use(1).end();
    EXPECT_TRUE(refuses(stream, close(redefined), "USE a node not previously defined"));
}

TEST(Nodes, ThatTakeANameTwiceLeaveItToTheLastInTheStream)
{
    BifsWriter out = groupOf(3);
    // What counts is where a node starts. The outer Group 1 ends after the inner Shape 1, yet the
    // Shape begins later and keeps the name. Naming nodes as they end would reverse this.
    out.node("Group", 1).field("children").list(1).node("Shape", 1).end().end();
    out.node("Shape", 2).end().node("Switch", 2).end();
    close(out);

    // In the scene that the command carries, and in the scene that it then replaces.
    CommandStream stream;
    const LogCapture log;
    SceneStream::Result decoded = stream.decodeBuffer(out.bytes());
    ASSERT_EQ(decoded.status, kOk);
    EXPECT_TRUE(log.contains("Node ID_1 DEFd more than once"));
    const auto* frame = dynamic_cast<const SG_UpdateFrame*>(decoded.frame.get());
    ASSERT_TRUE(frame && frame->getUpdates().size() == 1 && frame->getUpdates()[0]->getScene());
    ASSERT_EQ(stream.play(out.bytes()), kOk);

    const std::array<std::pair<const char*, const char*>, 3> named = {
        {{"ID_0", "Group"}, {"ID_1", "Shape"}, {"ID_2", "Switch"}}};
    for (const SG_Scene* scene : {frame->getUpdates()[0]->getScene(), &stream.scene()}) {
        for (const auto& [name, type] : named) {
            const SG_Node* node = scene->findNode(name);
            ASSERT_TRUE(node) << name;
            EXPECT_EQ(node->getTypeName(), type) << name;
        }
    }
}

TEST(Nodes, Nest101Deep)
{
    // The root counts as depth 0, so 101 Groups reach depth 100, the last one allowed, and 102 go
    // one beyond it.
    const auto nested = [](int depth) {
        BifsWriter out;
        out.scene();
        for (int i = 0; i < depth; ++i)
            out.node("Group").field("children").list(i + 1 < depth ? 1 : 0);
        for (int i = 0; i < depth; ++i)
            out.end();
        return out.endScene();
    };
    CommandStream stream;
    EXPECT_EQ(stream.play(nested(101)), kOk);
    EXPECT_TRUE(refuses(stream, nested(102), "scenegraph is too deep ( >100 )"));
}

TEST(Fields, OfEveryTypeAreRead)
{
    BifsWriter out = groupOf(6);
    // The unit is played at 10 s. Start and stop times are sent relative to that, so 2 becomes 12
    // and 0 becomes 10; the cycle interval is a duration and stays 2.
    out.node("TimeSensor")
        .field("cycleInterval")
        .time(2)
        .field("startTime")
        .time(2)
        .field("stopTime")
        .time(0)
        .end();
    out.node("Transform").field("rotation").floats({0, 1, 0, 3}).field("scale").floats({1, 2, 3}).end();
    out.node("Form").field("groups").list(2).value(5, 32).value(0xFFFFFFFF, 32).end();
    out.node("Anchor").field("description").string("").field("parameter").list(1).string("a");
    out.field("url").bits("0 1  0 0").string("b.mp4").bits("0 1").value(12, 10).bits("1").end();
    out.node("AcousticScene").field("reverbTime").list(1).time(0.5).field("reverbFreq").list(0).end();
    out.node("Shape").field("appearance").node("Appearance").field("texture").node("PixelTexture");
    // The picture is 2 wide and 1 high. The third value is one less than the number of components,
    // so 2 means 3, and 2 * 1 * 3 bytes make the 48 bits that follow.
    out.field("image").value(2, 12).value(1, 12).value(2, 2).value(0x112233445566, 48).end().end().end();

    CommandStream stream;
    ASSERT_EQ(stream.play(close(out), 10.0), kOk);
    EXPECT_EQ(stream.print(),
              "DEF ID_0 Group { children [ TimeSensor { cycleInterval 2 startTime 12 stopTime 10 } "
              "Transform { rotation 0 1 0 3 scale 1 2 3 } Form { groups [ 5, -1 ] } "
              R"(Anchor { description "" parameter [ "a" ] url [ "b.mp4" "od:12" ] } )"
              "AcousticScene { reverbTime [ 0.5 ] reverbFreq [] } Shape { appearance Appearance { "
              "texture PixelTexture { image 2 1 3 0x112233 0x445566 } } } ] }");
}

TEST(Fields, TakeNoMemoryOnTheStreamsWordAlone)
{
    constexpr uint32_t kHuge = 0x7FFFFFFF;
    BifsWriter weightless = groupOf(2);
    // With 0 bits to a key, reading one brings the end of the unit no nearer. Running out of data
    // cannot stop such a list, so the count itself has to be refused.
    weightless.node("QuantizationParameter").field("keyNbBits").value(0, 32).end();
    const std::pair<BifsWriter, const char*> cases[] = {
        {groupOf(1).node("WorldInfo").field("title").value(31, 5).value(kHuge, 31), "Unexpected EOF"},
        {groupOf(1)
             .node("Shape")
             .field("appearance")
             .node("Appearance")
             .field("texture")
             .node("PixelTexture")
             .field("image")
             .value(0x3FFFFFF, 26),
         "Unexpected EOF"},
        {groupOf(1).node("OrderedGroup").field("order").list(1'000'000), "Unexpected EOF"},
        {weightless.node("ScalarInterpolator").field("key").list(kHuge), "too many list elements"},
    };
    for (const auto& [unit, message] : cases) {
        CommandStream stream;
        // Counting starts once the stream is open, which leaves its set-up out. The smallest claim
        // above, a million floats, would take 4 MB if reserved in advance, so the limit shows
        // whether the decoder believed the count.
        const AllocationCounter heap;
        EXPECT_TRUE(refuses(stream, unit, message));
        EXPECT_LT(heap.bytes(), 1'000'000U);
    }
}

/// Group 0 with Switch 1 and OrderedGroup 2, whose order is 1, 2.
void playTargets(CommandStream& stream)
{
    BifsWriter out = groupOf(2);
    out.node("Switch", 1).end().node("OrderedGroup", 2).field("order").list(2).floats({1, 2}).end();
    ASSERT_EQ(stream.play(close(out)), kOk);
}

TEST(Commands, InsertReplaceAndDelete)
{
    CommandStream stream;
    playTargets(stream);

    BifsWriter out;
    out.bits("  00 00").id(0).bits("10").holding(BI_NDT::k3D).node("Shape", 3).end();
    out.bits("1 00 00").id(0).bits("00").value(1, 8).node("Inline").end();
    // From here the order goes from 1 2 to 1 2 3; then 9 replaces the value at index 1, and
    // deleting the first value leaves 9 3.
    out.bits("1 00 10").inField(2, "OrderedGroup", "order").bits("11").floats({3});
    out.bits("1 10 10").inField(2, "OrderedGroup", "order").bits("00").value(1, 16).floats({9});
    out.bits("1 01 10").inField(2, "OrderedGroup", "order").bits("10");
    // Shape 3 comes from the first command of this same unit, which has not been applied yet. The
    // decoder must know the nodes of earlier commands while it reads later ones.
    out.bits("1").replaceField(2, "OrderedGroup", "children").list(1).use(3);
    out.bits("1 10 00").id(1).holding(BI_NDT::kWorld).node("Transform2D", 1).end();
    // Node 1 is still a Switch in the scene, but the command before this one makes it a
    // Transform2D. The field's code has to be read against the new type.
    out.bits("1").replaceField(1, "Transform2D", "scale").floats({4, 5}).bits("0");

    const std::string before = stream.print();
    const SceneStream::Result result = stream.decodeBuffer(out, 1.5);
    ASSERT_EQ(result.status, kOk);
    EXPECT_EQ(stream.print(), before);
    for (const auto& command : static_cast<SG_UpdateFrame&>(*result.frame).getUpdates())
        EXPECT_EQ(command->time().getValue(), 1500.0);
    EXPECT_TRUE(result.frame->apply(stream.scene()));
    EXPECT_EQ(stream.print(), "DEF ID_0 Group { children [ DEF ID_3 Shape { } Inline { } "
                              "DEF ID_1 Transform2D { scale 4 5 } "
                              "DEF ID_2 OrderedGroup { children [ USE ID_3 ] order [ 9, 3 ] } ] }");
}

TEST(Commands, ThatAreWrongAreRefusedAndLeaveTheStreamUsable)
{
    const auto route = [] { return BifsWriter().bits("00 11 0"); };
    // Node 9 does not exist, a Switch has no children field, whichChoice is not a list, and 11 is
    // past the fields that a Group takes in. A Group gives out one field, children, so a route's
    // reference to it needs no bits and the second identifier follows at once.
    const std::pair<BifsWriter, const char*> cases[] = {
        {BifsWriter(), "invalid Command code"},
        {BifsWriter().bits("00 01"), "invalid insertion Command code"},
        {BifsWriter().bits("01 01"), "invalid deletion Command code"},
        {BifsWriter().bits("01 00").id(9), "invalid node ID in update Node"},
        {BifsWriter().bits("01 00 0000"), "invalid node ID in update Node"},
        {BifsWriter().bits("00 00").id(1).bits("11"), "( no children field )"},
        {BifsWriter().bits("00 00").id(0).bits("01"), "error in indexed Position"},
        {BifsWriter().bits("00 10").inField(1, "Switch", "whichChoice"), "invalid Field ID in update"},
        {BifsWriter().bits("00 10").id(0).bits("11"), "Bad IN field reference in Update"},
        {BifsWriter().bits("10 01").id(0).bits("11"), "invalid field reference in Field Replace command"},
        {BifsWriter().bits("10 00").id(9), "invalid NodeID in Node Replacement"},
        {route().id(9), "Route From Node unreferenced"},
        {route().id(0).id(9), "Route To Node unreferenced"},
        {route().id(0).id(0).bits("11"), "Bad IN field reference in ROUTE"},
        // The node of a unit that fails is discarded, and later units cannot reach it.
        {BifsWriter()
             .bits("00 00")
             .id(0)
             .bits("11")
             .holding(BI_NDT::k3D)
             .node("Shape", 5)
             .end()
             .bits("1 00 01"),
         "invalid insertion Command code"},
        {route().id(5), "invalid from node Name"},
    };
    CommandStream stream;
    playTargets(stream);
    const std::string before = stream.print();
    // The cases share one stream and their order matters: the last one asks for Shape 5, which the
    // case before it defined in a unit that failed.
    for (const auto& [unit, message] : cases)
        EXPECT_TRUE(refuses(stream, unit, message));
    EXPECT_EQ(stream.print(), before);
    EXPECT_EQ(stream.play(BifsWriter().bits("01 00").id(1)), kOk);
}

TEST(Routes, AreDeclaredInsertedReplacedAndDeleted)
{
    CommandStream stream;
    const auto switches = [] {
        BifsWriter out = groupOf(3);
        return out.node("Switch", 1).end().node("Switch", 2).end().node("Switch", 3).end().end().bits("1");
    };
    // The return type has to be a reference. Calls are nested, and if the inner one returned a
    // copy, the second route would go into that copy and be missing from `counted`.
    const auto join = [](BifsWriter& out, uint32_t from, uint32_t to) -> BifsWriter& {
        return out.outField(from, "Switch", "whichChoice").inField(to, "Switch", "whichChoice");
    };
    // Routes are judged by what reaches Switches 2 and 3. A Switch that no route feeds keeps its
    // old value, so the calls below send a different number each time.
    const auto send = [&](int32_t value) {
        EXPECT_EQ(stream.play(BifsWriter().replaceField(1, "Switch", "whichChoice").value(value, 32)), kOk);
        return std::array{stream.get<SG_SFInt32>(2, "whichChoice").getValue(),
                          stream.get<SG_SFInt32>(3, "whichChoice").getValue()};
    };

    EXPECT_TRUE(refuses(stream, switches().bits("0 00000"), "Error while parsing routes"));
    BifsWriter counted = switches();
    // The first 0 chooses a counted list, 00010 makes the count 2 bits wide, and 10 is 2 routes.
    // They form a chain, so the 4 reaches Switch 3 by way of Switch 2.
    join(join(counted.bits("0 00010 10  0"), 1, 2).bits("0"), 2, 3);
    ASSERT_EQ(stream.play(counted), kOk);
    EXPECT_THAT(send(4), ElementsAre(4, 4));

    BifsWriter listed = switches();
    ASSERT_EQ(stream.play(join(listed.bits("1  1").id(8), 1, 2)), kOk);
    EXPECT_THAT(send(5), ElementsAre(5, -1));
    // Route 8 now leads to Switch 3, so Switch 2 stays at 5. The next unit deletes it and adds a
    // route to Switch 2, which gets the 7 while Switch 3 stays at 6.
    ASSERT_EQ(stream.play(join(BifsWriter().bits("10 11").id(8), 1, 3)), kOk);
    EXPECT_THAT(send(6), ElementsAre(5, 6));
    ASSERT_EQ(stream.play(join(BifsWriter().bits("01 11").id(8).bits("1  00 11 0"), 1, 2)), kOk);
    EXPECT_THAT(send(7), ElementsAre(7, 6));

    const LogCapture log;
    EXPECT_EQ(stream.decodeBuffer(BifsWriter().bits("01 11").id(5)).status, kOk);
    EXPECT_TRUE(log.contains("assuming ROUTE_5."));
}

BifsWriter& declareField(BifsWriter& out, SG_Scope scope, SG_Type type)
{
    // A 1 says that a field follows, then come its scope and type. The caller goes on with the
    // name, if the scene has names, and the initial value, if the scope has one, and writes a 0
    // after the last field.
    return out.bits("1").value(static_cast<uint64_t>(scope), 2).value(static_cast<uint64_t>(type), 6);
}

/// A scene with an empty Group 0 and PROTO 0, which has `extraFields` flags before a list of points that its
/// body's node 0 shares.
BifsWriter makePointsScene(uint32_t extraFields)
{
    BifsWriter out;
    out.scene(true).id(0);
    for (uint32_t i = 0; i < extraFields; ++i)
        declareField(out, SG_Scope::kField, SG_Type::kSFBool).bits("0");
    declareField(out, SG_Scope::kExposedField, SG_Type::kMFVec2f).list(0).bits("0  0 0").inProto(true);
    // The points come after the flags, so their index is `extraFields`. A reference has just
    // enough bits for the highest index: none for 0, 2 for 3. Node 0 of the body does not clash
    // with Group 0, as a body has its own identifiers.
    out.node("Coordinate2D", 0).is("point", extraFields, std::bit_width(extraFields)).end();
    out.inProto(false).bits("0 0  0 0  0").top().node("Group", 0);
    return close(out);
}

// Prints the inside of an instance, to show whether a value given to it has reached the node that
// shares it. The identifier must belong to an instance.
std::string printBody(CommandStream& stream, int id)
{
    SG_PrintVisitor printer;
    printer.printNode(*stream.scene().findNodeById(id)->asProto()->getBodyScene().getRootNode());
    return squeeze(printer.getText());
}

TEST(Protos, OutliveTheirUnitButNotTheirScene)
{
    CommandStream stream;
    // The second scene's PROTO0 has wider field references than the first one's.
    for (const uint32_t extraFields : {0U, 3U}) {
        ASSERT_EQ(stream.play(makePointsScene(extraFields)), kOk);
        BifsWriter insertion;
        insertion.bits("00 00").id(0).bits("11").holding(BI_NDT::k3D).instance(0, 1);
        // The reference takes no bits in the first round and 2 in the second. If the first PROTO 0
        // were still in use then, the list would be read from the wrong bit.
        insertion.field(extraFields, std::bit_width(extraFields)).list(3).floats({1, 2, 3, 4, 5, 6}).end();
        ASSERT_EQ(stream.play(insertion), kOk);
        EXPECT_THAT(printBody(stream, 1), HasSubstr("point [ 1 2, 3 4, 5 6 ]"));

        // No field reference is written in either round. The flags have the scope `kField`, which
        // a command cannot change, so the list is the one field to choose from.
        ASSERT_EQ(stream.play(BifsWriter().bits("10 01").id(1).list(1).floats({7, 8})), kOk);
        EXPECT_THAT(printBody(stream, 1), HasSubstr("point [ 7 8 ]"));
    }
    EXPECT_TRUE(refuses(stream, groupOf(1).instance(0).end(), "invalid protoID"));
}

TEST(Protos, LeaveTheNodesThatTheyAreGivenInTheScene)
{
    BifsWriter out;
    declareField(out.scene(true).id(0), SG_Scope::kExposedField, SG_Type::kMFNode).list(0).bits("0  0 0");
    out.inProto(true).node("Transform2D").is("children", 0, 0).end().inProto(false).bits("0 0  0 0  0");
    // The two nodes get their parent inside the body but their identifiers in the scene around it,
    // so a later command can still replace node 3.
    out.top().node("Group").field("children").list(1).instance(0, 1).field(0, 0).list(2);
    out.node("Shape", 2).end().node("Inline", 3).end().end();

    CommandStream stream;
    ASSERT_EQ(stream.play(close(out)), kOk);
    ASSERT_EQ(stream.play(BifsWriter().bits("10 00").id(3).node("Switch", 3).end()), kOk);
    EXPECT_THAT(printBody(stream, 1), HasSubstr("[ DEF ID_2 Shape { } DEF ID_3 Switch { } ]"));
    EXPECT_EQ(stream.scene().findNode("ID_2"), stream.scene().findNodeById(2));
}

TEST(Protos, MapTheFieldsThatAScriptDeclaresOnTheWay)
{
    BifsWriter out;
    declareField(out.scene(true).id(0), SG_Scope::kEventIn, SG_Type::kSFTime).bits("0  0 0");
    out.bits("0").value(80, 7).bits("0 1  1 0").list(1); // A Script with a mask, and its url.
    // The Script's fields grow while it is read: `go` does not exist until the url has been
    // decoded. The 1 1 on the next line, which ties it to the PROTO's field, comes after that. A
    // field count taken beforehand would miss it.
    out.bits("0 0001 1  01").value(static_cast<uint64_t>(SG_Type::kSFTime), 6).name("go").bits("0  0");
    out.bits("0 0  1 1").bits("0 0  0 0  0").top().node("Group");

    CommandStream stream;
    ASSERT_EQ(stream.play(close(out)), kOk);
    EXPECT_THAT(stream.print(), HasSubstr("eventIn SFTime go IS PROTOfield1"));
}

TEST(Protos, HaveNamesMasksRoutesNestedProtosAndAnnotations)
{
    BifsWriter out;
    out.scene(true, true).id(1).name("Outer");
    declareField(out, SG_Scope::kExposedField, SG_Type::kSFInt32).name("level").value(0, 32).bits("0  0");
    out.bits("1").id(2).name("Remote").bits("0  1").list(1).bits("0").string("r.mp4").bits("0 0  0");
    out.inProto(true).instance(2).end();
    out.bits("1  0").value(87, 7).bits("1").id(0).name("IN").bits("1  0  1 1"); // A Switch, with a mask.
    out.bits("1").node("Switch", 1, "OUT").end().inProto(false);
    out.bits("0  1 1 0").outField(0, "Switch", "whichChoice").inField(1, "Switch", "whichChoice").bits("0");
    out.bits("1 0").value(13, 4).value(3, 5).bits("1").value(10, 32).value(17, 32).bits("0");

    out.top().node("Group", 0, "ROOT").field("children").list(2).node("QuantizationParameter").end();
    // The annotation above gives the level 3 bits for the range from 10 to 17, so 5 means 10 + 5 =
    // 15. The value passes to IN through its mask and to OUT by the body's route, where it is read
    // back.
    out.instance(1).field(0, 0).value(5, 3).end();

    CommandStream stream;
    ASSERT_EQ(stream.play(close(out)), kOk);
    const SG_Scene& body = stream.get<SG_MFNode>(0, "children").getNode(1)->asProto()->getBodyScene();
    EXPECT_EQ(body.findNode("OUT")->getFieldAs<SG_SFInt32>("whichChoice")->getValue(), 15);
    EXPECT_THAT(stream.print(), HasSubstr(R"(EXTERNPROTO Remote [ ] [ "r.mp4" ])"));

    // Node 1, its name and PROTO 2 belong to the inside of Outer, so commands on the scene can
    // neither delete the one nor create the other.
    EXPECT_EQ(stream.scene().findNode("OUT"), nullptr);
    EXPECT_TRUE(refuses(stream, BifsWriter().bits("01 00").id(1), "invalid node ID in update Node"));
    EXPECT_TRUE(
        refuses(stream, BifsWriter().bits("10 00").id(0).instance(2), "Couldn't create PROTO Remote"));
}

TEST(Protos, ThatAreWrongAreRefused)
{
    const auto start = [] { return BifsWriter().scene(true).id(0); };
    BifsWriter unknownType = start();
    BifsWriter tooDeep = start();
    // Each round declares a PROTO without fields inside the last one. With the outermost that
    // makes 101 levels, one too many.
    for (int depth = 1; depth <= 100; ++depth)
        tooDeep.bits("0 0 1").id(0);

    CommandStream stream;
    EXPECT_TRUE(refuses(stream, declareField(unknownType, SG_Scope::kEventIn, SG_Type::kMFImage),
                        "Can't create PROTO field"));
    EXPECT_TRUE(refuses(stream, tooDeep, "protos are too deep ( > 100 )"));
    EXPECT_TRUE(refuses(stream, start().bits("0 0 0").node("Shape").is("geometry", 0, 0),
                        "Bad proto field IS reference in PROTO"));
    // An instance of PROTO 0 inside its own body would need the body that is still being read.
    EXPECT_TRUE(refuses(stream, start().bits("0 0 0").instance(0), "Couldn't create PROTO PROTO0"));
    EXPECT_EQ(stream.play(makePointsScene(0)), kOk);
}

} // namespace
