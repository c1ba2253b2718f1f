// Random scenes in which sensors, timers and Inlines fire commands that change and delete each other.

#include "general/os/OS_Clock.h"
#include "tests/support/presenter/Stage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

/// Writes one scene, and then names its nodes for changes. Many of its routes and commands miss their target.
class SceneMaker {
public:
    // The seed decides all draws, so the number in a failure message is enough to get the scene
    // again.
    SceneMaker(uint32_t seed, std::string inlineUrl) : m_random(seed), m_inlineUrl(std::move(inlineUrl)) {}

    std::string makeScene()
    {
        // The root becomes N0. It is defined before any other node, so the list of types is never
        // empty when a name is drawn from it, and makeScene() has to run before changeField().
        std::string text = define("Group") + "{ children [ ";
        for (int i = 0; i < 8; ++i)
            text += makeNode(3);
        // Nodes inside commands get no names: they are not in the scene yet, and m_types must list
        // only what the scene text defines. The flag is not set back, so a maker is good for one
        // scene.
        m_nameNodes = false;
        std::string routes;
        for (int i = 0; i < 6; ++i) {
            const std::string commands = makeCommand() + makeCommand();
            text += UT_format("DEF C%d Conditional { buffer %s } ", i, quote(commands).c_str());
            // Activation is listed twice and so is drawn two times in three. The routes are
            // collected and put after the nodes, since a trigger may be a Conditional that is
            // defined later.
            for (int route = 0; route < 2; ++route)
                routes += UT_format("ROUTE %s TO C%d.%s ", makeTrigger().c_str(), i,
                                    pick({"activate", "activate", "reverseActivate"}));
        }
        return text + "] } " + routes;
    }

    /// As a route would: without a command, which has the whole frame drawn again.
    void changeField(Stage& stage)
    {
        // A command may have deleted the node by now.
        SG_Node* node = stage.graph().findNode(anyNode());
        if (!node)
            return;
        const auto number = [this](int low, int high) {
            return static_cast<float>(low + below(static_cast<size_t>(high - low)));
        };
        // Setting a value can fire a route whose command deletes this node. Its memory has to last
        // until setValue() has returned.
        const SG_DeferredFree deferred;
        if (auto* choice = node->getFieldAs<SG_SFInt32>("whichChoice"))
            choice->setValue(below(4) - 1);
        else if (auto* translation = node->getFieldAs<SG_SFVec2f>("translation"))
            translation->setValue(SG_SFVec2f::Value{number(-150, 150), number(-150, 150)});
        else if (auto* size = node->getFieldAs<SG_SFVec2f>("size"))
            size->setValue(SG_SFVec2f::Value{number(0, 300), number(0, 300)});
        else if (auto* order = node->getFieldAs<SG_MFFloat>("order"))
            order->setValues(std::vector{number(0, 4), number(0, 4), number(0, 4)});
        else if (auto* bind = node->getFieldAs<SG_SFBool>("set_bind"))
            bind->setValue(below(2) == 0);
    }

    // The result lies between 0 and limit - 1; the limit must not be 0.
    int below(size_t limit) { return static_cast<int>(m_random() % limit); }

private:
    const char* pick(std::initializer_list<const char*> choices)
    {
        // An entry that is listed twice is twice as likely. The pointers stay valid after the list
        // is gone, because they point to string literals.
        return choices.begin()[below(choices.size())];
    }

    static std::string quote(std::string_view text)
    {
        std::string quoted = "\"";
        for (const char character : text) {
            // Commands are quoted twice, first a value within a command and then the whole command
            // as a buffer. A quote inside the value becomes \" in the first round and \\\" in the
            // second.
            if (character == '"' || character == '\\')
                quoted += '\\';
            quoted += character;
        }
        return quoted + '"';
    }

    std::string makePair(int low, int high)
    {
        // The first number is drawn in a statement of its own, since the order in which arguments
        // are evaluated is open and the seed would not fix the pair otherwise. The upper limit is
        // excluded.
        const int first = low + below(static_cast<size_t>(high - low));
        return UT_format("%d %d ", first, low + below(static_cast<size_t>(high - low)));
    }

    const char* makeColor() { return pick({"1 0 0", "0 1 0", "0 0 1", "1 1 0", "0 1 1", "1 0 1"}); }

    std::string define(const std::string& type)
    {
        if (!m_nameNodes)
            return type + " ";
        // A node's number is its index in m_types, so a name leads straight to its type. A group
        // is entered before its children are made, so a child may USE a group that it lies in.
        m_types.push_back(type);
        return UT_format("DEF N%zu %s ", m_types.size() - 1, type.c_str());
    }

    std::string anyNode() { return UT_format("N%d", below(m_types.size())); }

    /// A geometry outside a Shape would draw in whatever colour was set last.
    std::string anyChild()
    {
        const auto index = static_cast<size_t>(below(m_types.size()));
        return UT_format("N%zu", m_types[index] == "Rectangle" ? 0 : index);
    }

    /// The first node of that type from a random one on, or any node.
    std::string nodeOf(std::string_view type)
    {
        const auto first = static_cast<size_t>(below(m_types.size()));
        // The search wraps round: with five nodes and a start at 3 it looks at 3, 4, 0, 1 and 2.
        // If the type is missing, the name of any node is given, and the route or command may then
        // miss.
        for (size_t i = 0; i < m_types.size(); ++i) {
            if (m_types[(first + i) % m_types.size()] == type)
                return UT_format("N%zu", (first + i) % m_types.size());
        }
        return anyNode();
    }

    std::string makeGroup(const std::string& type, const std::string& fields, int depth)
    {
        std::string text = define(type) + "{ " + fields + (type == "Switch" ? "choice [ " : "children [ ");
        for (int count = 1 + below(3); count > 0; --count)
            text += makeNode(depth - 1);
        return text + "] } ";
    }

    std::string makeBackground() { return define("Background2D") + "{ backColor " + makeColor() + " } "; }

    std::string makeNode(int depth)
    {
        // At depth 0 only the first nine cases can come up, none of which makes a group, and so
        // the recursion ends. Cases 6 to 8 fall to the rectangle.
        switch (below(depth > 0 ? 16 : 9)) {
        case 0: return define("TouchSensor") + "{ } ";
        case 1: return define("TimeSensor") + UT_format("{ startTime 0.%d cycleInterval 0.1 } ", below(9));
        case 2: return makeBackground();
        case 3: return "USE " + anyChild() + " ";
        case 4: return define("Inline") + "{ url " + quote(m_inlineUrl) + " } ";
        case 5:
            return define(pick({"MediaSensor", "MediaControl", "AnimationStream"})) + "{ url "
                   + quote(m_inlineUrl) + " } ";
        case 9: return makeGroup("Group", "", depth);
        case 10: return makeGroup("OrderedGroup", "order [ " + makePair(0, 4) + "] ", depth);
        case 11:
        case 12: return makeGroup("Switch", UT_format("whichChoice %d ", below(2)), depth);
        case 13: {
            // The size is drawn ahead of the background, again to fix the order of the draws. The
            // background is made before the layer is defined and so has the lower number.
            const std::string size = makePair(20, 300);
            return makeGroup("Layer2D", "size " + size + "background " + makeBackground(), depth);
        }
        case 14:
        case 15: return makeGroup("Transform2D", "translation " + makePair(-90, 90), depth);
        default: {
            const std::string color = makeColor();
            return filledShape(color, define("Rectangle") + "{ size " + makePair(10, 260) + "}");
        }
        }
    }

    std::string makeTrigger()
    {
        switch (below(8)) {
        case 0: return nodeOf("Background2D") + ".isBound";
        case 1: return nodeOf("MediaSensor") + ".isActive";
        case 2: return nodeOf("MediaControl") + ".enabled";
        case 3: return nodeOf("AnimationStream") + ".isActive";
        case 4: return nodeOf("TouchSensor") + pick({".isActive", ".isOver"});
        case 5: return UT_format("C%d.isActive", below(6));
        default: return nodeOf("TimeSensor") + ".isActive";
        }
    }

    std::string setField(std::string_view type, const char* field, const std::string& value)
    {
        return R"(Update { action "REPLACE" what "FIELD" ID ")" + nodeOf(type) + "." + field + "\" value "
               + quote(value) + " } ";
    }

    std::string makeCommand()
    {
        const std::string group = pick({"Group", "OrderedGroup", "Transform2D", "Layer2D"});
        // The node and the names are drawn even if the chosen command has no use for them.
        const std::string node = makeNode(1);
        const std::string name = anyNode();
        switch (below(17)) {
        case 0: return R"(Update { action "DELETE" what "NODE" ID ")" + name + "\" } ";
        case 1: return R"(Update { action "REPLACE" what "NODE" ID ")" + name + "\" node " + node + "} ";
        case 2:
            return R"(Update { action "INSERT" what "NODE" position 0 ID ")" + nodeOf(group) + "\" node "
                   + node + "} ";
        case 3:
            return R"(Update { action "INSERT" what "INDEXEDVALUE" position 0 ID ")" + nodeOf("Switch")
                   + ".choice\" value " + quote(node) + " } ";
        // This replaces the whole scene and takes away the nodes that the other commands name, so
        // it is rare: one draw in 68. The other draws of this case and those from 10 on give no
        // command.
        case 4: return below(4) == 0 ? R"(Update { action "SCENEREPLACE" node )" + node + "} " : "";
        case 5: return setField(group, pick({"children", "addChildren"}), node);
        case 6: return setField(group, pick({"addChildren", "removeChildren"}), "USE " + anyChild());
        case 7: return setField("Layer2D", "background", pick({"NULL", "Background2D { }"}));
        case 8: return setField("Inline", "url", quote(m_inlineUrl));
        case 9: return setField("MediaControl", "enabled", "TRUE");
        default: return "";
        }
    }

    std::mt19937 m_random;
    std::string m_inlineUrl;
    std::vector<std::string> m_types;
    bool m_nameNodes = true;
};

/// Lines one pixel thick do not count: whether a hidden shape strays onto the edge of its layer's clip
/// depends on whether it is drawn at all.
bool differInAnArea(const Picture& a, const Picture& b)
{
    const auto differs = [&](int x, int y) { return a.at(x, y) != b.at(x, y); };
    // The loops begin at 1 because each pixel is compared together with its left and upper
    // neighbours. Only a block of two by two differing pixels counts. Both pictures must have the
    // same size.
    for (int y = 1; y < a.height; ++y) {
        for (int x = 1; x < a.width; ++x) {
            if (differs(x, y) && differs(x - 1, y) && differs(x, y - 1) && differs(x - 1, y - 1))
                return true;
        }
    }
    return false;
}

/// Whether a scene that has come to rest shows something else than it does when it is drawn in full.
bool showsATrace(Stage& stage)
{
    const Picture shown = stage.picture();
    const auto isAtRest = [&] { return !stage.scene().isInvalidated(); };
    // The order matters, as each step draws and a false one ends the chain. The scene must be at
    // rest, show the same pixels when drawn again at the same time, and only then is it compared
    // with a full redraw. While anything is still pending, a difference proves nothing.
    return isAtRest() && stage.at(stage.scene().getTime()).pixels == shown.pixels && isAtRest()
           && differInAnArea(stage.redraw(), shown) && isAtRest();
}

/// LUMISTO_RANDOM_SCENES asks for a longer run.
TEST(RandomScenes, NeitherCrashNorLeaveATrace)
{
    const char* asked = std::getenv("LUMISTO_RANDOM_SCENES");
    // Seeds count from 0, so a failure at seed 11 comes back with a count of 12 or more.
    const auto count = static_cast<uint32_t>(asked ? std::atoi(asked) : 8);
    OS_ManualClock clock;
    // The folder outlives the stages, since a command may load the inner scene again at any frame.
    const TempDir folder;
    for (uint32_t seed = 0; seed < count; ++seed) {
        // The complement of the seed gives the inner scene other draws than the outer one. Its own
        // Inlines point to nothing that exists, so the nesting stops at one level.
        folder.write("inner.wrl", "BIFSConfig { pixelMetric TRUE } " + SceneMaker(~seed, "none").makeScene());
        SceneMaker maker(seed, folder.url("inner.wrl"));
        Stage stage(maker.makeScene());
        for (int frame = 0; frame < 24; ++frame) {
            maker.changeField(stage);
            const auto type =
                static_cast<AV_Event::Type>(2 + maker.below(4)); // Move, drag, release or press.
            const int x = maker.below(Stage::kWidth);
            stage.mouse(type, x, maker.below(Stage::kHeight));
            // Once in about 30 frames the scene is stopped and started at the same time, which
            // must leave no trace either.
            if (maker.below(30) == 0) {
                ASSERT_EQ(stage.scene().stop(), kOk);
                ASSERT_EQ(stage.scene().start(stage.scene().getTime()), kOk);
            }
            clock.advance(40);
            stage.next();
            ASSERT_FALSE(showsATrace(stage)) << "seed " << seed << ", frame " << frame;
        }
    }
}

} // namespace
