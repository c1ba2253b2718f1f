// The stack of Background2D nodes, as ISO/IEC 14772-1 (4.6.10) has it: what set_bind does, what isBound
// says, and what the frame shows.

#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
// Black, which is what the frame shows when no background is bound.
constexpr uint32_t kNone = 0;

const std::string kBackgrounds =
    "DEF A Background2D { backColor 1 0 0 } DEF B Background2D { backColor 0 1 0 } "
    "DEF C Background2D { backColor 0 0 1 } ";

/// Notes each isBound event of the backgrounds A, B and C, as "B TRUE".
class BindingEvents {
public:
    // The scene must define A, B and C. Events sent before this point, such as the first binding
    // at load, are not noted.
    explicit BindingEvents(Stage& stage)
    {
        for (Watcher& watcher : m_watchers)
            stage.field<SG_SFBool>(watcher.name + ".isBound").addObserver(watcher);
    }

    // Empties the text as it hands it over, so each call returns just the events since the last
    // one, or "" if there were none.
    std::string take() { return std::exchange(m_text, {}); }

private:
    struct Watcher final : SG_Observer {
        Watcher(std::string name, std::string& text) : name(std::move(name)), text(text) {}

        void update(SG_Field* field) override
        {
            const bool bound = static_cast<const SG_SFBool*>(field)->getValue();
            // Events are joined in the order of arrival, which lets a test check that the old
            // background hears FALSE before the new one hears TRUE.
            text += (text.empty() ? "" : ", ") + name + (bound ? " TRUE" : " FALSE");
        }

        std::string name;
        std::string& text;
    };

    // Must stay ahead of the watchers, which keep references to it. For the same reason a copy of
    // this object would write into the text of the first.
    std::string m_text;
    Watcher m_watchers[3] = {{"A", m_text}, {"B", m_text}, {"C", m_text}};
};

TEST(Binding, FollowsTheRulesOfTheStack)
{
    Stage stage("Group { children [ " + kBackgrounds + "] }");
    BindingEvents events(stage);
    EXPECT_EQ(stage.picture().at(0, 0), kRed) << "the first is bound";
    // The steps share one stack, so each depends on those before it. Unbinding or deleting a node
    // below the top sends nothing and leaves the picture alone; doing so at the top uncovers the
    // next one.
    const struct {
        const char* what; ///< "A.set_bind", or "A" to delete the node
        bool value;
        const char* sent;
        uint32_t shown;
    } steps[] = {
        {"B.set_bind", false, "", kRed}, // not on the stack
        {"A.set_bind", true, "", kRed},  // on top already
        {"B.set_bind", true, "A FALSE, B TRUE", kGreen},
        {"C.set_bind", true, "B FALSE, C TRUE", kBlue},
        {"B.set_bind", true, "C FALSE, B TRUE", kGreen}, // from lower down: B C A
        {"C.set_bind", false, "", kGreen},               // lower down: B A
        {"B.set_bind", false, "B FALSE, A TRUE", kRed},  // A
        {"A.set_bind", false, "A FALSE", kNone},         // empty
        {"A.set_bind", false, "", kNone},                //
        {"C.set_bind", true, "C TRUE", kBlue},           // C
        {"B.set_bind", true, "C FALSE, B TRUE", kGreen}, // B C
        {"C", false, "", kGreen},                        // B
        {"B", false, "B FALSE", kNone},                  // empty
    };
    for (const auto& [what, value, sent, shown] : steps) {
        const std::string step = std::string(what) + (value ? " TRUE" : " FALSE");
        // A name without a dot stands for a node to delete, and its value is used only in the
        // label.
        if (std::string_view(what).find('.') == std::string_view::npos)
            stage.node(what).destroy();
        else
            stage.field<SG_SFBool>(what).setValue(value);
        // Events are read before the next frame is drawn, so they must have been sent at once by
        // the change itself.
        EXPECT_EQ(events.take(), sent) << step;
        EXPECT_EQ(stage.next().at(160, 120), shown) << step;
    }
    EXPECT_FALSE(stage.field<SG_SFBool>("A.isBound").getValue());
}

TEST(Binding, ALayerWithAnEmptyStackShowsWhatLiesBehindIt)
{
    Stage stage("Group { children [ Background2D { backColor 0 0 1 } Layer2D { size 100 100 children [ "
                + kBackgrounds + "] } ] }");
    EXPECT_EQ(stage.picture().at(160, 120), kRed);
    // B and C were never bound, so neither takes over when A leaves. The layer's stack is empty
    // and the blue of the outer stack must fill every pixel, including the layer's own area.
    stage.field<SG_SFBool>("A.set_bind").setValue(false);
    const Picture picture = stage.next();
    EXPECT_EQ(picture.count(kRed), 0u);
    EXPECT_EQ(picture.count(kBlue), static_cast<size_t>(Stage::kWidth * Stage::kHeight));
}

// The stage is held by pointer so that the test can destroy it early, while the log and the
// observers live on to show what they heard.
TEST(Binding, NothingIsToldWhileTheSceneGoes)
{
    const LogCapture log;
    auto stage = std::make_unique<Stage>("Group { children [ " + kBackgrounds + R"(
        DEF S Script { eventIn SFBool a  eventIn SFBool b  eventIn SFBool c
            url "javascript: function a(v) { print('A ' + v); } function b(v) { print('B ' + v); }
                function c(v) { print('C ' + v); }" }
        ] } ROUTE A.isBound TO S.a ROUTE B.isBound TO S.b ROUTE C.isBound TO S.c)");
    stage->next(); // A route passes one event in each frame, and the first one has passed "A TRUE".
    stage->field<SG_SFBool>("B.set_bind").setValue(true);
    stage->next();
    EXPECT_TRUE(log.contains("[warning:javascript] A false"));
    EXPECT_TRUE(log.contains("[warning:javascript] B true"));
    // From here on the count must not grow, although B is bound when its scene is replaced and
    // could send FALSE to the script.
    const size_t printed = log.count("[warning:javascript]");

    BindingEvents events(*stage);
    stage->replaceScene("Group { children [ DEF N Background2D { backColor 0 1 0 } ] }");
    EXPECT_EQ(events.take(), "");
    EXPECT_EQ(stage->next().at(0, 0), kGreen);
    // The new scene starts with a stack of its own, on which its first background is bound.
    EXPECT_TRUE(stage->field<SG_SFBool>("N.isBound").getValue());

    stage->replaceScene("Group { children [ " + kBackgrounds + "] }");
    stage->field<SG_SFBool>("B.set_bind").setValue(true);
    // Attached after B was bound, so that anything it notes can only come from the destruction of
    // the stage.
    BindingEvents atExit(*stage);
    stage.reset();
    EXPECT_EQ(atExit.take(), "");
    EXPECT_EQ(log.count("[warning:javascript]"), printed);
}

} // namespace
