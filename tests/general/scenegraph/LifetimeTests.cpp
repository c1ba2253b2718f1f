// These say most under AddressSanitizer.

#include "tests/general/scenegraph/SceneFixture.h"

namespace {

using Lifetime = SceneFixture;

// The list is emptied first, then its observers are told, and only then is the node released, so
// an observer may still use a node the field no longer holds.
TEST_F(Lifetime, ANodeGoesWithItsLastOwnerAfterThatHasNotified)
{
    SG_SFNode single("single", create("Box").get());
    SG_MFNode list;
    list.appendNode(single.getValue());
    const SG_WeakNode box = single.getValue();
    single.setValue(box.get());
    single.setValue(nullptr);
    ASSERT_TRUE(box);

    Watcher watcher;
    watcher.onUpdate = [&](SG_Field*) { EXPECT_TRUE(box && list.getCount() == 0); };
    list.addObserver(watcher);
    list.setValues({});
    EXPECT_EQ(watcher.updates, 1);
    EXPECT_TRUE(box.isExpired());
}

// With the handle gone, the pin still lets the dead node's fields be read, but the scene no longer
// finds its name and no list takes it back.
TEST_F(Lifetime, AHandleKeepsANodeAliveButAPinOnlyItsMemory)
{
    play("DEF G Group { children DEF C Circle { radius 5 } }");
    SG_NodeRef handle(&node("C"));
    const SG_NodePin pin(handle.get());
    field<SG_MFNode>("G", "children").removeElement(0);
    EXPECT_FALSE(pin->isDeleted());

    handle.reset();
    EXPECT_TRUE(pin->isDeleted());
    EXPECT_EQ(scene.findNode("C"), nullptr);
    EXPECT_EQ(textOf(pin->getField(0)), "5");
    EXPECT_FALSE(field<SG_MFNode>("G", "children").appendNode(pin.get()));
}

TEST_F(Lifetime, DestroyTellsObserversAndThenTakesTheNodeFromEveryOwner)
{
    play("DEF G Group { children [ DEF C Circle {} DEF S Shape { geometry USE C } USE C ] }");
    Watcher watcher;
    // All three owners, two entries in G and the geometry of S, are still attached when the
    // observer hears of the deletion.
    watcher.onDeleted = [&](SG_Node* dying) {
        EXPECT_EQ(dying->getOwners().size(), 3U);
        dying->removeObserver(watcher);
    };
    node("C").addObserver(watcher);
    node("C").destroy();

    EXPECT_EQ(watcher.deletions, 1);
    EXPECT_EQ(childrenOf(node("G")).getCount(), 1);
    EXPECT_EQ(value("S", "geometry"), "NULL");
    EXPECT_EQ(scene.getDEFTable().size(), 2U);
    EXPECT_EQ(log.problems(), "");
}

// Node and field must outlast the notification that deletes them: the value still reads 2 and the
// observer is taken off after the deletion. The route then delivers nothing, which leaves B at 1.
TEST_F(Lifetime, ANodeMayBeDeletedInsideItsOwnFieldsNotification)
{
    play("Group { children [ DEF A Circle {} DEF B Circle {} ] } ROUTE A.radius TO B.radius");
    Watcher deleter;
    deleter.onUpdate = [&](SG_Field* changed) {
        scene.deleteNode(&node("A"));
        EXPECT_EQ(textOf(changed), "2");
        changed->removeObserver(deleter);
    };
    field<SG_SFFloat>("A", "radius").addObserver(deleter);
    field<SG_SFFloat>("A", "radius").setValue(2);
    EXPECT_EQ(deleter.updates, 1);
    EXPECT_EQ(value("B", "radius"), "1");
    EXPECT_EQ(log.problems(), "");
}

TEST_F(Lifetime, FreeingWaitsForTheOutermostScopeAndTakesObjectsFirst)
{
    play("DEF G Group { children DEF C Circle {} }");
    SG_Node* circle = &node("C");
    std::string seen;
    const auto look = [&](SG_Node* dead) { seen = dead->getTypeName(); };
    {
        const SG_DeferredFree frame;
        {
            const SG_DeferredFree event;
            scene.setRootNode(nullptr);
            // The deleter reads the circle's type name when the shared pointer is destroyed, so
            // disposed objects have to go before the memory of dead nodes.
            SG_DeferredFree::dispose(std::make_unique<std::shared_ptr<SG_Node>>(circle, look));
        }
        // The inner scope has closed, yet nothing is freed, so the deleted circle can still be
        // written.
        EXPECT_TRUE(circle->isDeleted());
        circle->getFieldAs<SG_SFFloat>("radius")->setValue(3);
        EXPECT_EQ(seen, "");
    }
    EXPECT_EQ(seen, "Circle");
}

TEST_F(Lifetime, AFieldWithoutASceneLeavesTheNodesSceneAlone)
{
    play("DEF G Group { children DEF C Circle {} }");
    // Neither temporary belongs to a scene, so destroying it must not clear the scene that C has
    // through G.
    childrenOf(node("G")).getElementField(0).reset();
    childrenOf(node("G")).clone().reset();
    EXPECT_EQ(node("C").getScene(), &scene);
}

TEST_F(Lifetime, TheSceneMayGoBeforeItsNodesAndItsParser)
{
    auto other = std::make_unique<SG_Scene>();
    parse("PROTO P [] { Group {} } Group { children [ DEF KEPT Circle {} DEF LOST P {} ] }")->apply(*other);
    const SG_NodeRef kept(other->findNode("KEPT"));
    Watcher watcher;
    other->addObserver(watcher);
    // reset() empties the unique_ptr before it destroys the scene, so the callback needs the raw
    // pointer captured beforehand; other.get() would give it null.
    watcher.onDeleted = [&watcher, dying = other.get()](SG_Node*) { dying->removeObserver(watcher); };
    other.reset();
    EXPECT_EQ(watcher.deletions, 1);
    EXPECT_EQ(kept->getScene(), nullptr);
    EXPECT_EQ(log.problems(), "");

    // The handle kept KEPT alive, so the parser still resolves it; LOST and P went with the scene.
    play("Group { children [ USE KEPT USE LOST P {} ] }");
    EXPECT_EQ(childrenOf(*scene.getRootNode()).getCount(), 1);
    EXPECT_TRUE(log.contains("no node previously DEFed with LOST"));
    EXPECT_TRUE(log.contains("invalid node name 'P'"));
}

TEST_F(Lifetime, TheDepthOfATreeIsLimitedButOldDepthIsForgotten)
{
    const SG_NodeRef root = create("Group");
    SG_Node* leaf = root.get();
    int depth = 1;
    // Depth counts the root as 1 and grows with each append accepted; the first refusal ends the
    // loop. The handle next holds a new group until its parent owns it.
    for (SG_NodeRef next; childrenOf(*leaf).appendNode((next = create("Group")).get()); leaf = next.get())
        ++depth;
    EXPECT_EQ(depth, SG_Node::kMaxDepth);

    const SG_NodeRef above = create("Group");
    EXPECT_FALSE(childrenOf(*above).appendNode(root.get()));
    // Once cleared, root is one level deep again, so the append refused above succeeds.
    childrenOf(*root).clear();
    EXPECT_TRUE(childrenOf(*above).appendNode(root.get()));
}

TEST_F(Lifetime, SharedSubtreesAreWalkedAndCopiedOnce)
{
    // Two to the power of 60 paths lead to the circle.
    std::string text = "DEF N0 Circle {}";
    // Level 1 gives a group N1 with N0 defined once and used once more.
    for (int level = 1; level <= 60; ++level)
        text = UT_format("DEF N%d Group { children [ %s USE N%d ] }", level, text.c_str(), level - 1);
    play(text);
    node("N0").setNodeId(7);
    EXPECT_EQ(scene.findNodeById(7), &node("N0"));
    EXPECT_EQ(scene.findNodeById(8), nullptr);
    // N1 lies below N60, so this append would close a cycle.
    EXPECT_FALSE(childrenOf(node("N1")).appendNode(&node("N60")));
    EXPECT_TRUE(childrenOf(node("N1")).appendNode(create("Group").get()));

    SG_NodeCopies copies;
    const SG_NodeRef copy = node("N60").clone(copies);
    // N0 to N60 are 61 nodes; the group added to N1 makes 62.
    EXPECT_EQ(copies.size(), 62U);
    EXPECT_EQ(childrenOf(*copy).getNode(0), childrenOf(*copy).getNode(1));
    EXPECT_EQ(copies.at(&node("N0"))->getNodeId(), SG_Node::kNoId);
    EXPECT_EQ(copy->getDEFName(), "N60");
}

TEST_F(Lifetime, OwnersMayLeaveInAnyOrder)
{
    const SG_NodeRef box = create("Box");
    std::array<SG_SFNode, 9> fields;
    std::vector<SG_Field*> expected;
    for (SG_SFNode& owner : fields) {
        owner.setValue(box.get());
        expected.push_back(&owner);
    }
    // Owners leave from the middle, the front and the back, and those that remain must keep the
    // order in which they came.
    for (const size_t index : {2, 0, 7, 1, 3, 8, 5, 4, 6}) {
        fields[index].setValue(nullptr);
        std::erase(expected, &fields[index]);
        EXPECT_TRUE(std::ranges::equal(box->getOwners(), expected)) << index;
    }

    // One owner is kept apart from a list of them; the list may empty and fill again.
    for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2}, {2, 1, 0}, {1, 0, 2}}) {
        expected = {&fields[0], &fields[1], &fields[2]};
        for (SG_Field* owner : expected)
            static_cast<SG_SFNode*>(owner)->setValue(box.get());
        for (const size_t index : order) {
            fields[index].setValue(nullptr);
            std::erase(expected, &fields[index]);
            EXPECT_TRUE(std::ranges::equal(box->getOwners(), expected)) << index;
        }
        fields[1].setValue(box.get());
        EXPECT_TRUE(std::ranges::equal(box->getOwners(), std::array{&fields[1]}));
        fields[1].setValue(nullptr);
        EXPECT_TRUE(box->getOwners().empty());
    }
}

TEST_F(Lifetime, LongChainsAreFreedWithoutRecursion)
{
    // If each link freed the next from its own destructor, this many nested calls could overflow
    // the stack.
    constexpr int kLength = 200'000;
    SG_UpdateFrame frames(0);
    for (int i = 0; i < kLength; ++i) {
        frames.append(std::make_unique<SG_UpdateFrame>(i));
        scene.addRoute(std::make_unique<SG_Route>());
    }
    frames.clear();
    frames.append(std::make_unique<SG_UpdateFrame>(1));
    EXPECT_EQ(frames.getNext()->getNext(), nullptr);

    parse(repeated("Anim {}", 40'000));
    const SG_WeakNode second = parser.getAnimList()->getNext();
    parser.reset();
    EXPECT_TRUE(second.isExpired());
}

} // namespace
