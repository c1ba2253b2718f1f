#include "general/os/OS_Clock.h"
#include "general/os/OS_File.h"
#include "tests/player/script/Fixture.h"
#include "tests/support/Process.h"
#include "tests/support/bifs/SceneStream.h"
#include "tests/support/bifs/ScriptWriter.h"
#include "tests/support/player/Player.h"

#include <sys/stat.h>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define LUMISTO_THREAD_SANITIZER
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMISTO_THREAD_SANITIZER
#endif
#endif

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(Script, LivesFromInitializeToShutdown)
{
    Stage stage(
        sceneWith("say = Browser.setDescription; function initialize() { say('init'); }"
                  "function go(value) { Browser.loadURL(new MFString('u'), new MFString('' + value)); }"
                  "function eventsProcessed(t) { say('done ' + t); } function shutdown() { say('end'); }"));
    fire(stage);
    stage.at(1);
    stage.at(2);
    auto& url = stage.field<SG_MFString>("S.url");
    url.setString(0, "JAVA: Browser.setDescription(typeof say)");
    url.setString(0, "javascripts: Browser.setDescription('no scheme')");
    EXPECT_THAT(stage.shell.calls,
                ElementsAre("title init", "open u [true]", "title done 1", "title end", "title undefined"));

    const LogCapture log;
    url.setString(0, "vrmlscript: function (");
    EXPECT_TRUE(log.contains("Script S, url 1: error=SyntaxError"));
    url.setString(0, "javascript: null.x");
    EXPECT_TRUE(log.contains("Script S, url 1: error=TypeError: null has no properties, lineNumber=1"));
    EXPECT_TRUE(log.contains("Script S, url 1: Script evaluation failed!"));
    url.setString(0, "ecmascript: function go() { out = 'again'; }");
    EXPECT_EQ(fire(stage), "again");
}

TEST(Script, HearsTheValueAndTheTimeAtWhichItWasSent)
{
    // Between frames, the time is that of the last one.
    Stage stage(sceneWith("function moved(where, when) { out = [where, when]; where.x = 9; }"));
    for (const int time : {1, 2}) {
        stage.at(time);
        stage.field<SG_SFVec2f>("S.moved").setValue(static_cast<float>(time), 0);
        EXPECT_EQ(stage.field<SG_SFString>("S.out").getValue(),
                  UT_format("%d.000000 0.000000,%d", time, time));
        EXPECT_EQ(stage.field<SG_SFVec2f>("S.moved").getValue()[0], time);
    }

    // In a frame, it is the frame's, also for an event that comes before the Script's own turn.
    Stage ticked(R"(DEF T TimeSensor { loop TRUE }
        DEF S Script { eventIn SFTime now  eventOut SFString out
            url "javascript: function now(value, time) { out += ' ' + value + '@' + time; }
                function eventsProcessed(time) { out += ' /' + time; }" }
        ROUTE T.time TO S.now)");
    for (const double time : {0.25, 0.5, 1.5})
        ticked.at(time);
    EXPECT_EQ(ticked.field<SG_SFString>("S.out").getValue(),
              " 0@0 /0 0.25@0.25 /0.25 0.5@0.5 /0.5 1.5@1.5 /1.5");
}

TEST(Script, WritesReachTheSceneAfterASuccessfulCallButThoseToAnElementAtOnce)
{
    Stage stage(sceneWith("function go() { place.x = 1; a.center.x = 2; points[0].x = 3; throw 'no'; }"
                          "function moved() {}",
                          "ROUTE S.place TO B.translation"));
    const auto written = [&] {
        return std::array{stage.field<SG_SFVec2f>("B.translation").getValue()[0],
                          stage.field<SG_SFVec2f>("A.center").getValue()[0],
                          stage.field<SG_MFVec2f>("S.points").getValues()[0]};
    };
    fire(stage);
    EXPECT_THAT(written(), ElementsAre(0, 0, 3));
    stage.field<SG_SFVec2f>("S.moved").changed();
    EXPECT_THAT(written(), ElementsAre(1, 2, 3));
}

TEST(Script, SetsOnlyWhatAnotherNodeReceivesAndNotItsOwnUrl)
{
    Stage stage(
        R"(DEF S Script { eventIn SFBool go  eventOut SFString out  field SFNode timer DEF T TimeSensor {}
        url "javascript: function go() { timer.cycleInterval = timer.cycleTime = 7; url[0] = ''; out = 'ran'; }"
    })");
    EXPECT_EQ(fire(stage), "ran");
    EXPECT_EQ(stage.field<SG_SFTime>("T.cycleInterval").getValue(), 7);
    EXPECT_EQ(stage.field<SG_SFTime>("T.cycleTime").getValue(), 0);
    EXPECT_NE(*stage.field<SG_MFString>("S.url").getString(0), "");
}

TEST(Script, NamesTheEventsOfAnExposedFieldAsARouteDoes)
{
    Stage stage(sceneWith(
        "function initialize() { a.set_translation = new SFVec2f(5, 6);"
        "  Browser.addRoute(a, 'translation_changed', b, 'set_center'); }"
        "function go() { out = '' + a.translation_changed; a.scale_changed = new SFVec2f(1, 1); }"));
    EXPECT_EQ(fire(stage), "5.000000 6.000000");
    stage.next();
    stage.field<SG_SFVec2f>("A.translation").setValue(7, 8);
    EXPECT_EQ(stage.field<SG_SFVec2f>("B.center").getValue()[0], 7);
    EXPECT_EQ(stage.field<SG_SFVec2f>("A.scale").getValue()[0], 1);
}

TEST(Script, SendsFromInitializeToTheNodesAfterIt)
{
    const LogCapture log;
    Stage stage(R"(Group { children [
        DEF FIRST Script { eventOut SFInt32 n  url "javascript: function initialize() { n = 7; }" }
        DEF V Valuator {}
        DEF LATER Script { eventIn SFInt32 take  eventOut SFString out
            url "javascript: var ready; function initialize() { ready = 'ready'; }
                 function take(v) { out = ready + ' ' + v; }" }
        DEF VIA Script { eventIn SFFloat take  eventOut SFString out
            url "javascript: function take(v) { out = 'took ' + v; }" }
        DEF MOVED Transform2D {}
    ] }
    ROUTE FIRST.n TO LATER.take
    ROUTE FIRST.n TO V.inSFInt32
    ROUTE V.outSFFloat TO VIA.take)");
    EXPECT_EQ(stage.field<SG_SFString>("LATER.out").getValue(), "ready 7") << log.text();
    EXPECT_EQ(stage.field<SG_SFString>("VIA.out").getValue(), "took 7");
}

TEST(Script, KnowsTheUrlOfTheWorldAndItsFrameRate)
{
    Stage stage(sceneWith(
        "function go() { out = Browser.getWorldURL() + ' ' + Math.round(Browser.getCurrentFrameRate()); }"));
    for (int frame = 0; frame < 20; ++frame)
        stage.next();
    EXPECT_THAT(fire(stage), testing::MatchesRegex("(file:)?/.*/scene\\.wrl 25"));
    for (int frame = 0; frame < 20; ++frame)
        stage.at(1 + frame * 0.1);
    EXPECT_THAT(fire(stage), testing::EndsWith("scene.wrl 10"));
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

std::string counter(const char* name)
{
    return UT_format(R"(DEF %s Script { eventIn SFBool go  eventOut SFString out  url "javascript:
        var count = 0; SFVec2f.prototype.owner = '%s';
        function go() { out = new SFVec2f().multiply(1).owner + ++count; }" })",
                     name, name);
}

TEST(Script, KeepsItsGlobalsAndClassesToItself)
{
    Stage stage("Group { children [" + counter("P") + counter("Q") + "] }");
    EXPECT_EQ(fire(stage, "P"), "P1");
    EXPECT_EQ(fire(stage, "Q"), "Q1");
    stage.node("Q").destroy();
    EXPECT_EQ(fire(stage, "P"), "P2");
    stage.node("P").destroy();
    stage.replaceScene(counter("R"));
    EXPECT_EQ(fire(stage, "R"), "R1");
}

TEST(Script, IsOneScriptHoweverOftenItIsUsed)
{
    const LogCapture log;
    Stage stage(R"(DEF X Group { children [ DEF S Script {
            eventIn SFBool go  eventOut SFInt32 count  field SFInt32 n 0
            url "javascript: var calls = 0; function initialize() { print('initialize'); }
                function go() { count = ++n; ++calls; }
                function eventsProcessed() { print('processed ' + calls); }
                function shutdown() { print('shutdown'); }" } ] }
        DEF Y Group { children [ USE S ] }
        DEF R Script { eventIn SFInt32 got  eventOut SFString out  url "javascript:
            function got(value) { out += ' ' + value; }" }
        ROUTE S.count TO R.got)");
    const auto go = [&] {
        stage.field<SG_SFBool>("S.go").setValue(true);
        stage.next();
    };
    go();
    go();
    // The object that the scene ticked goes, and the other one takes its place.
    stage.node("X").destroy();
    go();
    EXPECT_EQ(stage.field<SG_SFString>("R.out").getValue(), " 1 2 3");
    EXPECT_EQ(log.count("initialize"), 1u);
    EXPECT_EQ(log.count("processed 3"), 1u);
    EXPECT_EQ(log.count("shutdown"), 0u);
    stage.node("Y").destroy();
    EXPECT_EQ(log.count("shutdown"), 1u);
}

TEST(Script, TriesItsUrlsInTurnAndFindsAFileAsTheSceneFindsItsMedia)
{
    const TempDir folder;
    const std::string okScript = "function initialize() {\n    out = 'ok.js';\n}\n";
    folder.write("ok.js", okScript);
    folder.write("broken.js", "function initialize() {\n    out = 'broken.js';\n    function (\n}\n");
    ASSERT_EQ(mkfifo(folder.path("pipe.js").c_str(), 0600), 0);
    Stage stage(Stage::File{folder.write("scene.wrl", "Group {}")});
    const std::string scene = R"(DEF S Script { eventIn SFBool go  eventOut SFString out  url %s })";
    const struct {
        std::string urls;
        const char* ran;
        std::string message; ///< The one error line, or empty for none.
    } cases[] = {
        {R"("ok.js")", "ok.js", ""},
        {R"("file:ok.js")", "ok.js", ""},
        {"\"" + folder.url("ok.js") + "\"", "ok.js", ""},
        {R"([ "nothere.js" "javascript: function initialize() { out = 'second'; }" ])", "second",
         UT_format(R"(Script S, url 1: "nothere.js" cannot be read from %s: file not found)",
                   folder.path("nothere.js").c_str())},
        {R"([ "javascript: function (" "ok.js" ])", "ok.js",
         // The code in the url counts its lines as the scene's, and a file's are its own.
         "Script S: error=SyntaxError: function statement requires a name, lineNumber=2"},
        {R"([ "broken.js" "ok.js" ])", "ok.js",
         "Script S, broken.js: error=SyntaxError: function statement requires a name, lineNumber=3"},
        {R"([ "pipe.js" "ok.js" ])", "ok.js",
         UT_format(R"(Script S, url 1: "pipe.js" cannot be read from %s: i/o error)",
                   folder.path("pipe.js").c_str())},
        {R"([ "rtsp://127.0.0.1/ok.js" "ok.js" ])", "ok.js",
         R"(Script S, url 1: "rtsp://127.0.0.1/ok.js" is neither a script nor a local file)"},
        {R"([ "ok.js" "javascript: function initialize() { out = 'second'; }" ])", "ok.js", ""},
        {R"([ "" ])", "", R"(Script S, url 1: "" is neither a script nor a local file)"},
        {R"("foo:bar")", "", R"(Script S, url 1: "foo:bar" is neither a script nor a local file)"},
    };
    for (const auto& [urls, ran, message] : cases) {
        SCOPED_TRACE(urls);
        const LogCapture log;
        stage.replaceScene(UT_format(scene.c_str(), urls.c_str()));
        EXPECT_EQ(stage.field<SG_SFString>("S.out").getValue(), ran);
        if (!*ran)
            stage.field<SG_SFBool>("S.go").setValue(true); // A Script without a script hears nothing.
        EXPECT_EQ(log.count("[error:"), message.empty() ? 0u : 1u) << log.text();
        if (!message.empty()) {
            EXPECT_TRUE(log.contains(message)) << log.text();
        }
    }

    // In an Inline, the file is found beside the Inline's scene.
    folder.write("inner/ok.js", "print('inner ok.js');");
    folder.write("inner/scene.wrl", R"(Script { url "ok.js" })");
    {
        const LogCapture log;
        Stage inlined(Stage::File{folder.write("inline.wrl", R"(Inline { url "inner/scene.wrl" })")});
        EXPECT_TRUE(inlined.runUntil([&] { return log.contains("inner ok.js"); })) << log.text();
    }

    // A file is held to the bound of a scene file.
    const ScopedConfig bound("media.maxSceneFile", "0.00001");
    const LogCapture log;
    stage.field<SG_MFString>("S.url").setValues(std::array<std::string, 2>{"ok.js", "javascript:"});
    EXPECT_TRUE(log.contains(
        UT_format(R"(Script S, url 1: "ok.js" is refused: %zu bytes is more than media.maxSceneFile allows)",
                  okScript.size())))
        << log.text();
}

TEST(Script, NamesItselfAndTheLineOfItsCodeInAnError)
{
    const TempDir folder;
    folder.write("late.js", "function initialize() {\n    Browser.addRoute(1);\n}\n");
    folder.write("throws.js", "var a;\n\nnull.x;\n");
    Stage stage(Stage::File{folder.write("scene.wrl", "Group {}")});
    const struct {
        const char* scene;
        const char* message;
    } cases[] = {
        {R"(DEF S Script { url "javascript: function initialize() {
            undefinedThing(); }" })",
         // The lines are the scene's, whose first line is the configuration of the frame.
         "Script S: error=ReferenceError: undefinedThing is not defined, lineNumber=3,"},
        {R"(Group { children [
            Script { url "javascript:
                function initialize() { null.x; }" } ] })",
         "Script at scene line 3: error=TypeError: null has no properties, lineNumber=4,"},
        {R"(PROTO P [] { Group { children [
            Script { url "javascript: function initialize() { null.x; }" } ] } }
            P {})",
         "Script at scene line 3: error=TypeError: null has no properties, lineNumber=3,"},
        {R"(DEF S Script { url "javascript: function initialize() {
            Browser.addRoute(1); }" })",
         "Script S, line 3: Invalid Number of Arguments (1)(4 required)"},
        {R"(DEF S Script { url "late.js" })",
         "Script S, late.js, line 2: Invalid Number of Arguments (1)(4 required)"},
        {R"(DEF S Script { url "late.js" })", "Script S, late.js: call function [initialize] failed"},
        {R"(DEF S Script { url "throws.js" })",
         "Script S, throws.js: error=TypeError: null has no properties, lineNumber=3,"},
    };
    for (const auto& [scene, message] : cases) {
        SCOPED_TRACE(scene);
        const LogCapture log;
        stage.replaceScene(scene);
        EXPECT_TRUE(log.contains(message)) << log.text();
    }
}

TEST(Script, RunsInPlayersOnSeveralThreads)
{
    const auto play = [] {
        Stage stage(counter("P"));
        for (int i = 1; i <= 500; ++i)
            ASSERT_EQ(fire(stage, "P"), "P" + std::to_string(i));
    };
    const std::jthread other(play);
    play();
}

TEST(Script, RunsWhenDecodedFromBifs)
{
    constexpr int kEventIn = 1;
    constexpr int kEventOut = 2;
    constexpr int kAssign = 17;
    constexpr int kMultiply = 37;
    ScriptWriter script; // function f(a) { product = a * 6; }
    script.declare(kEventIn, SG_Type::kSFInt32, "f").declare(kEventOut, SG_Type::kSFInt32, "product");
    script.function().bits("1").statement(ScriptWriter::kExpression);
    script.op(kAssign).variable("product").op(kMultiply).variable("a").integer(6).bits("0  0");

    SceneStream stream(BifsWriter::Config().toBytes(), {.objectType = 2});
    const SceneStream::Result decoded = stream.decodeBuffer(script.finish().end().endScene());
    ASSERT_TRUE(decoded.frame);
    Stage stage("Group {}");
    decoded.frame->apply(stage.graph());
    stage.next();
    stage.field<SG_SFInt32>("ID_1.f").setValue(7);
    EXPECT_EQ(stage.field<SG_SFInt32>("ID_1.product").getValue(), 42);
}

TEST(Script, MovesAndRecoloursAShapeOnAClick)
{
    Player player;
    player.start(sourcePath("examples/script.wrl"));
    player.step(0);
    EXPECT_EQ(player.pixel(160, 120), 0xFF0000U);
    player.click(160, 120);
    EXPECT_EQ(player.pixel(250, 120), 0xFFFF00U);
    player.click(250, 120);
    EXPECT_EQ(player.pixel(70, 120), 0x00FF00U);
    EXPECT_EQ(player.title, "Clicks: 2");
    keepPicture("script-clicked", player.frame());
}

TEST(Script, LetsTheHostUnloadTheLibraryOrExitAtAnyTime)
{
    const TempDir folder;
    // The first call runs for 0.3 s, so that the watchdog, which looks every eighth of a second when a frame
    // grants its scripts 10 s, asks the engine to interrupt it: a host that exits then shuts that engine
    // down under it. The frame keeps time for the scripts' shutdown.
    std::string configuration;
    ASSERT_EQ(OS_readFile(std::getenv("MPEG4_CONFIG"), configuration), kOk);
    const std::string settings = folder.write("mpeg4.cfg", configuration + "script.frameTime=10\n");
    const std::string scene =
        folder.write("scene.wrl", "BIFSConfig { pixelMetric TRUE pixelWidth 32 pixelHeight 32 }"
                                      + sceneWith("function initialize() {"
                                                  "    for (var t = Date.now(); Date.now() < t + 300;);"
                                                  "    Browser.setDescription('up'); }"
                                                  "function shutdown() { Browser.setDescription('down'); }"));
    // LeakSanitizer cannot see into the heap of an engine that is still running.
    constexpr const char* kUnchecked = "ASAN_OPTIONS=detect_leaks=0";
    const struct {
        const char* environment;
        const char* way;
        const char* titles;
    } cases[] = {{"", "unload", "<up><down><up><down>"},
                 {kUnchecked, "exit", "<up>"},
                 {kUnchecked, "destroy-at-exit", "<up>"}};
    for (const auto& [environment, way, titles] : cases) {
        const CommandResult result = runCommand(UT_format("MPEG4_CONFIG=%s %s " LEAVING_HOST " %s %s",
                                                          settings.c_str(), environment, way, scene.c_str()));
        EXPECT_EQ(result.exitStatus, 0) << way;
        EXPECT_THAT(result.output, testing::EndsWith(UT_format("titles: %s\n", titles))) << way;
    }
}

TEST(HostileScript, CannotReachWhatHasLeftTheScene)
{
    Stage stage(sceneWith("kept = [a.scale, points[1]]; function go() { kept.shift().x; }"));
    stage.node("A").destroy();
    stage.field<SG_MFVec2f>("S.points").removeElement(1);
    for (const char* message : {"Related SG_SFVec2f not found!", "Related SG_MFVec2f not found!"}) {
        const LogCapture log;
        fire(stage);
        EXPECT_THAT(log.text(), HasSubstr(message));
    }
}

TEST(HostileScript, MayBeDeletedOrReplacedWhileItRunsOrCommits)
{
    using Action = void (*)(SG_Node&);
    const Action actions[] = {
        [](SG_Node& script) { script.destroy(); },
        [](SG_Node& script) { script.getFieldAs<SG_MFString>("url")->setString(0, "javascript:"); }};
    Stage stage(sceneWith(""));
    for (const Action action : actions) {
        for (const char* trigger : {"points", "out"}) {
            stage.replaceScene(
                sceneWith("function go() { n = 1; points[0].x = 5; out = a.scale; points[1].x; }"
                          "function shutdown() { print('bye' + n); }"));
            const LogCapture log;
            SG_Node& script = stage.node("S");
            const FieldWatcher watcher(*script.getFieldByName(trigger), [&] { action(script); });
            stage.field<SG_SFBool>("S.go").setValue(true);
            stage.next();
            EXPECT_EQ(log.count("bye1"), 1U) << trigger;
        }
    }
}

TEST(HostileScript, MayBeCalledAgainByItsOwnCommit)
{
    Stage stage(
        sceneWith("function go() { place.x = 1; } function moved(p) { out = p.x; place.x = p.x + 1; }",
                  "ROUTE S.place TO S.moved"));
    EXPECT_EQ(fire(stage), "1");
    EXPECT_EQ(stage.field<SG_SFVec2f>("S.place").getValue()[0], 2);
}

TEST(HostileScript, IsStoppedAtTheLimitsOfStackAndMemory)
{
    expectResults({
        {"(function f() { f(); })()", "", "too much recursion"},
        {"v = {get x() { return SFVec2f.prototype.length.call(v); }}; v.x", "", "too much recursion"},
        {"(function() { for (var l;;) l = {l: l}; })()", "", "out of memory"},
        {"(function() { for (var l = [];;) try { l.push(new ArrayBuffer(1e7)); } catch (e) {} })()", "",
         "script stopped at 128 MB"},
        {"for (i = 0; i < 14; ++i) new ArrayBuffer(1e7); i", "14"},
        {"for (i = 0; i < 1e5; ++i) Promise.resolve().then(() => i); i", "100000"},
        {"[typeof WebAssembly, typeof SharedArrayBuffer]", "undefined,undefined"},
    });
}

TEST(HostileScript, GetsNoTextThatTheTimeLimitCouldNotStopNorRoutesWithoutEnd)
{
    expectResults({
        {"s = 'a'.repeat(1 << 20); s.indexOf('a'.repeat(1 << 19) + 'b')", "",
         "String.prototype.indexOf refused: it would cost as much as a text of 134217984 characters"},
        {"s = 'a'.repeat(1 << 20); s.indexOf('a'.repeat(4095) + 'b')", "-1"},
        {"'a'.repeat(1 << 20).split('').length", "1048576"},
        {"'a'.repeat(1 << 20).split({toString() { return 'a'.repeat(1 << 19); }})", "",
         "String.prototype.split refused"},
        {"'ab'.repeat(1 << 19 | 1)", "", "String.prototype.repeat refused"},
        {"'ab'.padEnd(1e9, 'c')", "", "String.prototype.padEnd refused"},
        {"'a'.repeat(1 << 20).replaceAll('', 'xx')", "", "String.prototype.replaceAll refused"},
        {"'a'.repeat(1 << 20).replaceAll('aa', 'b').length", "524288"},
        // What a method makes is bounded as well as what it takes.
        {"String.fromCharCode(0xFDFA).repeat(1 << 20).normalize('NFKD').length", "",
         "String.prototype.normalize refused: it made a text of 18874368 characters"},
        {"String.fromCharCode(0x390).repeat(1 << 20).toUpperCase().length", "",
         "String.prototype.toUpperCase refused"},
        {"s = 'x'.repeat(1 << 20); s.concat(s, s, s, s, s, s, s).length", "",
         "String.prototype.concat refused"},
        {"String.fromCharCode(0x390).repeat(349525).toUpperCase().length", "1048575"},
        // What the methods do is unchanged.
        {"[String.prototype.indexOf.call(12345, '3'), 'abc'.replace(/b/, m => m + m), 'a-b'.split(/-/)]",
         "2,abbc,a,b"},
        {"var k = 0; 'x'.repeat({valueOf() { ++k; return 2; }}) + k", "xx1"},
        {"try { String.prototype.indexOf.call(null, 'a'); } catch (e) { e.constructor.name }", "TypeError"},
        {"for (i = 0; i < 10000; ++i) Browser.addRoute(a, 'scale', b, 'scale'); i", "10000"},
        {"for (i = 0; i < 1e6; ++i) Browser.addRoute(a, 'scale', b, 'scale'); i", "",
         "Browser.addRoute refused: the script has added 10000 routes, as many as script.maxRoutes allows"},
        {"for (i = 0; i < 3e4; ++i) { Browser.addRoute(a, 'scale', b, 'scale');"
         " Browser.deleteRoute(a, 'scale', b, 'scale'); } i",
         "30000"},
    });
}

/// A scene in which a Script runs `code` at its first tick and prints the result, while another one prints
/// at its 40th.
std::string sceneThatRunsOnce(const std::string& code)
{
    return R"(Group { children [ DEF T TimeSensor { loop TRUE cycleInterval 1 }
        DEF S Script { eventIn SFFloat tick  url "javascript: var done; function tick() {
            if (!done) { done = true; print('result ' + )"
           + code + R"(); } }" }
        DEF C Script { eventIn SFFloat tick  field SFInt32 n 0
            url "javascript: function tick() { if (++n == 40) print('ticks 40'); }" }
        ] } ROUTE T.fraction_changed TO S.tick ROUTE T.fraction_changed TO C.tick)";
}

TEST(HostileScript, CannotTakeMemoryBeyondTheBoundInOneStep)
{
    const TempDir folder;
    // The player itself, with a scene and its scripts, takes about 25 MB; a sanitizer adds its own.
    constexpr long kBoundMegabytes = 128;
#ifdef LUMISTO_THREAD_SANITIZER
    // ThreadSanitizer keeps a shadow of what a copy writes, which the engine's copies of buffers pass it.
    constexpr long kMarginMegabytes = 4 * kBoundMegabytes;
    constexpr const char* kSanitizer = "";
#elif defined(LUMISTO_SANITIZED)
    constexpr long kMarginMegabytes = 256; // its quarantine, its shadow, and a reallocation that copies
    constexpr const char* kSanitizer = "ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=0 ";
#else
    constexpr long kMarginMegabytes = 64;
    constexpr const char* kSanitizer = "";
#endif
    // A call may run for a minute of the processor, so that the bound of storage comes first also under a
    // sanitizer, whatever else the machine runs.
    const std::string configuration =
        folder.write("mpeg4.cfg", "trace.off=*\ninfo.off=*\nwarning.on=javascript\n"
                                  "script.callTime=60\nscript.maxMemory=128\n");
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        // Each takes one step of the engine's own code, which no time limit can interrupt.
        {"join", "Array(1000).join('x'.repeat(1 << 20)).length"},
        {"rope", "(() => { let s = 'x'; for (let i = 0; i < 29; ++i) s += s; return s < 'y'; })()"},
        {"slice", "Array.prototype.slice.call(new Uint8Array(3e7)).length"},
        {"typed", "new Uint8Array(1e9).fill(1).length"},
        // And these many steps, each below the bound.
        {"fill", "new Array(1e8).fill(0).length"},
        {"repeat", "(() => { const a = []; for (let i = 0; i < 1000; ++i)"
                   " a.push(('x'.repeat(1 << 19) + i).toUpperCase()); return a.length; })()"},
        // Copies of a buffer, whose pages the copy writes: a fill in script code would cost seconds.
        {"buffers", "(() => { const a = [], zeros = new ArrayBuffer(1e7); for (let i = 0; i < 100; ++i)"
                    " a.push(zeros.slice(0)); return a.length; })()"},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        const std::string scene = folder.write(UT_format("%s.wrl", name), sceneThatRunsOnce(code));
        const CommandResult result = runCommand(UT_format(
            "%sMPEG4_CONFIG=%s timeout 120 %s --headless --step 0.05 --until 2.5 %s 2>&1", kSanitizer,
            configuration.c_str(), buildPath("bin/lumisto-play").c_str(), scene.c_str()));
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        // A Script's errors come in the words of the scene's, after its file's name, and its line too when
        // a check between steps stopped it before a step's own failure did (which one is first varies).
        size_t errors = 0;
        for (size_t start = 0, end = 0; (end = result.output.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string_view line(result.output.data() + start, end - start);
            errors += line.find("[error:") != std::string_view::npos || line.starts_with(scene + ":");
        }
        EXPECT_EQ(errors, 1u) << result.output;
        EXPECT_THAT(result.output, HasSubstr("script stopped at 128 MB of storage"));
        EXPECT_THAT(result.output, Not(HasSubstr("result")));
        EXPECT_THAT(result.output, HasSubstr("ticks 40")); // The scene plays on.
        EXPECT_LT(result.peakKilobytes, (kBoundMegabytes + kMarginMegabytes) << 10);
    }
}

TEST(HostileScript, InTheThousandsLeavesTheFirstOnesRunning)
{
    std::string others;
    for (int i = 0; i < 2100; ++i)
        others += R"( Script { url "javascript: var count = 0;" })";
    const LogCapture log;
    Stage stage("Group { children [" + counter("P") + others + "] }");
    // They start a frame's share of script time at a time.
    for (int frame = 0; frame < 1000 && !log.contains("JS Engine Global Object not initialized!"); ++frame)
        stage.next();
    EXPECT_TRUE(log.contains("JS Engine Global Object not initialized!"));
    EXPECT_FALSE(log.contains("failed"));
    stage.next();
    EXPECT_EQ(fire(stage, "P"), "P1");
}

/// A scene of `count` Scripts that each run `code` when the TimeSensor ticks or when they start, and of one
/// that counts its events.
std::string scriptsThatRun(int count, const char* event, const char* code)
{
    std::string scripts;
    for (int i = 0; i < count; ++i)
        scripts +=
            UT_format(R"(DEF S%d Script { eventIn SFFloat tick  url "javascript: function %s() { %s }" })", i,
                      event, code);
    std::string routes;
    for (int i = 0; i < count; ++i)
        routes += UT_format(" ROUTE T.fraction_changed TO S%d.tick", i);
    return "Group { children [ DEF T TimeSensor { loop TRUE cycleInterval 1 } " + scripts + R"(
        DEF C Script { eventIn SFFloat tick  eventOut SFInt32 n  url "javascript: function tick() { ++n; }" }
        ] } ROUTE T.fraction_changed TO C.tick)"
           + routes;
}

/// The processor time that the calling thread, which runs the scripts of its stages, has used since `start`.
double secondsSince(OS_ThreadClock::time_point start)
{
    return std::chrono::duration<double>(OS_ThreadClock::now() - start).count();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// How many turns of an empty loop in a script take `seconds` of the processor here: the loops of the scripts
/// below cost processor time, which a busy machine does not stretch as it stretches the wall clock.
long turnsFor(double seconds)
{
    Stage stage(R"(DEF S Script { eventIn SFInt32 go
        url "javascript: function go(n) { for (var i = 0; i < n; ++i); }" })");
    constexpr int kTurns = 2'000'000;
    const auto start = OS_ThreadClock::now();
    stage.field<SG_SFInt32>("S.go").setValue(kTurns);
    return std::lround(kTurns * seconds / secondsSince(start));
}

TEST(HostileScript, ThatRunsOutOfTimeIsSwitchedOffAndTheSceneKeepsItsFrameRate)
{
    constexpr double kCallTime = 0.2;
    constexpr double kFrameTime = 0.05;
    // Frames are measured in processor time, as the bounds are: besides the scripts' own time a frame has its
    // drawing, and the watchdog, whose looks come on the clock, may come late on a busy machine.
    constexpr double kSlack = 0.3;
    const ScopedConfig callTime("script.callTime", std::to_string(kCallTime));
    const ScopedConfig frameTime("script.frameTime", std::to_string(kFrameTime));
    const struct {
        int count;
        const char* event;
        const char* code;
    } cases[] = {
        {1, "tick", "for (;;) {}"},
        {20, "initialize", "for (;;) {}"},
        {3, "tick", "for (;;) try { a.b = {valueOf() { for (;;); }}; } catch (e) {}"},
        {3, "tick", "while (true) try { for (;;) {} } finally { for (;;) {} }"},
    };
    for (const auto& [count, event, code] : cases) {
        SCOPED_TRACE(code);
        const LogCapture log;
        Stage stage(scriptsThatRun(count, event, code));
        double longest = 0;
        for (int frame = 0; frame < count + 10; ++frame) {
            const auto start = OS_ThreadClock::now();
            stage.next();
            longest = std::max(longest, secondsSince(start));
        }
        EXPECT_LT(longest, kCallTime + kFrameTime + kSlack);
        // The first runs out of its own time, the others of what their frame has left.
        EXPECT_EQ(log.count("switched off: it ran for more than 0.2 s (script.callTime)"), 1u) << log.text();
        EXPECT_EQ(log.count("switched off"), static_cast<size_t>(count)) << log.text();
        EXPECT_EQ(log.count("call function"), 0u) << log.text();
        const int counted = stage.field<SG_SFInt32>("C.n").getValue();
        EXPECT_GE(counted, 5);
        // The node stays, and the rest of the scene plays.
        stage.next();
        EXPECT_EQ(stage.field<SG_SFInt32>("C.n").getValue(), counted + 1);
        EXPECT_EQ(stage.node("S0").getTypeName(), "Script");
    }
}

TEST(HostileScript, InABacklogCostAFrameEachAfterTheFirst)
{
    const long longStart = turnsFor(0.3);
    constexpr int kCount = 20;
    constexpr double kFrameTime = 0.05;
    const ScopedConfig callTime("script.callTime", "1");
    const ScopedConfig frameTime("script.frameTime", std::to_string(kFrameTime));
    const LogCapture log;
    Stage stage(scriptsThatRun(kCount, "initialize", "for (;;) {}"));
    const auto start = std::chrono::steady_clock::now();
    std::optional<OS_ThreadClock::time_point> firstOff;
    int framesSince = 0;
    while (log.count("switched off") < kCount && secondsSince(start) < 60) {
        stage.next();
        if (firstOff)
            ++framesSince;
        else if (log.contains("switched off"))
            firstOff = OS_ThreadClock::now();
    }
    ASSERT_TRUE(firstOff);
    // In processor time, as the bounds are.
    const double backlog = secondsSince(*firstOff);
    // Each used to take a second of its own, a frame each; now each takes what a frame has left.
    EXPECT_EQ(log.count("switched off"), static_cast<size_t>(kCount)) << log.text();
    EXPECT_LT(backlog, (kCount - 1) * kFrameTime * 4 + 1) << framesSince << " frames";
    EXPECT_GT(framesSince / backlog, 4) << framesSince << " frames in " << backlog << " s";
    // A frame whose calls end in time gives the full time back, and one long start may use it.
    stage.next();
    stage.next();
    Stage other(UT_format(R"(DEF L Script { field SFInt32 n 0  url "javascript: function initialize() {
        for (var i = 0; i < %ld; ++i); n = 1; }" })",
                          longStart));
    other.next();
    EXPECT_EQ(other.field<SG_SFInt32>("L.n").getValue(), 1) << log.text();
    EXPECT_EQ(log.count("switched off"), static_cast<size_t>(kCount)) << log.text();
}

TEST(HostileScript, CallsThatAFrameHasNoTimeForWaitForTheNext)
{
    const long turns = turnsFor(0.03);
    const ScopedConfig frameTime("script.frameTime", "0.05");
    const LogCapture log;
    // Each tick takes 30 ms: two of them use up a frame's time.
    Stage stage(scriptsThatRun(4, "tick", UT_format("for (var i = 0; i < %ld; ++i);", turns).c_str()));
    stage.next();
    const int first = stage.field<SG_SFInt32>("C.n").getValue();
    stage.next();
    stage.next();
    EXPECT_GT(stage.field<SG_SFInt32>("C.n").getValue(), first);
    EXPECT_EQ(log.count("switched off"), 0u) << log.text();
    EXPECT_GE(log.count("the other calls wait for the next frame"), 1u) << log.text();
    EXPECT_LE(log.count("the other calls wait for the next frame"), 4u) << log.text();
}

/// How many times its time a call may take on the clock.
constexpr double kWaitFactor = 10;

/// While it lives, the calling thread shares the processor that it runs on with threads that only spin, and
/// gets a share of it as on a busy machine; the other processors are left to others.
class BusyProcessor {
public:
    explicit BusyProcessor(int spinners)
    {
        EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(m_allowed), &m_allowed), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        EXPECT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
        // They keep to the processor of the thread that starts them.
        for (int i = 0; i < spinners; ++i)
            m_spinners.emplace_back([](const std::stop_token& stop) {
                while (!stop.stop_requested()) {
                }
            });
    }
    ~BusyProcessor()
    {
        m_spinners.clear();
        pthread_setaffinity_np(pthread_self(), sizeof(m_allowed), &m_allowed);
    }
    BusyProcessor(const BusyProcessor&) = delete;
    BusyProcessor& operator=(const BusyProcessor&) = delete;

private:
    cpu_set_t m_allowed{};
    std::vector<std::jthread> m_spinners;
};

TEST(ScriptTime, IsWhatTheScriptTookOfTheProcessorSoThatABusyMachineSwitchesOffOnlyAScriptThatLoops)
{
    constexpr double kCallTime = 0.05;
    constexpr int kFrames = 8;
    // Each tick takes three tenths of a call's time, and gets a sixth of its processor: on the clock it takes
    // nearly twice a call's time.
    const long turns = turnsFor(kCallTime * 0.3);
    constexpr int kSpinners = 5;
    const ScopedConfig callTime("script.callTime", std::to_string(kCallTime));
    const LogCapture log;
    Stage stage(UT_format(R"(Group { children [ DEF T TimeSensor { loop TRUE cycleInterval 1 }
        DEF S Script { eventIn SFFloat tick  eventOut SFInt32 n
            url "javascript: function tick() { for (var i = 0; i < %ld; ++i); ++n; }" }
        DEF L Script { eventIn SFBool go  url "javascript: function go() { for (;;); }" }
        ] } ROUTE T.fraction_changed TO S.tick)",
                          turns));
    const int before = stage.field<SG_SFInt32>("S.n").getValue();
    const BusyProcessor busy(kSpinners);

    double longest = 0;
    double longestOnTheClock = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = OS_ThreadClock::now();
        const auto clockStart = std::chrono::steady_clock::now();
        stage.next();
        longest = std::max(longest, secondsSince(start));
        longestOnTheClock = std::max(longestOnTheClock, secondsSince(clockStart));
    }
    EXPECT_EQ(stage.field<SG_SFInt32>("S.n").getValue(), before + kFrames) << log.text();
    EXPECT_EQ(log.count("[error:"), 0u) << log.text();
    // What makes it a busy machine: a frame took longer than a call may run, but less of the processor.
    EXPECT_GT(longestOnTheClock, kCallTime);
    EXPECT_LT(longest, kCallTime);

    const auto start = OS_ThreadClock::now();
    const auto clockStart = std::chrono::steady_clock::now();
    stage.field<SG_SFBool>("L.go").setValue(true);
    const double looped = secondsSince(start);
    const double loopedOnTheClock = secondsSince(clockStart);
    EXPECT_EQ(log.count("switched off"), 1u) << log.text();
    // Its time is over once it has run for it, and the watchdog looks every 10 ms of the clock, of which it
    // gets a sixth.
    EXPECT_LT(looped, kCallTime * 1.5);
    if (loopedOnTheClock < kCallTime * kWaitFactor) {
        EXPECT_TRUE(log.contains("switched off: it ran for more than 0.05 s (script.callTime)"))
            << log.text();
    }
    stage.next();
    EXPECT_EQ(stage.field<SG_SFInt32>("S.n").getValue(), before + kFrames + 1) << log.text();
}

TEST(ScriptTime, OfAScriptThatWaitsIsBoundOnTheClockToo)
{
    constexpr double kCallTime = 0.05;
    const ScopedConfig callTime("script.callTime", std::to_string(kCallTime));
    const auto hostWaits = [](int milliseconds) {
        return [milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
    };
    {
        // A host that takes 20 ms for each title: the Script barely uses the processor.
        const LogCapture log;
        Stage stage(sceneWith("function go() { for (;;) Browser.setDescription('waiting'); }"));
        stage.shell.onTitle = hostWaits(20);
        const auto start = std::chrono::steady_clock::now();
        fire(stage);
        EXPECT_GE(secondsSince(start), kCallTime * kWaitFactor);
        EXPECT_TRUE(
            log.contains("switched off: it took more than 0.500 s on the clock, though it ran for less "
                         "than 0.050 s: a call may take 10 times its time (script.callTime) while it "
                         "waits"))
            << log.text();
        EXPECT_EQ(log.count("[error:"), 1u) << log.text();
    }
    {
        // Four ticks that each wait 0.3 s: the frame is over after the fourth, and the counter waits.
        const LogCapture log;
        Stage stage(scriptsThatRun(4, "tick", "Browser.setDescription('waiting');"));
        const int before = stage.field<SG_SFInt32>("C.n").getValue();
        stage.shell.onTitle = hostWaits(300);
        stage.next();
        EXPECT_EQ(stage.field<SG_SFInt32>("C.n").getValue(), before) << log.text();
        EXPECT_THAT(log.text(),
                    testing::ContainsRegex("the scripts of this frame have taken [0-9.]+ s on the "
                                           "clock, 10 times script.frameTime \\(0.1\\), while "
                                           "they ran for 0.0[0-9]+ s: the other calls wait"));
        EXPECT_EQ(log.count("switched off"), 0u) << log.text();
    }
}

} // namespace
