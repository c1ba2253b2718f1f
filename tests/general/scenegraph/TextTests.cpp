/*
 * Runs the text form of scenes through the parser and back out through the printers. The first
 * tests look at tokens, annotations and included files, the next at single fields, then at faulty
 * statements and routes, and the last at whole scenes printed as text or dumped as XML. The tests
 * take their parser, scene and log from one fixture: a text is pushed or played first, and then
 * values, printed text or logged messages are compared. Where a message must belong to one
 * particular text, a log capture local to that case is used.
 */
#include "general/scenegraph/text/SG_XMLPrinterVisitor.h"
#include "tests/general/scenegraph/SceneFixture.h"
#include "tests/support/Files.h"

#include <expat.h>
#include <sys/stat.h>

namespace {

using Text = SceneFixture;

// The tests that use this text count on what the corpus file contains: nodes named ALL, BOX, ROOT,
// CODE and RING, and a PROTO called Dot. Renaming one of them there breaks tests here.
std::string everyConstruct()
{
    return readText(sourcePath("fuzz/text_scene/corpus/everything.wrl"));
}

/// Each token by its kind and value, and last the line reached.
std::string tokensOf(const std::string& text)
{
    // A parser for this call alone makes the line count start at 1 for the given text, whatever
    // the fixture's parser has read before.
    SG_Parser parser;
    parser.pushDataInputSource(UT_asBytes(text));
    std::string all;
    // The blank is added in the loop's step, after every token, so the text "a" gives "a @1". An
    // error token becomes "!" and does not end the loop; the end of input does.
    for (SG_Token token; (token = parser.getToken()) != SG_TOKEN_EOF; all += ' ') {
        switch (token) {
        // Printed as signed, so the token 0xFFFFFFFF shows up as i-1.
        case SG_TOKEN_INT: all += UT_format("i%d", parser.getIntValue()); break;
        case SG_TOKEN_FLOAT: all += UT_format("f%.10g", parser.getFloatValue()); break;
        // The angle brackets show where a string begins and ends, even when it contains blanks or
        // line breaks.
        case SG_TOKEN_STRING: all += "<" + parser.getTokenText() + ">"; break;
        case SG_TOKEN_ERROR: all += "!"; break;
        default: all += parser.getTokenText();
        }
    }
    return all + UT_format("@%d", parser.getLineNumber());
}

TEST_F(Text, Tokens)
{
    // A number with a whole value that fits 32 bits is an int token, even when written 2.0 or 1e3.
    // 2147483648 is one too large and becomes a float, while -2147483648 still fits. 1-2 is a
    // single token of value 1, a lone minus is 0, and 9a splits into 9 and a. In a string a
    // backslash stands for the character after it, so \n leaves a plain n. The byte 0xFF ends the
    // input, which is why the c behind it is missing.
    const std::pair<const char*, const char*> cases[] = {
        {"a,b [1,2]{}", "a b [ i1 i2 ] { } @1"},
        {"2.0 1e3 1-2 - +5 0x1F 0xFFFFFFFF -2147483648", "i2 i1000 i1 i0 i5 i31 i-1 i-2147483648 @1"},
        {".5 16777217 2147483648 -4e9 1e999", "f0.5 i16777217 f2147483648 f-4000000000 finf @1"},
        {"a-b_c9 9a A.b .", "a-b_c9 i9 a A . b . @1"},
        {"\"a\\\"b\\n\" \"two\r\nlines\" \"open", "<a\"bn> <two\r\nlines> <open> @2"},
        {"a\r\nb\rc\n# d %\ne #", "a b c e @6"},
        {"a = \x80 b \xFF c", "a ! ! b @1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(tokensOf(text), expected);
    EXPECT_TRUE(log.contains("Unexpected EOF"));
    // The message names the text that could not be read, here the equals sign, and its line.
    EXPECT_TRUE(log.contains("Error while parsing = line 1"));

    // The traces are the log's, under the parser's one name, and never a host's standard output.
    for (const char* trace :
         {"SG_Parser::pushDataInputSource : 0x", "***** EOF REACHED (", "Reader from buffer, popable=0 ("})
        EXPECT_TRUE(log.contains(std::string("[trace:TextParser] ") + trace)) << trace;
    // Both counts are equal only if the lines logged from the parser's source file are as many as
    // those under its name, so a trace under some other name would show.
    EXPECT_EQ(log.count("SG_Parser.cpp("), log.count(":TextParser]"));
}

TEST_F(Text, Annotations)
{
    // The expected numbers are quantization category and bits, animation category, then minimum
    // and maximum. A plain comment that follows clears what an earlier one set, so %q=4 is gone
    // after "# plain". A comment that starts with #? leaves the earlier values alone and its own
    // %q is not taken: the 4 stays and does not become 5.
    const std::pair<const char*, const char*> cases[] = {
        {"# %q=13 4 %b=[0,1.5] %a=2", "13 4 2 0 1.5"},
        {"# %b=(-1, 1)", "0 0 0 -1 0"},
        {"# %q=4\n# plain", "0 0 0 0 0"},
        {"# %q=4\n#? echoed %q=5", "4 0 0 0 0"},
        {"# %a=1.5 %q 3 %b=1,2 %z %a=7", "0 0 7 0 0"},
    };
    for (const auto& [comment, expected] : cases) {
        parser.pushStringInputSource(comment);
        // These texts hold nothing but comments. Asking for a token makes the parser run through
        // them to the end, and the annotations can still be read afterwards.
        parser.getToken();
        const auto& seen = parser.getAnnotations();
        EXPECT_EQ(UT_format("%d %d %d %g %g", seen.quantCategory, seen.quantBits, seen.animCategory,
                            seen.minValue, seen.maxValue),
                  expected);
    }
    // One warning of each kind over all the cases also shows that the well-formed ones pass
    // silently. In the last case %a=1.5 and %q without its equals sign are refused, and yet the
    // %a=7 after them is read.
    for (const char* warning :
         {"Badly formed animation spec?", "Badly formed quantization ?", "Badly formed bounds ?"})
        EXPECT_EQ(log.count(warning), 1U) << warning;
    EXPECT_TRUE(log.contains("[info:TextParser] #? echoed %q=5 ("));
}

TEST_F(Text, IncludesReadRegularFilesToALimitedDepth)
{
    const TempDir folder;
    const auto include = [](const std::string& path) { return "#! \"" + path + "\"\n"; };
    EXPECT_EQ(tokensOf("a " + include(folder.write("part", "b\n\nc")) + "d"), "a b c d @2");

    ASSERT_EQ(mkfifo(folder.path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(
        tokensOf(include(folder.path("fifo")) + include("/dev/zero") + include(folder.path("none")) + "a"),
        "a @4");
    EXPECT_EQ(log.count("cannot open "), 3U);

    // The file includes itself five times, so the number of openings grows fivefold with every
    // level. The test ends in reasonable time only if the depth limit is a small one, and the
    // outer text must still be read to its end.
    EXPECT_EQ(tokensOf(include(folder.write("self", repeated(include(folder.path("self")), 5))) + "a"),
              "a @2");
    EXPECT_TRUE(log.contains("too many nested files"));

    // The file that the url names ends with this same replacement, so reading it asks for the file
    // again. The parse has to come to an end and still deliver the scene from the file, recognised
    // by its root's DEF name.
    const std::string replacement = R"(Update { action "S" url ")" + folder.path("scene") + "\" }";
    folder.write("scene", "DEF FROM_FILE Group {} " + replacement);
    const auto frames = parse(replacement);
    EXPECT_EQ(frames->getUpdates().front()->getScene()->getRootNode()->getDEFName(), "FROM_FILE");
}

// ISO/IEC 14772-1, 5.11: an SFTime is a double, and a float field rounds what is written as a float does.
TEST_F(Text, TimesKeepTheirDoublePrecision)
{
    // Nine significant digits are enough to tell the two types apart. The float nearest to 0.1
    // prints as 0.100000001, and the one nearest to 1234567.89 is 1234567.875, which prints as
    // 1234567.88; a double gives back the digits as written.
    const std::array<const char*, 3> cases[] = {
        {"SFTime", "0.1", "0.1"},
        {"SFTime", "1234567.89", "1234567.89"},
        {"MFTime", "[ 0.1 86399.999 ]", "0.1 86399.999"},
        {"SFFloat", "0.1", "0.100000001"},
        {"SFFloat", "1234567.89", "1234567.88"},
    };
    for (const auto& [type, text, expected] : cases) {
        const auto field = makeFieldFromText("field", type, "f");
        parser.pushStringInputSource(text);
        parser.readField(*field);
        std::string values;
        // The cast yields null for a field of another type, so the branches try the types in turn.
        // The last one uses its result unchecked because the table has only SFFloat left by then.
        if (const auto* time = SG_fieldCast<SG_SFTime>(field.get()))
            values = UT_format("%.9g", time->getValue());
        else if (const auto* times = SG_fieldCast<SG_MFTime>(field.get()))
            for (const double value : times->getValues())
                values += UT_format(values.empty() ? "%.9g" : " %.9g", value);
        else
            values =
                UT_format("%.9g", static_cast<double>(SG_fieldCast<SG_SFFloat>(field.get())->getValue()));
        EXPECT_EQ(values, expected) << type << " " << text;
    }
}

// ISO/IEC 14772-1, 5.6: an SFInt32 is any whole number of 32 bits, also one that a float cannot hold.
TEST_F(Text, IntegersTakeEveryValueOf32Bits)
{
    // 16777217 is 2 to the 24th plus 1, the first whole number that a float cannot hold; 99999999
    // would turn into 100000000. A detour through float would therefore change these values. The
    // SFFloat row shows that a float field also accepts an int token.
    const std::array<const char*, 3> cases[] = {
        {"SFInt32", "99999999", "99999999"},
        {"SFFloat", "16777217", "1.67772e+07"},
        {"SFInt32", "2147483647", "2147483647"},
        {"SFInt32", "-2147483648", "-2147483648"},
        {"MFInt32", "[ 16777217 -16777217 0x7FFFFFFF ]", "[ 16777217, -16777217, 2147483647 ]"},
    };
    for (const auto& [type, text, expected] : cases) {
        // A capture for each case keeps a message about one text from being counted for the next.
        const LogCapture ownLog;
        const auto field = makeFieldFromText("field", type, "f");
        parser.pushStringInputSource(text);
        parser.readField(*field);
        EXPECT_EQ(textOf(field.get()), expected) << text;
        EXPECT_FALSE(ownLog.contains("expected")) << ownLog.text();
    }
    // One above the largest value arrives as a float token, as the token test shows, and an
    // SFInt32 has to refuse it rather than wrap around.
    const LogCapture ownLog;
    const auto field = makeFieldFromText("field", "SFInt32", "f");
    parser.pushStringInputSource("2147483648");
    parser.readField(*field);
    EXPECT_TRUE(ownLog.contains("integer expected")) << ownLog.text();
}

TEST_F(Text, BadValuesKeepWhatWasRead)
{
    // The columns are type, text, value afterwards and message. Parts already read stay: "1 2 x"
    // leaves 1 2 0, and a fourth float that does not complete a vector is dropped. A 2 by 1 image
    // with one pixel keeps its size and a zero pixel, whereas 4000 by 4000 with one pixel ends up
    // empty. 65536 times 65536 is 2 to the 32nd, which would be 0 in 32 bits, so that size is
    // refused. Pixels may go beyond a signed int: 4278190335 is 0xFF0000FF, but 4294967296 no
    // longer fits.
    const std::array<const char*, 4> cases[] = {
        {"SFVec3f", "1 2 x", "1 2 0", "line 1 : float expected instead of x"},
        {"SFInt32", "1.5", "0", "integer expected"},
        {"SFBool", "\n yes", "FALSE", "line 2 : bool expected instead of yes"},
        {"SFString", "a", "\"\"", "SFString expected instead of a"},
        {"SFImage", "2 1 1 7 }", "2 1 1\n0x000007 0x000000", "integer expected"},
        {"SFImage", "4000 4000 4 7 }", "0 0 0", "integer expected"},
        {"SFImage", "65536 65536 4", "0 0 0", "invalid image size"},
        {"SFImage", "1 2 4 4278190335 4294967296", "1 2 4\n0xFF0000FF 0x000000", "integer expected"},
        {"SFImage", "1 2 1 4278190335.5 1", "1 2 1\n0x000000 0x000000", "integer expected"},
        {"MFBool", "[ TRUE true ]", "[ TRUE ]", "boolean expected instead of true"},
        {"MFInt32", "[ 1 2.5 ]", "[ 1 ]", "integer expected instead of 2.5"},
        {"MFFloat", "[ 1 }", "[ 1 ]", "] expected instead of }"},
        {"MFTime", "x", "[]", "float expected instead of x"},
        {"MFVec3f", "[ 1 2 3 4 ]", "[ 1 2 3 ]", "the number of floats should be a multiple of 3"},
        {"MFVec2f", "1 ]", "[]", "float expected instead of ]"},
        {"MFString", "1", "[]", "MFString expected"},
        {"MFString", "[ 1 ]", "[]", "string expected inside a MFString"},
        {"MFNode", "[ ROUTE A.x TO B.y ]", "[]", "parseNode: couldn't parse ROUTE."},
    };
    for (const auto& [type, text, expected, message] : cases) {
        const LogCapture ownLog;
        const auto field = makeFieldFromText("field", type, "f");
        parser.pushStringInputSource(text);
        parser.readField(*field);
        EXPECT_EQ(textOf(field.get()), expected) << text;
        EXPECT_TRUE(ownLog.contains(message)) << ownLog.text();
    }
}

// A refused image size is said once, and the node goes on after the pixels that it came with.
TEST_F(Text, ARefusedImageSizeSkipsItsPixels)
{
    play("PixelTexture { image 65536 65536 4 0xFF 255 4278190335 repeatS FALSE }");
    EXPECT_EQ(log.count("invalid image size"), 1U) << log.text();
    // A single error in the whole log proves that the three numbers after the size are passed over
    // quietly. Taken for field names, they would add errors of their own.
    EXPECT_EQ(log.count("[error:"), 1U) << log.text();
    EXPECT_NE(print().find("repeatS FALSE"), std::string::npos) << print();
}

TEST_F(Text, BadStatementsAreLogged)
{
    // The first member is a std::string because some texts are built at run time. The last four
    // nest 100,000 levels deep, each through a different construct: child nodes, DEFs, PROTO
    // bodies and default values in a PROTO's interface. A parser that recurses without a limit
    // would run out of stack on them. In the row about the name P, the PROTO has no body in braces
    // and so does not define that name.
    const std::pair<std::string, const char*> cases[] = {
        {"\"Group\" {}", "found string instead of node at line 1"},
        {"DEF 1 Group {}", "DEF name expected instead of 1"},
        {"DEF A NULL", "node expected after a DEF instead of NULL"},
        {"Group [", "'{' expected"},
        {"Group { size 1 }", "invalid field name 'size'"},
        {"DEF D Box {} DEF D Box {}", "Duplicated DEF name D."},
        {"Script { field MFImage i }", "can't create field: i"},
        {"PROTO \"P\"", "Proto name expected instead of P"},
        {"PROTO P [ fld SFBool b ]", "can't create field: SFBool b"},
        {"Group { children [ PROTO P [] Group {} P {} ] }", "invalid node name 'P'"},
        {"PROTO P [ field SFInt32 n 1 ] { Circle { radius IS n } }",
         "can't instantiate IS field 'n' on line 1"},
        {"Box {} ROUTE A.x FROM B.y", "'TO' expected instead of FROM!"},
        {"Box {} ROUTE A x", "'.' expected instead of x!"},
        {"Box {} ROUTE A.x TO B.y", "problem with adding route from A.x to B.y!"},
        {"Box {} ROUTE A.x TO B.y Box {}", "all the nodes must be in a single Group node"},
        {"BIFSConfig {} BIFSConfig {}", "multiple BIFSConfigs,  line 1, keep the last one"},
        {"Update { when 1 }", "invalid update field name 'when'"},
        {"Update { action 1 }", "preprocessUpdate: empty 'action' field"},
        {"Update {}", "Bad Update command."},
        {command("I", "F", ""), "Bad insert command."},
        {repeated("Group { children [ ", 100'000), "levels deep"},
        {repeated("DEF A ", 100'000), "levels deep"},
        {repeated("PROTO P [] { ", 100'000), "levels deep"},
        {repeated("PROTO P [ field SFNode n ", 100'000), "levels deep"},
    };
    for (const auto& [text, message] : cases) {
        const LogCapture ownLog;
        play(text);
        // The nested texts are over half a million characters long, so a failure prints only the
        // beginning of the text and of its log.
        EXPECT_TRUE(ownLog.contains(message)) << text.substr(0, 80) << "\n" << ownLog.text().substr(0, 800);
    }
}

TEST_F(Text, ARouteThatFailsIsLostAloneAndSaysWhy)
{
    // The text starts with a UTF-8 byte order mark, which must not be reported as an error. Of the
    // eight routes the first six fail, each for a reason of its own or on the other end of the
    // route, and the last two are good.
    play("\xEF\xBB\xBF"
         R"(Group { children [ DEF A Transform2D {} DEF B Transform2D {} DEF T TimeSensor {} ] }
        ROUTE T.fraction_changed TO A.set_fractoin
        ROUTE N.translation TO A.translation
        ROUTE A.translation TO N.translation
        ROUTE T.loop_changed TO A.translation
        ROUTE A.set_scale TO B.scale
        ROUTE A.scale_changed TO B.set_rotationAngle
        ROUTE A.translation_changed TO B.set_translation
        ROUTE B.scale TO A.scale
    )");
    const std::string printed = print();
    // The two good routes are printed directly after one another, and translation_changed and
    // set_translation come out under the plain name of the field.
    EXPECT_NE(printed.find("ROUTE A.translation TO B.translation\nROUTE B.scale TO A.scale\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(log.count("problem with adding route"), 6U) << log.text();
    for (const char* reason : {
             "T.fraction_changed to A.set_fractoin! Transform2D 'A' has no field 'set_fractoin' that "
             "receives events",
             "N.translation to A.translation! no node is DEFed as 'N'",
             "A.translation to N.translation! no node is DEFed as 'N'",
             "T.loop_changed to A.translation! an event of type SFBool cannot go to a field of type SFVec2f",
             "A.set_scale to B.scale! Transform2D 'A' has no field 'set_scale' that sends events",
             "an event of type SFVec2f cannot go to a field of type SFFloat",
         })
        EXPECT_TRUE(log.contains(reason)) << reason;
    // A failed route must not be mistaken for an extra top-level node or for a syntax error, since
    // either would affect more than that one route.
    EXPECT_FALSE(log.contains("single Group node"));
    EXPECT_FALSE(log.contains("Error while parsing"));
}

TEST_F(Text, AnUnknownNodeIsSkippedWithItsBody)
{
    // The body of Nobody holds a closing brace inside an open bracket. Skipping has to match
    // brackets as well as braces: a count of braces alone would stop at that first brace and leave
    // "] }" behind to upset the PROTO.
    play(
        R"(PROTO P [ eventIn SFVec2f move ] { DEF IN Transform2D { set_translation IS move } Nobody { a [ 1 } ] } }
        DEF G Group { children [
            Shape { appearance Appearance { texture LinearGradient { key [ 0 1 ] keyValue [ 1 0 0, 0 0 1 ] } } }
            DEF I P {}
            DEF LAST Transform2D { translation 1 2 }
        ] }
        ROUTE LAST.translation_changed TO I.move
    )");
    EXPECT_EQ(childrenOf(node("G")).getCount(), 3) << log.text();
    EXPECT_EQ(value("LAST", "translation"), "1 2");
    EXPECT_EQ(log.count("invalid node name"), 2U) << log.text();
    EXPECT_EQ(log.problems().find("invalid field name"), std::string::npos) << log.text();
    // The value goes from LAST over the route to I.move, and from there through IS to the node IN
    // in the body. That it arrives shows that the unknown node after IN did no harm to the body or
    // to the route.
    field<SG_SFVec2f>("LAST", "translation").setValue({3, 4});
    scene.nextCascade();
    const auto& body = node("I").asProto()->getBodyScene();
    EXPECT_EQ(textOf(body.findNode("IN")->getFieldByName("translation")), "3 4");

    // Also the first node of a scene.
    EXPECT_TRUE(play("Nobody { a [ 1 } ] } DEF AFTER Transform2D { translation 5 6 }"));
    EXPECT_EQ(value("AFTER", "translation"), "5 6");
}

TEST_F(Text, AProtoReadOutsideAnySceneIsKnown)
{
    parser.pushStringInputSource(
        R"(PROTO P [] {} Conditional { buffer "DEF R route DEF N Box DEF x" } DEF I P {})");
    // The first call reads past the PROTO and returns the node after it. The second must find P
    // again, although no scene is being built that could have kept it.
    EXPECT_TRUE(parser.parseNode());
    EXPECT_TRUE(parser.parseNode()->isProtoInstance());
    // No route is named outside the quoted buffer, so this 1 shows that DEFs inside a command
    // string are counted too.
    EXPECT_EQ(parser.getDEFRouteCount(), 1);
    EXPECT_EQ(parser.getDEFNodeCount(), 2);
}

TEST_F(Text, PrintingAndReadingAgainChangesNothing)
{
    // The first print may differ from the file in layout and order. What must hold is that reading
    // this print and printing again gives the same text.
    play(everyConstruct());
    const std::string first = print();
    EXPECT_EQ(log.problems(), "");
    // A construct that the first print lost would be missing from the second as well, and the two
    // would still be equal. These pieces make such a loss visible.
    for (const char* piece : {"# %q=13 8 %a=7 %b=[0.000000,1.500000]\n", "exposedField SFFloat c 0.001\n",
                              "0xFF8040 0x0000FF \n", "field SFInt32 e -1\n", R"(h "a\"b\\" )",
                              "[ 1, 2, 3, 4, 5, 6, 7, 8,\n", "r IS size\n", "ROUTE CODE.out TO RING.r\n"})
        EXPECT_NE(first.find(piece), std::string::npos) << piece << first;

    play(first);
    EXPECT_EQ(print(), first);
    // Comparing addresses shows that after reading back, the field refers to the very node named
    // BOX and not to a copy of it.
    EXPECT_EQ(field<SG_SFNode>("ALL", "f").getValue(), &node("BOX"));
    EXPECT_FALSE(log.contains("error")) << log.text();
}

// Small enough to write out its whole printed form, yet it has a PROTO with IS, a USE, a NULL
// node, a list without brackets and a route.
const std::string kSmallScene = R"(PROTO P [ field SFFloat r 1 ] { Circle { radius IS r } }
    DEF G OrderedGroup { children [ DEF C Curve2D { type [ 5 6 ] point NULL } USE C ] order 1.5 }
    ROUTE G.order TO G.order)";

TEST_F(Text, TheLayoutOfAPrintedScene)
{
    play(kSmallScene);
    // Fields do not come out in the order of the text: point precedes type. A single value in a
    // list field gains brackets, and even the blank after the PROTO's opening brace counts.
    EXPECT_EQ(print(), "PROTO P [\n    field SFFloat r 1\n]\n{ \n"
                       R"(    Circle {
        radius IS r
    }
}
DEF G OrderedGroup {
    children [
        DEF C Curve2D {
            point NULL
            type [ 5, 6 ]
        }
        USE C
    ]
    order [ 1.5 ]
}
ROUTE G.order TO G.order
)");

    // A name of this length would be cut short if it went through a smaller fixed buffer on its
    // way in or out.
    const std::string longName(5000, 'n');
    play("DEF " + longName + " Box {}");
    EXPECT_EQ(print(), "DEF " + longName + " Box {\n}\n");
}

TEST_F(Text, APrintedSceneReplacementCarriesItsProtosAndRoutes)
{
    // The handle is copied because the frames that parse returns are gone at the end of this
    // statement, while the update is used further down.
    const auto update = parse(kSmallScene)->getUpdates().front();
    SG_PrintVisitor printer;
    printer.preprocessUpdate(*update);
    printer.printNode(*update);

    play(kSmallScene);
    const std::string expected = print();
    // The printed text is a command that replaces the scene. Playing it must lead to the same
    // scene as playing the original directly, whose print was taken just before.
    play(printer.getText());
    EXPECT_EQ(print(), expected);
}

std::string dumpAsXml(SG_Scene& scene)
{
    const TempDir folder;
    // The visitor is a temporary, so it is already destroyed when the file is read. The 1500 given
    // as time appears in the dump as a timestamp of 1.5.
    SG_XMLPrinterVisitor(folder.path("dump")).dumpScene(scene, 1500);
    return readText(folder.path("dump"));
}

TEST_F(Text, TheLayoutOfAnXmlDump)
{
    play("DEF G Script { exposedField MFInt32 a 5  field MFInt32 b 5  field SFNode n DEF B Box {}  field "
         "SFNode u USE B } ROUTE G.a TO G.a");
    // The whole text is compared, blanks and line breaks included. The second mention of the node
    // B carries a use-id instead of an instance-id and has no content.
    EXPECT_EQ(dumpAsXml(scene),
              "<?xml version=\"1.0\"?>\n"
              "<scene-dump version=\"1\">\n"
              "    <timestamp reference-value=\"0\"> 1.5  </timestamp>\n"
              "    <scene>\n"
              "        <node name=\"Script\" type=\" \" instance-id=\"G\">\n"
              "            <field name=\"a\" type=\"MFInt32\" scope=\"exposedField\" def-id=\"3\">           "
              "  </field>\n"
              "            <field name=\"b\" type=\"MFInt32\" scope=\"field\" def-id=\"4\"> \n"
              "                <indexed-value index=\"0\">5</indexed-value>\n"
              "            </field>\n"
              "            <field name=\"n\" type=\"SFNode\" scope=\"field\" def-id=\"5\"> \n"
              "                <node name=\"Box\" type=\" \" instance-id=\"B\">\n"
              "                </node>\n"
              "            </field>\n"
              "            <field name=\"u\" type=\"SFNode\" scope=\"field\" def-id=\"6\"> \n"
              "                <node name=\"Box\" type=\" \" use-id = \"B\">\n"
              "                </node>\n"
              "            </field>\n"
              "        </node>\n"
              "    </scene>\n"
              "    <routes>\n"
              "        <route id=\" \" src-node=\"G\" src-field=\"a\" dst-nodes=\"G\" dst-fields=\"a\"/\n"
              ">    </routes>\n\n"
              "</scene-dump>\n");
}

// Each round's A uses the one before it twice, so 60 rounds make about 2 to the 60th paths down to
// the first Group. Writing out each path would not end in any useful time.
TEST_F(Text, DumpsOfExponentiallyManyPathsEnd)
{
    // A scene replacement makes both printers forget the names that they have written.
    play("DEF A Group {}"
         + repeated(R"( DEF A Group { children [ USE A Update { action "S" } USE A ] })", 60));
    // The bound of 20 million characters is far above an ordinary dump; it is there to fail when
    // repeated nodes are written out without limit.
    for (const std::string& dump : {print(), dumpAsXml(scene)})
        EXPECT_LT(dump.size(), 20'000'000u);
    EXPECT_TRUE(log.contains("nodes that are repeated are left empty"));
}

TEST_F(Text, AnXmlDumpWithoutRoutesLoadsInExpat)
{
    play(everyConstruct());
    scene.removeAllRoutes();
    // The body of a PROTO is a scene with routes of its own, so clearing the outer scene is not
    // enough.
    scene.findProto("Dot")->getBodyScene().removeAllRoutes();
    // The index relies on the order of ROOT's children in the corpus file; a child added ahead of
    // it changes which one is replaced.
    childrenOf(node("ROOT")).setNode(6, &node("BOX"));
    const std::string xml = dumpAsXml(scene);

    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> expat(XML_ParserCreate(nullptr),
                                                                             XML_ParserFree);
    // XML_TRUE marks this as the last piece of input, so an element left open is an error too and
    // not a wait for more.
    EXPECT_EQ(XML_Parse(expat.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE), XML_STATUS_OK)
        << xml;
    EXPECT_NE(xml.find("<node name=\"Ring\" type=\"PROTO\">"), std::string::npos);
}

} // namespace
