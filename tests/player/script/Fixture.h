#pragma once

#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <gmock/gmock.h>

/// A scene of the transforms A and B and of a Script S, which has a field of most types.
inline std::string sceneWith(const std::string& script, const std::string& routes = "")
{
    return R"(DEF ROOT Group { children [ DEF A Transform2D {} DEF B Transform2D { scale 2 2 } DEF S Script {
        eventIn SFBool go  eventIn SFVec2f moved  eventOut SFString out  eventOut SFVec2f place
        eventOut SFNode none  field SFNode a USE A  field SFNode b USE B  field MFNode both [USE A USE B]
        field SFBool flag FALSE  field SFInt32 n 0  field SFFloat real 0  field SFTime time 0
        field SFColor color 0 0 0  field SFRotation turn 0 0 1 0  field SFImage image 0 0 0
        field MFInt32 ints [1 2 3]  field MFFloat reals [1]  field MFTime times [0.5]  field MFBool flags []
        field MFString texts ["x"]  field MFVec2f points [1 2, 3 4]  field MFColor colors [0 0 0]
        url "javascript:)"
           + script + "\" } ] } " + routes;
}

/// Sends an event to a Script's "go" and gives its "out".
inline std::string fire(Stage& stage, const std::string& script = "S")
{
    stage.field<SG_SFBool>(script + ".go").setValue(true);
    return stage.field<SG_SFString>(script + ".out").getValue();
}

struct ScriptCase {
    const char* code;
    const char* text;         ///< Of the code's value; empty when the call fails.
    const char* message = ""; ///< Part of what is logged; empty when there is no error.
};

/// Runs each piece of code in a Script of its own, which must still work afterwards.
inline void expectResults(std::initializer_list<ScriptCase> cases)
{
    Stage stage(sceneWith(""));
    for (const auto& [code, text, message] : cases) {
        SCOPED_TRACE(code);
        stage.replaceScene(sceneWith(UT_format(
            "var ran; function go() { if (ran) return out = 'alive'; ran = true; out = eval(`%s`); }",
            code)));
        stage.next(); // Each call in a frame of its own, as one may use up the scripts' time of a frame.
        const LogCapture log;
        EXPECT_EQ(fire(stage), text) << log.text();
        if (*message)
            EXPECT_THAT(log.text(), testing::HasSubstr(message));
        else
            EXPECT_FALSE(log.contains("[error:")) << log.text();
        stage.next();
        EXPECT_EQ(fire(stage), "alive");
    }
}
