#include "tests/support/player/Player.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

constexpr const char* kFields = R"(
    eventIn SFBool go  eventOut SFString out  field SFInt32 n 0  eventOut SFNode none
    field MFInt32 ints [1 2 3]  field MFVec2f points [1 2, 3 4]  field SFColor color 0 0 0
    field SFImage image 0 0 0  field SFNode a USE A  field SFNode b USE B  field MFNode both [USE A USE B])";

std::string sceneWith(const std::string& script)
{
    return std::string("DEF ROOT Group { children [ DEF A Transform2D {} DEF B Transform2D { scale 2 2 }")
           + " DEF S Script {" + kFields + " url \"javascript:" + script + "\" } ] }";
}

std::string fire(Stage& stage)
{
    stage.field<SG_SFBool>("S.go").setValue(true);
    return stage.field<SG_SFString>("S.out").getValue();
}

TEST(Script, ClassesGiveTheirValuesAndMessages)
{
    // No text means that the call fails.
    const struct {
        const char* code;
        const char* text;
        const char* message = "";
    } cases[] = {
        {"new SFVec3f(1, 's', 3).cross(new SFVec3f(0, 1, 0))", "-3.000000 0.000000 1.000000"},
        {"v = new SFVec2f(1, 4); v[0] = 3; v.length()", "5"},
        {"new SFVec2f().divide(0)", "", "divide by zero"},
        {"new SFRotation(1, 1, 1, 2 * Math.PI / 3).multVec(new SFVec3f(1, 2, 3))",
         "3.000000 1.000000 2.000000"},
        {"r = new SFRotation(1, 2, 3, 1); r.multiply(r.inverse())", "0.000000 0.000000 1.000000 0.000000"},
        {"r = new SFRotation(1, 0, 0, 1); [r.slerp(r, .5).angle, r.slerp(new SFRotation(1, 0, 0, 2), .5)]",
         "1,1.000000 0.000000 0.000000 1.500000"},
        {"color = {r: 2, g: 1, b: 1}; color.getHSV()", "0.5,1,1", "Value Out Of Boundaries (2.0"},
        {"m = new VrmlMatrix(); m.setTransform(new SFVec3f(1, 2, 3), new SFRotation(0, 0, 1, Math.PI / 2),"
         "new SFVec3f(2, 2, 2), new SFRotation(), new SFVec3f()); p = m.multVecMatrix(new SFVec3f(1, 1, 1));"
         "[p, m.inverse().multVecMatrix(p)]",
         "-1.000000 4.000000 5.000000,1.000000 1.000000 1.000000"},
        {"n = 7.5", "", "found a ES_SFInt32 with jsval <> INT !"},
        {"ints = new MFInt32(9); ints[2] = 2.9; ints", "[ 9, 0, 2 ]"},
        {"ints[-1] = 1", "", "out of bound"},
        {"i = new MFInt32(); i.length = 2e9; ints = i", "", "out of bound"},
        {"points = new MFVec2f(points[1]); points[2] = new SFVec2f(5); points",
         "[ 3.000000 4.000000, 3.000000 4.000000, 5.000000 0.000000 ]"},
        {"new MFVec2f()[0] = new SFVec2f()", "", "No private Data defined"},
        {"image = new SFImage(2, 1, 3, new MFInt32(0xFF8000)); image", "2 1 3 [ 16744448, 0 ]"},
        {"image.x = -1", "", "invalid image size"},
        {"both[0] = b; both[5] = a; [a, both[0], both[0].scale.x, both.length]", "a{},Transform2D{},2,2"},
        {"was = none; none = b; [was === null, none.scale.y]", "true,2"},
        {"kept = a.scale; a = b; kept.x", "", "Related SG_SFVec2f not found!"},
        {"a = color", "", "No Private data"},
        {"Promise.resolve().then(print); Browser.getName() + '\xE9'", "Quorvan Browser\xE9"},
        {"(function f() { f(); })()", "", "too much recursion"},
        {"(function() { for (var l;;) l = {l: l}; })()", "", "call function [go] failed"},
        {"for (;;) try { a.rotationAngle = {valueOf() { for (;;); }}; } catch (e) {}", "", "stopped after 5"},
    };
    for (const auto& [code, text, message] : cases) {
        SCOPED_TRACE(code);
        Stage stage(sceneWith(UT_format("var ran; function go() { if (ran) return out = 'alive';"
                                        "ran = true; out = eval(`%s`); }",
                                        code)));
        const LogCapture log;
        EXPECT_EQ(fire(stage), text) << log.text();
        EXPECT_THAT(log.text(), testing::HasSubstr(message));
        EXPECT_EQ(fire(stage), "alive");
    }
}

TEST(Script, LivesFromInitializeToShutdown)
{
    Stage stage(
        sceneWith("say = Browser.setDescription; function initialize() { say('init'); }"
                  "function go(value) { Browser.loadURL(new MFString('u'), new MFString('' + value)); }"
                  "function eventsProcessed(t) { say('done ' + t); } function shutdown() { say('end'); }"));
    fire(stage);
    stage.at(1);
    stage.at(2);
    stage.field<SG_MFString>("S.url").setString(0, "JAVA: Browser.setDescription(typeof say)");
    EXPECT_THAT(stage.shell.calls,
                ElementsAre("title init", "open u [true]", "title done 1", "title end", "title undefined"));

    const LogCapture log;
    stage.field<SG_MFString>("S.url").setString(0, "javascript: function (");
    EXPECT_TRUE(log.contains("error=SyntaxError"));
    stage.replaceScene("Group {}");
    stage.replaceScene(sceneWith("function go() { out = 'again'; }"));
    EXPECT_EQ(fire(stage), "again");
}

TEST(Script, AddsAndDeletesRoutes)
{
    Stage stage(
        sceneWith("function go() { Browser[n++ ? 'deleteRoute' : 'addRoute'](a, 'scale', b, 'center'); }"));
    for (const float x : {3.0f, 4.0f}) {
        fire(stage);
        stage.next();
        stage.field<SG_SFVec2f>("A.scale").setValue(x, 0);
        EXPECT_EQ(stage.field<SG_SFVec2f>("B.center").getValue()[0], 3);
    }
}

TEST(Script, SurvivesTheDeletionOfANodeAndOfItself)
{
    Stage stage(sceneWith("kept = a.scale; function go() { out = 'x'; n = 1; if (!a) kept.x; }"));
    const LogCapture log;
    stage.node("A").destroy();
    fire(stage);
    EXPECT_TRUE(log.contains("Related SG_SFVec2f not found!"));

    stage.replaceScene(
        sceneWith("function go() { out = 'x'; n = 1; } function shutdown() { print('bye' + n); }"));
    SG_Node& script = stage.node("S");
    const FieldWatcher deleter(stage.field<SG_SFString>("S.out"), [&] {
        if (!script.isDeleted())
            script.destroy();
    });
    stage.field<SG_SFBool>("S.go").setValue(true);
    stage.next();
    EXPECT_EQ(log.count("bye1"), 1U);
}

TEST(Script, MovesAndRecoloursAShapeOnAClick)
{
    Player player;
    player.start(SCRIPTED_EXAMPLE);
    player.step(0);
    EXPECT_EQ(player.pixel(160, 120), 0xFF0000U);
    player.click(160, 120);
    EXPECT_EQ(player.pixel(250, 120), 0xFFFF00U);
    player.click(250, 120);
    EXPECT_EQ(player.pixel(70, 120), 0x00FF00U);
    EXPECT_EQ(player.title, "Clicks: 2");
}

} // namespace
