/*
 * Tests the bridge between the scene and an MPEG-J application through the function tables alone,
 * with Application as the other side. The Bridge fixture opens and starts a decoder on a scene
 * with a Group as root; tests add nodes, get handles for them by name, and send, read, route or
 * listen with those handles. Results are checked as status codes, as text from toText(), as the
 * player's recorded calls and as log lines. The last test opens decoders without the fixture, to
 * see each stage of opening fail.
 */
#include "general/scenegraph/SG_NodeCreator.h"
#include "player/media/MPEGJDecoder/ML_MPEGJDecoder.h"
#include "tests/player/media/MPEGJDecoder/Application.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

namespace {

using enum SG_Type;

// Material2D's fields are all exposed, so each has one number as inID and as outID.
constexpr int kColor = 0;
constexpr int kLineProps = 2;
constexpr int kTransparency = 3;
// New nodes are asked for by number: this one comes out as a Shape.
constexpr uintptr_t kShapeType = 81;

MPJValue number(float value)
{
    return {.kind = kMPJFloat, .count = 1, .floats = {value}};
}

MPJValue existingNode(MPJNodeHandle handle)
{
    return {.kind = kMPJNode, .count = 1, .node = {.kind = kMPJExistingNode, .handle = handle}};
}

MPJValue newNode(uintptr_t type, void* source = nullptr)
{
    // Each node made here has the id 77, by which tests find it in the scene. The second source
    // pointer comes back as the source argument of describeNode, so a test can tell which node is
    // being asked about.
    return {.kind = kMPJNode,
            .count = 1,
            .node = {.kind = kMPJNewNode, .type = type, .id = 77, .source = {nullptr, source}}};
}

/// A decoder on a scene of a Group whose children the test adds.
class Bridge : public testing::Test {
protected:
    Bridge()
    {
        scene->setRootNode(SG_NodeCreator().createNode("Group").get());
        EXPECT_EQ(decoder->open({.scene = scene.get()}), kOk);
        // Starting also fills app.scene, which api refers to, so no entry may be called before
        // this.
        EXPECT_EQ(decoder->start(), kOk);
        // Drops the calls made by opening and starting, so that a test sees only those it causes
        // itself.
        app.takeCalls();
    }

    /// The nodes get the ids 1, 2 and so on.
    MPJNodeHandle add(const char* name, const SG_NodeRef& node)
    {
        node->setDEFName(name);
        node->setNodeId(++m_lastId);
        scene->getRootNode()->getFieldAs<SG_MFNode>("children")->appendNode(node.get());
        return app.find(name);
    }

    MPJNodeHandle add(const char* name, const char* type = "Material2D")
    {
        return add(name, SG_NodeCreator().createNode(type));
    }

    /// A node whose only field has the type.
    MPJNodeHandle add(SG_Type type)
    {
        auto field = SG_Field::makeField(type, "only");
        // An exposed field counts both as input and as output, so number 0 serves for sending and
        // for reading.
        field->setScope(SG_Scope::kExposedField);
        const SG_NodeRef node = SG_makeNode<SG_Node>("Test");
        node->appendField(std::move(field));
        return add("Test", node);
    }

    MPJStatus send(MPJNodeHandle node, int inID, const MPJValue& value) const
    {
        return app.scene.sendEventIn(node, inID, &value);
    }

    /// What each entry that takes a handle answers.
    std::vector<MPJStatus> useEveryWay(MPJNodeHandle node) const
    {
        MPJValue value{};
        int32_t type = 0;
        // Braced initializers are evaluated left to right, so listening starts before it is
        // stopped and the answers keep this order. The tests compare against vectors of six for
        // these six entries.
        return {send(node, kTransparency, number(1)),  api.readEventOut(node, kColor, &value),
                api.startListenEventOut(node, kColor), api.stopListenEventOut(node, kColor),
                api.getNodeType(node, &type),          api.modifyRouteTo(node, kColor, node, kColor, 1)};
    }

    // Members are destroyed in reverse order: the decoder goes first, then the scene, then app,
    // which must outlive the decoder. Tests that need another order reset the decoder or the scene
    // themselves.
    LogCapture log;
    Application app;
    const MPJSceneDispatchTable& api = app.scene;
    std::unique_ptr<SG_Scene> scene = std::make_unique<SG_Scene>();
    std::optional<ML_MPEGJDecoder> decoder{std::in_place};

private:
    int m_lastId = 0;
};

TEST_F(Bridge, FindsNodesAndCountsFieldsByScope)
{
    const MPJNodeHandle mover = add("Mover", "Transform2D");
    EXPECT_NE(mover, 0u);
    EXPECT_EQ(app.find("Mover"), mover);
    int32_t found = 0;
    EXPECT_EQ(api.getNodeType(mover, &found), kMPJOk);
    EXPECT_EQ(found, -1);

    // Two eventIns come before the exposed fields.
    EXPECT_EQ(send(mover, 4, number(2)), kMPJOk);
    // An outID leaves the eventIns out of the count, so inID 4 and outID 2 mean the same field.
    EXPECT_EQ(scene->findNode("Mover")->getFieldAs<SG_SFFloat>("rotationAngle")->getValue(), 2);
    EXPECT_EQ(app.read(mover, 2), "3:2");

    MPJNodeHandle none = 0;
    EXPECT_EQ(api.findNode(0, 1, &none), kMPJNoScene);
    // With a valid context, a missing node, a null pointer and a number out of range all answer
    // kMPJFailed. As an inID, 8 is the first number past the end, as is 6 for the outID read
    // below.
    for (const MPJStatus status :
         {api.findNode(api.context, 9, &none), api.findNode(api.context, 1, nullptr),
          api.getNodeIDFromName(app.terminal, "Nobody", &found),
          api.getNodeIDFromName(app.terminal, "Mover", nullptr), api.readEventOut(mover, 0, nullptr),
          api.sendEventIn(mover, 4, nullptr), send(mover, 8, number(1)), send(mover, -1, number(1))})
        EXPECT_EQ(status, kMPJFailed);
    EXPECT_EQ(app.read(mover, 6), "");
    for (const char* line : {"findNode node is null !!", "findNode outNodeHandle is null !!",
                             "No node found with name (Nobody)", "inID not found", "outID not found"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(Bridge, CarriesEveryTypeBothWays)
{
    char text[] = "text";
    struct Case {
        SG_Type single;
        std::optional<SG_Type> list;
        MPJValue value;
        std::string contents;
    };
    // The values show what is carried: a boolean of 7 comes back as 1, floats beyond the kind's
    // own components (the 9s) are dropped, and 1e100 would not survive a detour through float. The
    // string at text + 4 is empty and comes back as null. String and URL types are crossed between
    // the columns, as both share kind 7.
    for (const Case& test : {
             Case{kSFBool, {}, {.kind = 1, .count = 1, .boolean = 7}, "1"},
             Case{kSFColor, kMFColor, {.kind = 2, .count = 1, .floats = {1, 0.5, 0, 9}}, "1 0.5 0"},
             Case{kSFFloat, kMFFloat, number(1.5), "1.5"},
             Case{kSFInt32, kMFInt32, {.kind = 4, .count = 1, .integer = -3}, "-3"},
             Case{kSFRotation, kMFRotation, {.kind = 6, .count = 1, .floats = {1, 2, 3, 4}}, "1 2 3 4"},
             Case{kSFString, kMFURL, {.kind = 7, .count = 1, .text = text}, "text"},
             Case{kSFURL, kMFString, {.kind = 7, .count = 1, .text = text + 4}, "null"},
             Case{kSFTime, kMFTime, {.kind = 8, .count = 1, .time = 1e100}, "1e+100"},
             Case{kSFVec2f, kMFVec2f, {.kind = 9, .count = 1, .floats = {1, 2, 9, 9}}, "1 2"},
             Case{kSFVec3f, kMFVec3f, {.kind = 10, .count = 1, .floats = {1, 2, 3, 9}}, "1 2 3"},
         }) {
        SCOPED_TRACE(SG_getTypeName(test.single));
        const std::string kind = std::to_string(test.value.kind) + ":";
        MPJValue elements[] = {test.value, test.value};
        MPJValue both{.kind = test.value.kind, .count = 2, .isMultiple = 1, .elements = elements};

        const MPJNodeHandle single = add(test.single);
        EXPECT_EQ(send(single, 0, test.value), kMPJOk);
        EXPECT_EQ(send(single, 0, both), kMPJFailed);
        EXPECT_EQ(send(single, 0, existingNode(0)), kMPJFailed);
        // Read after the two refused sends, so it also shows that they left the value alone.
        EXPECT_EQ(app.read(single, 0), kind + test.contents);
        if (!test.list)
            continue;

        const MPJNodeHandle list = add(*test.list);
        EXPECT_EQ(app.read(list, 0), kind + "[]");
        EXPECT_EQ(send(list, 0, both), kMPJOk);
        EXPECT_EQ(send(list, 0, test.value), kMPJFailed);
        // A count of 2 without elements must be refused, not followed.
        both.elements = nullptr;
        EXPECT_EQ(send(list, 0, both), kMPJFailed);
        MPJValue value{};
        for (int twice = 0; twice < 2; ++twice) // The second must release the first.
            EXPECT_EQ(api.readEventOut(list, 0, &value), kMPJOk);
        EXPECT_EQ(toText(value), kind + "[" + test.contents + "," + test.contents + "]");
        MPJReleaseValue(&value);
    }

    // These two types are supported in neither direction. A list of nodes, tried next, is refused
    // only for sending; MovesExistingNodes reads one.
    for (const SG_Type type : {kSFImage, kMFBool}) {
        const MPJNodeHandle node = add(type);
        EXPECT_EQ(send(node, 0, {.kind = kMPJBool, .isMultiple = 1}), kMPJFailed);
        EXPECT_EQ(app.read(node, 0), "");
    }
    EXPECT_EQ(send(add(kMFNode), 0, {.kind = kMPJNode, .isMultiple = 1}), kMPJFailed);
    for (const char* line :
         {"fieldValue doesn't match with SG_Type", "SFImage stuff not supported by MPEG-J !",
          "MFBool stuff not supported", "MFNode stuff not yet implemented", "fieldType not managed = (9)"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(Bridge, MovesExistingNodes)
{
    const MPJNodeHandle holder = add("Holder");
    const MPJNodeHandle held = add("Held");
    EXPECT_EQ(send(holder, kLineProps, existingNode(held)), kMPJOk);
    // Holder already holds Held, so the reverse would close a loop.
    EXPECT_EQ(send(held, kLineProps, existingNode(holder)), kMPJFailed) << "a cycle";

    MPJValue value{};
    ASSERT_EQ(api.readEventOut(holder, kLineProps, &value), kMPJOk);
    EXPECT_EQ(toText(value), "5:2");
    // The handle read from the field is good for sending too: the change shows up in Held itself.
    EXPECT_EQ(send(value.node.handle, kTransparency, number(1)), kMPJOk);
    EXPECT_EQ(app.read(held, kTransparency), "3:1");

    // The handle 0 empties the field and is not treated as a bad node here.
    EXPECT_EQ(send(holder, kLineProps, existingNode(0)), kMPJOk);
    EXPECT_EQ(app.read(holder, kLineProps), "5:null");

    // The root gets a known id so that findNode() can look it up.
    scene->getRootNode()->setNodeId(0);
    MPJNodeHandle root = 0;
    ASSERT_EQ(api.findNode(api.context, 0, &root), kMPJOk);
    EXPECT_EQ(app.read(root, 0), "5:[1,2]");
}

TEST_F(Bridge, BuildsNewNodesFromTheLibrarysDescription)
{
    constexpr uintptr_t kTextType = 89;
    const MPJNodeHandle holder = add("Holder");
    int textSource = 0;
    // Asked about field after field of a node being built; a value left untouched gives the field
    // nothing. The null source is the outer Shape, whose field 1 becomes a Text. That node's own
    // source then marks the second round, in which field 0 receives a list of one string.
    app.describeNode = [&](void* source, int index, MPJValue& value) {
        if (!source && index == 1)
            value = newNode(kTextType, &textSource);
        if (source == &textSource && index == 0) {
            value = {.kind = kMPJString, .count = 1, .isMultiple = 1};
            // On the heap, because the decoder reads the list after this callback has returned.
            value.elements = static_cast<MPJValue*>(calloc(1, sizeof(MPJValue)));
            value.elements->text = strdup("hello");
        }
        return kMPJOk;
    };
    ASSERT_EQ(send(holder, kLineProps, newNode(kShapeType)), kMPJOk);
    const SG_Node* shape = scene->findNodeById(77);
    ASSERT_EQ(shape->getTypeName(), "Shape");
    const SG_Node* text = shape->getFieldAs<SG_SFNode>("geometry")->getValue();
    ASSERT_EQ(text->getTypeName(), "Text");
    EXPECT_EQ(*text->getFieldAs<SG_MFString>("string")->getString(0), "hello");

    for (const uintptr_t type : {uintptr_t{0}, uintptr_t{119}, UINTPTR_MAX})
        EXPECT_EQ(send(holder, kLineProps, newNode(type)), kMPJFailed);
    EXPECT_EQ(log.count("typeName==NULL"), 3u);
    EXPECT_EQ(send(holder, kLineProps, {.kind = kMPJNode, .node = {.kind = 2}}), kMPJFailed);

    // Answers every field, whichever node it belongs to, with another Shape of the same id.
    app.describeNode = [](void*, int, MPJValue& value) {
        value = newNode(kShapeType);
        return kMPJOk;
    };
    EXPECT_EQ(send(holder, kLineProps, newNode(kShapeType)), kMPJFailed) << "a node that holds itself twice";
    app.describeNode = [](void*, int, MPJValue&) { return kMPJOutOfMemory; };
    EXPECT_EQ(send(holder, kLineProps, newNode(kShapeType)), kMPJOutOfMemory);
    // Cleared in the player's live block; app.scene is only a copy, so changing that would have no
    // effect on the decoder.
    app.terminal->scene.getNewFieldValue = nullptr;
    EXPECT_EQ(send(holder, kLineProps, newNode(kShapeType)), kMPJNoCallback);
    // The first Shape is still the one found under id 77, so none of the failed sends has put
    // another in its place.
    EXPECT_EQ(scene->findNodeById(77), shape);
}

TEST_F(Bridge, RoutesAndListens)
{
    const MPJNodeHandle from = add("From");
    const MPJNodeHandle to = add("To", "Transform2D");
    // Each value travels in a cascade of its own; what comes back is the calls it caused.
    const auto pass = [&](float value) {
        scene->nextCascade();
        send(from, kTransparency, number(value));
        return app.takeCalls();
    };
    // A colour cannot be routed to inID 4, which takes a float. The last argument adds the route
    // when 1 and removes it when 0.
    EXPECT_EQ(api.modifyRouteTo(from, kColor, to, 4, 1), kMPJFailed);
    EXPECT_EQ(api.modifyRouteTo(from, kTransparency, 0, 4, 1), kMPJBadNode);
    EXPECT_EQ(api.modifyRouteTo(from, kTransparency, to, 4, 1), kMPJOk);
    // Both calls answer kMPJFailed, yet the listener is in place, and asking twice does not double
    // the event: the next pass reports it once.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(api.startListenEventOut(to, 2), kMPJFailed);
    EXPECT_EQ(pass(1), "event 2 3:1");

    // Stopping from inside the notification must not disturb the event under way, which is still
    // noted; the one after it stays silent.
    app.onEventOut = [&] { api.stopListenEventOut(to, 2); };
    EXPECT_EQ(pass(2), "event 2 3:2");
    EXPECT_EQ(pass(3), "");
    EXPECT_EQ(api.modifyRouteTo(from, kTransparency, to, 4, 0), kMPJOk);
    pass(4);
    // Still 3, the value from before the route was removed: the 4 has not arrived.
    EXPECT_EQ(app.read(to, 2), "3:3");

    app.terminal->scene.eventOutNotification = nullptr;
    api.startListenEventOut(from, kTransparency);
    pass(5);
    EXPECT_TRUE(log.contains("t->eventOutNotification not set"));
}

TEST_F(Bridge, RefusesHandlesThatHaveEnded)
{
    const std::vector badNode(6, kMPJBadNode);
    EXPECT_EQ(useEveryWay(0), badNode);
    EXPECT_EQ(useEveryWay(12345), badNode);

    const MPJNodeHandle deleted = add("Deleted");
    api.startListenEventOut(deleted, kLineProps);
    // The listener must go with the node without a last event, hence the empty log below.
    scene->deleteNode(scene->findNode("Deleted"));
    EXPECT_EQ(useEveryWay(deleted), badNode);
    EXPECT_EQ(app.takeCalls(), "");

    // The root is replaced from inside a call on the handle, and the node lives on in the new scene.
    const MPJNodeHandle old = add("Kept");
    // Holds a reference of its own, so that the node survives when the old root and its children
    // are dropped.
    const SG_NodeRef kept(scene->findNode("Kept"));
    api.startListenEventOut(old, kTransparency);
    app.onEventOut = [&] { scene->setRootNode(kept.get()); };
    EXPECT_EQ(send(old, kTransparency, number(1)), kMPJOk);
    // The hook replaces the root before the event is noted, so the scene change comes first. The
    // send that started it all still ends with kMPJOk, although its handle has become invalid on
    // the way.
    EXPECT_EQ(app.takeCalls(), "scene 1; event 3 3:1");
    const MPJNodeHandle fresh = app.find("Kept");
    EXPECT_EQ(useEveryWay(old), badNode);
    EXPECT_EQ(send(fresh, kTransparency, number(0)), kMPJOk);
    EXPECT_EQ(app.takeCalls(), "") << "the listener has gone with its handle";

    int32_t id = 0;
    MPJNodeHandle none = 0;
    const auto expectNoScene = [&] {
        EXPECT_EQ(api.findNode(api.context, 2, &none), kMPJNoScene);
        EXPECT_EQ(api.getNodeIDFromName(app.terminal, "Kept", &id), kMPJNoScene);
    };
    // Two endings with different answers: without its scene a live decoder reports kMPJNoScene for
    // the handle, and once the decoder has gone too, the handle itself is unknown. Lookups by id
    // or name answer kMPJNoScene in both.
    scene.reset();
    EXPECT_EQ(useEveryWay(fresh), std::vector(6, kMPJNoScene));
    expectNoScene();
    decoder.reset();
    EXPECT_EQ(useEveryWay(fresh), badNode);
    expectNoScene();
}

TEST_F(Bridge, CloseMayWaitForAThreadThatWaitsForTheScene)
{
    const MPJNodeHandle node = add("Node");
    // This thread keeps the scene locked to the end of the test, so the send in the other thread
    // cannot get at the scene. Closing then waits for that thread in join(), which returns only if
    // the send gives up with kMPJNoScene. Without that, both threads would wait for ever.
    const std::scoped_lock lock(*scene);
    MPJStatus status = kMPJOk;
    std::thread thread([&] { status = send(node, kTransparency, number(1)); });
    app.onClose = [&] {
        // The thread that holds the lock can still read during close, and sees 0, as the other
        // thread's 1 was not written.
        EXPECT_EQ(app.read(node, kTransparency), "3:0");
        thread.join();
    };
    decoder.reset();
    EXPECT_EQ(status, kMPJNoScene);
}

TEST(MPEGJDecoder, AFailedOpenUndoesItself)
{
    struct Case {
        MPJStatus terminalTable, init, sceneTable;
        bool hasScene;
        const char* calls;
        const char* error;
    };
    // Each row fails one stage later than the one before, and the calls show what has to be
    // undone: nothing before init, no close after an init that failed, and a close once init has
    // succeeded.
    for (const Case& test : {
             Case{kMPJNoCallback, kMPJOk, kMPJOk, true, "", "mpegj library, MPJErr=6"},
             Case{kMPJOk, kMPJFailed, kMPJOk, true, "init", "Fails on initialization of terminal"},
             Case{kMPJOk, kMPJOk, kMPJOk, false, "init; close", "no scene"},
             Case{kMPJOk, kMPJOk, kMPJOutOfMemory, true, "init; close", "mpegj library, MPJErr=5"},
         }) {
        const LogCapture log;
        Application app;
        // Result 0 answers the exchange of the terminal table, result 1 that of the scene table.
        app.exchangeResults[0] = test.terminalTable;
        app.initResult = test.init;
        app.exchangeResults[1] = test.sceneTable;
        SG_Scene scene;
        ML_DecoderSetupTable table{.version = kDecoderInterfaceVersion};
        ASSERT_EQ(ML_MPEGJDecoder_Setup(&table), kOk);
        const ML_DecoderOpenParams params{.scene = test.hasScene ? &scene : nullptr};
        EXPECT_EQ(table.open(&table, &params), kInternalError);
        // A listener left on the scene by the failed open would now add a scene call to the log.
        scene.setRootNode(nullptr);
        EXPECT_EQ(app.takeCalls(), test.calls);
        EXPECT_TRUE(log.contains(test.error)) << log.text();
    }

    UT_DecodedUnit decoded;
    // This decoder was never opened, so it has to refuse to decode.
    EXPECT_EQ(ML_MPEGJDecoder().decode(0.0, 0, decoded), kNotReady);
}

} // namespace
