/*
 * Writes Script nodes bit by bit, decodes them and checks the program text that comes out.
 * ScriptWriter lays down the declarations and then the statements of a function; decodeText closes
 * the scene, plays it and takes the text from the url of node 1. For one script the text is also
 * run by Engine, which shows that it means what it says. Other tests look at the declared fields
 * through routes and the printed scene, or feed broken bits to one stream and expect a reason in
 * the log.
 */
#include "tests/codec/Common/bifs/Fixture.h"
#include "tests/support/bifs/ScriptWriter.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Initialization.h>
#include <js/SourceText.h>
#include <jsapi.h>

namespace {

/// SpiderMonkey, which can start only once in a process.
class Engine {
public:
    // The order is fixed by SpiderMonkey: JS_Init has to precede any context, and the self-hosted
    // code has to be there before the first global object is made.
    Engine()
    {
        JS_Init();
        m_context = JS_NewContext(JS::DefaultHeapMaxBytes);
        JS::InitSelfHostedCode(m_context);
    }

    // The context has to be gone before JS_ShutDown, after which the engine cannot be started
    // again.
    ~Engine()
    {
        JS_DestroyContext(m_context);
        JS_ShutDown();
    }

    /// The number that the program ends with; empty for an error.
    std::optional<double> evaluate(const std::string& program)
    {
        // Static, because objects of the engine keep a pointer to their class and may outlive this
        // call.
        static constexpr JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};
        // The rooting protects the global from the garbage collector, which could otherwise free
        // or move it while the program runs.
        const JS::RootedObject global(m_context,
                                      JS_NewGlobalObject(m_context, &kGlobalClass, nullptr,
                                                         JS::FireOnNewGlobalHook, JS::RealmOptions()));
        const JSAutoRealm realm(m_context, global);
        JS::SourceText<mozilla::Utf8Unit> source;
        JS::RootedValue result(m_context);
        // The source borrows the characters, which is enough because the program outlives the
        // call. A program that fails to compile, throws or ends with something other than a number
        // gives no value.
        if (!source.init(m_context, program.data(), program.size(), JS::SourceOwnership::Borrowed)
            || !JS::Evaluate(m_context, JS::CompileOptions(m_context), source, &result) || !result.isNumber())
            return {};
        return result.toNumber();
    }

private:
    JSContext* m_context;
};

using enum ScriptWriter::Statement;

// Finishes the script, so a caller hands over one whose function is complete. A failed decode is
// reported together with the log.
std::string decodeText(ScriptWriter& script, uint32_t versionId = 0)
{
    CommandStream stream({}, versionId);
    const LogCapture log;
    EXPECT_EQ(stream.play(close(script.finish())), kOk) << log.text();
    return *stream.get<SG_MFString>(1, "url").getString(0);
}

// Covers the statements and a wide choice of operators in one function, and compares the text
// exactly, with its line breaks and tabs, before running it.
TEST(Scripts, GiveAProgramThatRuns)
{
    ScriptWriter s;
    s.function().bits("1");
    // Expressions are written operator first. Here 17 is the assignment, followed by its left side
    // and then by 13, the new with its constructor and arguments; a 1 goes before each argument
    // and a 0 ends them.
    s.statement(kExpression)
        .op(17)
        .variable("s")
        .op(13)
        .name("Array")
        .bits("1")
        .integer(4)
        .bits("1")
        .integer(5)
        .bits("0  0");
    s.statement(kFor).bits("1").op(17).variable("i").integer(0).bits("0");
    s.bits("1").op(31).variable("i").op(14).variable("s").name("length").bits("0");
    s.bits("1").op(6).variable("i").bits("0");
    // A leading 0 means one statement without braces, written with only; a leading 1 opens a
    // block.
    s.bits("0").only(kExpression).op(18).variable("a").op(16).variable("s").variable("i").bits("0  0");
    s.statement(kWhile).op(48).bits("1 0  1");
    s.statement(kIf).op(33).op(4).variable("a").integer(12).bits("0  1").statement(kBreak).bits("0");
    s.bits("1  1").statement(kContinue).bits("0  0");
    // The width of the case values, 4 bits, is written once, before the first case. The second
    // case, 1101 for 13, uses it without repeating it.
    s.statement(kSwitch).variable("a").bits("0  00100  0001 0").only(kBreak);
    // A real number is spelled in groups of four bits: 0001 is the digit 1, 1010 the point, 0101
    // the digit 5 and 1111 the end.
    s.bits("1  1101 1")
        .statement(kExpression)
        .op(20)
        .variable("a")
        .op(10)
        .bits("0 0001 1010 0101 1111  0  0");
    s.bits("0  1 0").only(kBreak);
    s.statement(kReturn).bits("1").op(8).op(2).variable("a").op(1).integer(1);
    // The string holds both kinds of quotes, which have to be escaped in the text or they would
    // end the literal early.
    s.op(35).op(0).variable("a").bits("0").op(15).op(9).out.name("it's \"x\"");
    s.name("indexOf").bits("1").op(9).out.name("x");
    s.bits("0  0  0");

    const std::string text = decodeText(s);
    EXPECT_EQ(text, "JavaScript: \n"
                    "function f(a) {\n"
                    "\ts = new Array(4, 5);\n"
                    "\tfor (i = 0; i < s.length; i++)\n"
                    "\t\ta += s[i];\n"
                    "\twhile (true) {\n"
                    "\t\tif (++a > 12) {\n"
                    "\t\t\tbreak;\n"
                    "\t\t} else {\n"
                    "\t\t\tcontinue;\n"
                    "\t\t}\n"
                    "\t}\n"
                    "\tswitch (a) {\n"
                    "\t\tcase 1 : \n"
                    "\t\t\tbreak;\n"
                    "\t\tcase 13 :  {\n"
                    "\t\t\ta *= 1.5;\n"
                    "\t\t}\n"
                    "\t\tdefault : \n"
                    "\t\t\tbreak;\n"
                    "\t}\n"
                    "\treturn !a ?  - 1 : (a) + 'it\\'s \\\"x\\\"'.indexOf('x');\n"
                    "}");
    // The first line is cut off because it is the scheme of the url. For f(1) the loop adds 4 and
    // 5 to give 10, the while loop counts on to 13, and case 13 makes that 19.5. The x is at
    // position 6 of the string, so the result is 25.5.
    EXPECT_EQ(Engine().evaluate(text.substr(text.find('\n')) + " f(1)"), 13 * 1.5 + 6);
}

TEST(Scripts, FromEarlyEncodersGiveEachCaseItsWidth)
{
    ScriptWriter s;
    // The width stands before each case here: one bit for the value 1, then three bits for the
    // value 4.
    s.function().bits("1").statement(kSwitch).variable("a").bits("0  00001 1 0").only(kBreak);
    s.bits("1  00011 100 0").only(kBreak).bits("0 0  0");
    EXPECT_THAT(decodeText(s, kEarlyEncoder), HasSubstr("case 1 : \n\t\t\tbreak;\n\t\tcase 4 : "));
}

TEST(Scripts, DeclareFieldsThatRoutesAndCommandsReach)
{
    // One stream plays both scenes, so the second script must not be read with the field widths of
    // the first.
    CommandStream stream;
    // Script 1 of the second scene has more inputs, and so wider references to them.
    for (const int unusedInputs : {0, 4}) {
        ScriptWriter s;
        for (int i = 0; i < unusedInputs; ++i)
            s.declare(1, SG_Type::kSFBool, "unused" + std::to_string(i));
        // The first number is the kind of the field, as the printed scene shows: 0 for a field, 1
        // for an eventIn and 2 for an eventOut.
        s.declare(1, SG_Type::kMFNode, "take").declare(2, SG_Type::kSFBool, "done");
        s.declare(0, SG_Type::kSFNode, "held").bits("1").out.holding(BI_NDT::kWorld).node("Circle").end();
        s.function().bits("1").statement(kExpression).op(17).variable("done").variable("held").bits("0  0");
        BifsWriter& out = s.finish().end().bits("1  1 0").outField(0, "Group", "children");
        // The route refers to take by its number among the inputs. Number 0 is in use before any
        // declared input, so take is number 1 of two, in 1 bit, or number 5 of six, in 3 bits.
        ASSERT_EQ(stream.play(out.id(1).value(unusedInputs + 1, unusedInputs == 0 ? 1 : 3)), kOk);

        EXPECT_THAT(stream.print(),
                    HasSubstr("eventIn MFNode take eventOut SFBool done field SFNode held Circle { }"));
        EXPECT_THAT(stream.print(), HasSubstr("done = held;"));
        EXPECT_THAT(stream.print(), HasSubstr("ROUTE ID_0.children TO ID_1.take"));
    }
    // The script body arrives in a command for node 1, and not while a Script node is being read,
    // so there is no declaration for it to belong to.
    EXPECT_TRUE(refuses(stream, BifsWriter().bits("10 01").id(1).bits("000").list(1).bits("1 1 0 0"),
                        "Script body outside a Script node"));
}

TEST(Scripts, ThatAreDamagedOrHostileAreRefused)
{
    // A function whose body is one expression without braces; the cases add their operators and
    // leave it unfinished.
    const auto expression = [] { return ScriptWriter().function().bits("0").only(kExpression); };
    const auto repeated = [](ScriptWriter script, int times, auto write) {
        for (int i = 0; i < times; ++i)
            write(script);
        return script;
    };
    // Every level of the last case adds 4000 characters to the text, so the limit on length is
    // reached before the one on depth.
    const std::string longName(4000, 'x');
    // The real number contains 1101, which is neither a digit nor the end mark. The string
    // consists of one letter without its terminator. The nested parentheses and for loops would
    // exhaust the call stack if the decoder followed them without a limit.
    const std::pair<ScriptWriter, const char*> cases[] = {
        {expression().op(49), "invalid expression type in script"},
        {expression().op(10).bits("0 0001 1101"), "Bad value in real value"},
        {expression().op(10).bits("0 0001"), "Unexpected EOF"},
        {expression().op(9).bits("01000001"), "EOF during script string"},
        {expression().op(35).variable("b").op(11).bits("1 11"), "identifier number invalid"},
        {ScriptWriter().declare(0, SG_Type::kMFImage, "x"), "invalid fieldType"},
        {ScriptWriter().declare(0, SG_Type::kSFScript, "x").bits("1"), "Script body outside a Script node"},
        {repeated(expression(), 100'000, [](ScriptWriter& s) { s.op(0); }), "script is too deep"},
        {repeated(ScriptWriter().function(), 100'000,
                  [](ScriptWriter& s) { s.bits("0").only(kFor).bits("000"); }),
         "script is too deep"},
        {repeated(expression(), 100'000, [&](ScriptWriter& s) { s.op(35).variable(longName); }), "too long"},
    };
    CommandStream stream;
    for (const auto& [script, message] : cases)
        EXPECT_TRUE(refuses(stream, script.out, message));
}

} // namespace
