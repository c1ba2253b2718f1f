/*
 * Rebuilds script source by recursive descent: each method reads one grammar production from the
 * bit stream and appends its text to m_text at once. decode() loops over the functions, which lead
 * down through statement blocks to expressions, and productions that can contain themselves go
 * through nest(). On damage fail() clears m_isSound, the loops and nest() stop, and decode()
 * discards the partial text. Names are numbered in reading order, so tokens must be consumed
 * exactly as coded.
 */
#include "codec/Common/bifs/commands/BI_ScriptDecoder.h"

#include "codec/Common/bifs/BI_UpdateState.h"
#include "general/os/OS_Debug.h"

namespace {

enum class Statement : uint32_t { kIf, kFor, kWhile, kReturn, kExpression, kBreak, kContinue, kSwitch };

// Codes come in 6 bits, so 49 to 63 can arrive too and end as invalid in readTerm(). Prefix
// operators take 1 to 5 and infix operators 17 to 47, each indexing its table by the distance from
// the first code.
enum ExpressionType : uint32_t {
    kParenthesised = 0,
    kFirstPrefix = 1,
    kPostIncrement = 6,
    kPostDecrement = 7,
    kConditional = 8,
    kString = 9,
    kNumber = 10,
    kIdentifier = 11,
    kFunctionCall = 12,
    kConstruction = 13,
    kMember = 14,
    kMethodCall = 15,
    kSubscript = 16,
    kFirstInfix = 17,
    kBoolean = 48,
};

constexpr std::string_view kPrefixOperators[] = {" - ", "!", " ~", "++", "--"};

// The order is part of the format: code 35 gives 35 - 17 = 18, which selects " + ".
constexpr std::string_view kInfixOperators[] = {
    " = ",    " += ", " -= ", " *= ", " /= ", " %= ", " &= ", " |= ", " ^= ",  " <<= ", " >>= ",
    " >>>= ", " == ", " != ", " < ",  " <= ", " > ",  " >= ", " + ",  " - ",   " * ",   " / ",
    " % ",    " && ", " || ", " & ",  " | ",  " ^ ",  " << ", " >> ", " >>> ",
};
static_assert(kFirstPrefix + std::size(kPrefixOperators) == kPostIncrement);
static_assert(kFirstInfix + std::size(kInfixOperators) == kBoolean);

// Indexed by the 4-bit codes 0 to 12, so -1.5 arrives as 12, 1, 10, 5 and then 15 to end it. Codes
// 13 and 14 have no character.
constexpr std::string_view kRealCharacters = "0123456789.E-";
constexpr uint32_t kEndOfReal = 15;
constexpr uint32_t kBadCharacter = 255;

constexpr size_t kMaxIndentation = 19;

/// A sum of n terms, or a chain of n else-ifs, nests n deep.
constexpr int kMaxNesting = 1000;

/// Repeating an identifier takes a few bits however long it is, so the text could grow with the square of
/// the input. Only names of hundreds of characters come near this bound.
constexpr uint64_t kMaxCharactersPerBit = 32;
constexpr uint64_t kFreeCharacters = 1024;

} // namespace

BI_ScriptDecoder::BI_ScriptDecoder(BI_BinIn& in, const BI_UpdateState& state)
    : m_in(in), m_state(state), m_firstBit(in.getPosition())
{}

std::optional<std::string> BI_ScriptDecoder::decode()
{
    m_text = "JavaScript: ";
    newLine();
    while (m_isSound && m_in.readBool("hasFunction"))
        readFunction();
    if (!m_isSound)
        return {};
    // Two line breaks stand at the end, one from the last statement or block and one from
    // readFunction(). Without any function the cut takes the line break and the blank after the
    // colon.
    m_text.resize(m_text.size() - 2); // The line ends after the last function.
    return std::move(m_text);
}

// Does not unwind: callers run on until they test m_isSound, so text may still be appended after a
// failure.
void BI_ScriptDecoder::fail()
{
    m_in.markError();
    m_isSound = false;
}

bool BI_ScriptDecoder::checkInput()
{
    if (m_isSound && m_in.isEOF()) {
        OS_LOG_ERROR(nullptr, "Unexpected EOF");
        fail();
    }
    return m_isSound;
}

// Does nothing after a failure, which cuts the recursion off. m_nesting counts the productions
// that are open at once, not all that were read.
void BI_ScriptDecoder::nest(Production production)
{
    if (!m_isSound)
        return;
    if (m_nesting == kMaxNesting) {
        OS_LOG_ERROR(nullptr, "script is too deep ( >%d )", kMaxNesting);
        return fail();
    }
    ++m_nesting;
    (this->*production)();
    --m_nesting;
}

void BI_ScriptDecoder::readSeries(Production production, const char* flagName)
{
    (this->*production)();
    while (m_isSound && m_in.readBool(flagName)) {
        m_text += ", ";
        (this->*production)();
    }
}

// The same flag asks for a first item here and for another one in readSeries(), so two arguments
// are coded as 1, a, 1, b, 0.
void BI_ScriptDecoder::readOptionalSeries(Production production, const char* flagName)
{
    m_text += '(';
    if (m_isSound && m_in.readBool(flagName))
        readSeries(production, flagName);
    m_text += ')';
}

void BI_ScriptDecoder::readFunction()
{
    m_text += "function ";
    readIdentifier();
    readOptionalSeries(&BI_ScriptDecoder::readIdentifier, "hasArgument");
    readStatementBlock();
    m_text += '\n';
}

void BI_ScriptDecoder::readStatementBlock()
{
    // A lone statement gets its extra tab by hand because no block is opened; the newLine() that
    // ends it goes back to the outer indentation.
    if (!m_in.readBool("isCompoundStatement")) {
        newLine();
        m_text += '\t';
        return nest(&BI_ScriptDecoder::readStatement);
    }
    openBlock();
    while (m_isSound && m_in.readBool("hasStatement"))
        nest(&BI_ScriptDecoder::readStatement);
    closeBlock();
}

void BI_ScriptDecoder::readStatement()
{
    const Statement type{m_in.readValue(3, "statementType")};
    if (!checkInput())
        return;
    // Kinds that end in a block return at once; the others leave the switch to get their
    // semicolon.
    switch (type) {
    case Statement::kIf: return readIf();
    case Statement::kFor: return readFor();
    case Statement::kSwitch: return readSwitch();
    case Statement::kWhile: readCondition("while "); return readStatementBlock();
    case Statement::kReturn:
        m_text += "return ";
        if (m_in.readBool("returnValue"))
            readCompoundExpression();
        break;
    case Statement::kExpression: readCompoundExpression(); break;
    case Statement::kBreak: m_text += "break"; break;
    case Statement::kContinue: m_text += "continue"; break;
    }
    endStatement();
}

void BI_ScriptDecoder::readCondition(std::string_view keyword)
{
    m_text += keyword;
    m_text += '(';
    readCompoundExpression();
    m_text += ')';
}

void BI_ScriptDecoder::readIf()
{
    readCondition("if ");
    readStatementBlock();
    if (m_isSound && m_in.readBool("hasELSEStatement")) {
        // The block has already begun a new line. Cutting that off, tabs included, puts the else
        // behind the brace: "}\n\t" becomes "} else".
        m_text.resize(m_text.rfind('\n'));
        m_text += " else";
        readStatementBlock();
    }
}

void BI_ScriptDecoder::readFor()
{
    m_text += "for (";
    for (const std::string_view terminator : {"; ", "; ", ")"}) {
        if (m_in.readBool("hasCompoundExpression"))
            readCompoundExpression();
        m_text += terminator;
    }
    readStatementBlock();
}

void BI_ScriptDecoder::readSwitch()
{
    readCondition("switch ");
    openBlock();
    // Deprecated streams give each case value its own width; others state one 5-bit width ahead of
    // all cases. The first case has no flag, so a switch has at least one.
    const bool casesHaveOwnWidths = m_state.isDeprecatedVersion();
    const auto bits = casesHaveOwnWidths ? 0 : static_cast<int>(m_in.readValue(5, "numbits"));
    do {
        m_text += "case ";
        if (casesHaveOwnWidths)
            readInteger();
        else
            m_text += std::to_string(m_in.readValue(bits, "value"));
        m_text += " : ";
        readStatementBlock();
    } while (m_isSound && m_in.readBool("hasMoreCases"));

    if (m_isSound && m_in.readBool("hasDefault")) {
        m_text += "default : ";
        readStatementBlock();
    }
    closeBlock();
}

void BI_ScriptDecoder::readCompoundExpression()
{
    readSeries(&BI_ScriptDecoder::readExpression, "hasExpression");
}

void BI_ScriptDecoder::readExpression()
{
    nest(&BI_ScriptDecoder::readOperatorChain);
}

/// The last operand of an operator is read in a loop, so it adds nothing to the nesting.
void BI_ScriptDecoder::readOperatorChain()
{
    // a + b * c is coded as 35, a, 37, b, c. Each pass writes a left operand and its operator, and
    // the pass that meets c ends in readTerm(). Left operands recurse through readExpression().
    while (m_isSound) {
        const uint32_t type = m_in.readValue(6, "expressionType");
        if (checkInput() && !readOperator(type))
            return readTerm(type);
    }
}

/// Reads all of an operation but its last operand; false when the type is none that ends in one.
bool BI_ScriptDecoder::readOperator(uint32_t type)
{
    // No brackets are added for precedence; grouping comes from kParenthesised in the stream.
    if (type >= kFirstPrefix && type < kPostIncrement) {
        m_text += kPrefixOperators[type - kFirstPrefix];
    } else if (type >= kFirstInfix && type < kBoolean) {
        readExpression();
        m_text += kInfixOperators[type - kFirstInfix];
    } else if (type == kConditional) {
        readExpression();
        m_text += " ? ";
        readExpression();
        m_text += " : ";
    } else {
        return false;
    }
    return true;
}

void BI_ScriptDecoder::readTerm(uint32_t type)
{
    switch (type) {
    case kParenthesised: return readCondition("");
    case kIdentifier: return readIdentifier();
    case kFunctionCall: return readCall();
    case kConstruction: m_text += "new "; return readCall();
    case kNumber: return m_in.readBool("isInteger") ? readInteger() : readReal();
    case kString: m_text += '\'' + readString() + '\''; break;
    case kBoolean: m_text += m_in.readBool("value") ? "true" : "false"; break;
    case kPostIncrement:
    case kPostDecrement:
        readExpression();
        m_text += type == kPostIncrement ? "++" : "--";
        break;
    case kMember:
    case kMethodCall:
        readExpression();
        m_text += '.';
        return type == kMember ? readIdentifier() : readCall();
    case kSubscript:
        readExpression();
        m_text += '[';
        readCompoundExpression();
        m_text += ']';
        break;
    default: OS_LOG_ERROR(nullptr, "invalid expression type in script"); fail();
    }
}

void BI_ScriptDecoder::readCall()
{
    readIdentifier();
    readOptionalSeries(&BI_ScriptDecoder::readExpression, "hasParam");
}

void BI_ScriptDecoder::readIdentifier()
{
    if (!m_isSound)
        return;
    if (!m_in.readBool("received")) {
        // A new name is spelt out once and takes the next free number. Not storing it would shift
        // the codes of all later names.
        m_text += m_identifiers.emplace_back(readString());
        return;
    }

    // The width follows from the highest valid index, so it can grow as names are added. With 5
    // names that index is 4, and a field that can hold 4 also holds 5 to 7, hence the range check
    // below. While no name is known, any code fails it.
    const uint32_t code =
        m_in.readValue(BI_BinIn::bitsNeeded(std::ssize(m_identifiers) - 1), "identifierCode");
    if (!checkInput())
        return;
    if (code >= m_identifiers.size()) {
        if (code > m_identifiers.size())
            OS_LOG_ERROR(nullptr, "Scriptcodec : previously occuring identifier index too large");
        OS_LOG_ERROR(nullptr, "identifier number invalid");
        return fail();
    }
    m_text += m_identifiers[code];
    if (m_text.size() > (m_in.getPosition() - m_firstBit) * kMaxCharactersPerBit + kFreeCharacters) {
        OS_LOG_ERROR(nullptr, "script text is too long for its coded size");
        fail();
    }
}

/// Only quotes are escaped. A backslash passes as it is, and so still begins an escape in the text.
std::string BI_ScriptDecoder::readString()
{
    std::string text;
    // A zero byte ends the string. The value 255 cannot be part of one, since it is taken for the
    // end of the input.
    while (const uint32_t character = m_in.readValue(8, "char")) {
        if (character >= kBadCharacter) {
            OS_LOG_ERROR("Assertion", "EOF during script string");
            fail();
            break;
        }
        if (character == '\'' || character == '"')
            text += '\\';
        text += static_cast<char>(character);
    }
    return text;
}

void BI_ScriptDecoder::readInteger()
{
    m_text += std::to_string(m_in.readSizedValue(5, "numbits", "value"));
    checkInput();
}

void BI_ScriptDecoder::readReal()
{
    for (;;) {
        const uint32_t code = m_in.readValue(4, "floatChar");
        if (!checkInput() || code == kEndOfReal)
            return;
        if (code >= kRealCharacters.size()) {
            OS_LOG_WARNING(nullptr, "Bad value in real value");
            return fail();
        }
        m_text += kRealCharacters[code];
    }
}

void BI_ScriptDecoder::newLine()
{
    m_text += '\n';
    m_text.append(std::min(m_openBlocks, kMaxIndentation), '\t');
}

void BI_ScriptDecoder::endStatement()
{
    m_text += ';';
    newLine();
}

void BI_ScriptDecoder::openBlock()
{
    ++m_openBlocks;
    m_text += " {";
    newLine();
}

/// The line has been begun with the indentation of the block's inside.
void BI_ScriptDecoder::closeBlock()
{
    // Removes the one tab that this block added. With 20 blocks open the line has just 19 tabs,
    // which already suits the 19 that remain, so nothing is removed.
    if (m_openBlocks-- <= kMaxIndentation)
        m_text.pop_back();
    m_text += '}';
    newLine();
}
