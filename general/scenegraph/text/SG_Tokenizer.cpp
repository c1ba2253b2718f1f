/*
 * Cuts text into the tokens of the scene format. Input comes from a stack of sources, of which the
 * top one is read: an include comment pushes a file, and an exhausted source that is popable is
 * popped, so that reading goes on below it. getToken calls nextToken, which skips blanks and
 * comments, leaves the token's text in m_text and puts a number into m_intValue or into
 * m_floatValue and m_doubleValue. Annotations from comments wait for takeAnnotations. Lines are
 * counted per source.
 */
#include "general/scenegraph/text/SG_Tokenizer.h"

#include "general/os/OS_File.h"
#include "general/os/OS_Interrupt.h"
#include "general/scenegraph/SG_Proto.h"
#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/text/SG_ParserLog.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"

#include <cmath>

namespace {

/// The end of a source, which the byte 255 is taken for too.
constexpr int kEnd = 255;

constexpr ptrdiff_t kMaxNestedFiles = 16;

/// A signal or a scene that takes all the memory it may ends the reading within this many tokens or bytes
/// of a text, a small part of a millisecond.
constexpr int kTokensBetweenLooks = 4096;
// 262144 bytes. A single long string is one token, so the count of tokens alone would not
// interrupt it.
constexpr size_t kTextBetweenLooks = size_t{1} << 18;

/// Depth alone is no limit for a file that includes itself a hundred times.
constexpr int kMaxFilesBelowOne = 1000;

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(int c)
{
    return UT_hexDigitValue(static_cast<char>(c)) >= 0;
}

bool startsName(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A dot does not belong to a name, so "node.field" comes as name, dot, name.
bool continuesName(int c)
{
    return startsName(c) || isDigit(c) || c == '-';
}

bool startsNumber(int c)
{
    return isDigit(c) || c == '+' || c == '-' || c == '.';
}

bool continuesNumber(int c)
{
    return startsNumber(c) || c == 'e' || c == 'E';
}

// The end of the source counts as a line end, so loops over a comment stop there too.
bool endsLine(int c)
{
    return c == '\n' || c == kEnd;
}

/// The parser's own traces go to the log, so that a host's output stays its own.
#define SG_PARSER_TRACE(...) OS_LOG_TRACE("TextParser", __VA_ARGS__)

} // namespace

// Pushes a source even if the file is refused or cannot be read, so a caller's later pop meets the
// source that this call pushed.
void SG_Tokenizer::pushFileInputSource(const std::string& path, bool popable)
{
    SG_PARSER_TRACE("SG_Parser::pushFileInputSource : %s\n", path.c_str());
    auto file = std::make_unique<File>(File{path, {}});
    if (!countAnotherFile())
        SG_SYNTAX_ERROR("too many nested files at %s", path.c_str());
    else if (OS_readFile(path, file->contents) != kOk)
        OS_LOG_ERROR("reader", "cannot open %s", path.c_str());
    // The view points into the File on the heap. Moving the unique_ptr leaves that object where it
    // is, so the view stays valid.
    const std::string_view bytes = file->contents;
    push({.bytes = bytes, .file = std::move(file), .popable = popable});
}

bool SG_Tokenizer::countAnotherFile()
{
    const auto nested =
        std::ranges::count_if(m_sources, [](const Source& source) { return source.file != nullptr; });
    // The first file on the stack sets the count to 0, and each file opened above it adds one,
    // also after others were popped. The 999th is still accepted and the 1000th refused. The cap
    // keeps further attempts refused without letting the count overflow.
    m_filesOpened = nested > 0 ? std::min(m_filesOpened + 1, kMaxFilesBelowOne) : 0;
    return nested < kMaxNestedFiles && m_filesOpened < kMaxFilesBelowOne;
}

// The text is not copied and must outlive its source. Null pushes nothing, so there is then no
// source to pop for it.
void SG_Tokenizer::pushStringInputSource(const char* text)
{
    SG_PARSER_TRACE("SG_Parser::pushStringInputSource : %p\n", static_cast<const void*>(text));
    if (text)
        push({text});
}

// The bytes must stay valid while the source is on the stack; the name serves messages about
// lines.
void SG_Tokenizer::pushDataInputSource(std::span<const uint8_t> data, std::string name)
{
    SG_PARSER_TRACE("SG_Parser::pushDataInputSource : %p\n", static_cast<const void*>(data.data()));
    push({.bytes = UT_asText(data), .name = std::move(name)});
}

void SG_Tokenizer::push(Source source)
{
    if (!m_sources.empty()) {
        // The outer source resumes at this line, so a caller must have counted a finished line
        // before pushing.
        m_sources.back().savedLine = m_line;
    } else {
        // The first source starts a new reading: an earlier end is forgotten, and only refusals of
        // memory from now on count against it.
        m_hasEnded = false;
        m_refusalsAtStart = SG_NodeMemory::countRefusals();
    }
    // Editors may begin a UTF-8 text with a byte-order mark, which says nothing here.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (source.bytes.starts_with(kByteOrderMark))
        source.position = kByteOrderMark.size();
    m_sources.push_back(std::move(source));
    m_line = 1;
    // A token that was pushed back came from the source below and must not be returned as the
    // first of this one.
    m_isPushedBack = false;
}

void SG_Tokenizer::popInputSource()
{
    SG_PARSER_TRACE("SG_Parser::popInputSource\n");
    m_isPushedBack = false;
    if (m_sources.empty())
        return;
    m_sources.pop_back();
    // When the last source goes, the line number stays, so a message after the end can still name
    // it.
    if (!m_sources.empty())
        m_line = m_sources.back().savedLine;
    m_text.clear();
}

/// False when this is the end of the input.
bool SG_Tokenizer::leaveExhaustedSource()
{
    SG_PARSER_TRACE("***** EOF REACHED\n");
    for (auto source = m_sources.rbegin(); source != m_sources.rend(); ++source) {
        if (source->file)
            SG_PARSER_TRACE("Reader from file (%s), popable=%d\n", source->file->path.c_str(),
                            source->popable);
        else
            SG_PARSER_TRACE("Reader from buffer, popable=%d\n", source->popable);
    }
    // A source that is not popable stays on the stack at its end, and further reads report the end
    // again until the caller pops it.
    if (m_sources.empty() || !m_sources.back().popable)
        return false;
    SG_PARSER_TRACE("***** EOF REACHED: poping source\n");
    popInputSource();
    return true;
}

void SG_Tokenizer::resetTokens()
{
    m_text.clear();
    m_annotations = {};
    m_line = 1;
    m_isPushedBack = false;
}

// Gives "12 of scene.txt" for a named source, or just "12" for one without a name or when the
// stack is empty.
std::string SG_Tokenizer::getLineText(std::optional<int> line) const
{
    const int number = line.value_or(m_line);
    if (m_sources.empty())
        return std::to_string(number);
    const Source& source = m_sources.back();
    const std::string& name = source.file ? source.file->path : source.name;
    return name.empty() ? std::to_string(number) : std::to_string(number) + " of " + name;
}

SG_Tokenizer::Annotations SG_Tokenizer::takeAnnotations()
{
    // Emptied on taking, so an annotation applies to one field and not to those that follow.
    return std::exchange(m_annotations, {});
}

/// A CR without its LF comes as LF.
int SG_Tokenizer::readChar()
{
    if (m_sources.empty())
        return kEnd;
    Source& source = m_sources.back();
    if (source.position == source.bytes.size())
        return kEnd;
    const auto byte = static_cast<uint8_t>(source.bytes[source.position++]);
    // The CR of a CR LF pair is returned as it is and skipped by nextToken as a blank, so the pair
    // counts as one line; a lone CR counts as one too.
    return byte == '\r' && !source.bytes.substr(source.position).starts_with('\n') ? '\n' : byte;
}

void SG_Tokenizer::putBack(int character)
{
    // Steps back over the character read last, whatever is passed. The end was not consumed, so
    // there is nothing to undo for it.
    if (character != kEnd)
        --m_sources.back().position;
}

bool SG_Tokenizer::skip(char expected)
{
    const int character = readChar();
    if (character != expected)
        putBack(character);
    return character == expected;
}

/// Adds characters to the token, from `character` on, and returns the first that does not belong.
template <typename Predicate>
int SG_Tokenizer::collectWhile(int character, Predicate belongs)
{
    // The predicate must reject kEnd: readChar returns it again and again at the end of a source,
    // and the loop would not stop.
    for (; belongs(character); character = readChar())
        m_text += static_cast<char>(character);
    return character;
}

SG_Token SG_Tokenizer::getToken()
{
    // A token pushed back is returned once more, with m_text and the number still as its first
    // reading left them.
    if (!std::exchange(m_isPushedBack, false))
        m_token = nextToken();
    return m_token;
}

// Restarts the countdown and checks for an interrupt and for memory. An interrupt is reported
// once, though many calls may see it; any reason to stop ends the input.
bool SG_Tokenizer::mayGoOn()
{
    m_tokensBeforeLook = kTokensBetweenLooks;
    if (OS_isInterruptRequested()) {
        if (!m_wasInterrupted)
            SG_PARSE_ERROR("reading stopped: the process is asked to end");
        m_wasInterrupted = true;
    } else if (!wasRefusedRoom() && SG_NodeMemory::hasRoom()) {
        return true;
    }
    endInput();
    return false;
}

bool SG_Tokenizer::wasRefusedRoom() const
{
    // Any refusal since the first source was pushed counts, even if there is room again by now,
    // because something has been left out of the scene.
    return SG_NodeMemory::countRefusals() != m_refusalsAtStart;
}

SG_Token SG_Tokenizer::nextToken()
{
    if (m_hasEnded || (--m_tokensBeforeLook < 0 && !mayGoOn()))
        return SG_TOKEN_EOF;
    for (;;) {
        m_text.clear();
        switch (const int character = readChar()) {
        case kEnd:
            if (!leaveExhaustedSource())
                return SG_TOKEN_EOF;
            // Leaves the switch, not the loop, so the search for a token goes on in the source
            // below.
            break;
        case ' ':
        case '\t':
        case '\r':
        // Commas count as blanks, so "1, 2" and "1 2" give the same tokens.
        case ',': break;
        case '\n': ++m_line; break;
        case '#': readComment(); break;
        case '"': return readString();
        case '.': return readDotOrNumber();
        case '[':
        case ']':
        case '{':
        // Brackets and braces are tokens whose value is the character itself.
        case '}': m_text = static_cast<char>(character); return static_cast<SG_Token>(character);
        default:
            if (startsName(character))
                return readName(character);
            if (startsNumber(character))
                return readNumber(character);
            // The character is consumed, so the next call goes on after it.
            m_text = static_cast<char>(character);
            SG_PARSE_ERROR("Error while parsing %c line %s", character, getLineText().c_str());
            return SG_TOKEN_ERROR;
        }
    }
}

SG_Token SG_Tokenizer::readName(int first)
{
    putBack(collectWhile(first, continuesName));
    return SG_TOKEN_NAME;
}

// ".5" is a number, while the dot in "node.field" is a token of its own; one character of
// lookahead decides.
SG_Token SG_Tokenizer::readDotOrNumber()
{
    const int next = readChar();
    putBack(next);
    if (isDigit(next))
        return readNumber('.');
    m_text = '.';
    return SG_TOKEN_DOT;
}

SG_Token SG_Tokenizer::readNumber(int first)
{
    m_text.clear();
    // A caller may pass any character. One that starts no number is put back, so an annotation
    // that breaks off does not swallow its line end.
    const int stop = startsNumber(first) ? collectWhile(first, continuesNumber) : first;
    if ((stop == 'x' || stop == 'X') && m_text == "0")
        return readHexNumber(stop);
    putBack(stop);

    // Every whole number of 32 bits is an integer, also one that a float cannot hold, such as 99999999.
    const double value = OS_parseDouble(m_text);
    const auto rounded = static_cast<float>(value);
    // The value decides, not the spelling: "1.0" and "1e3" come as the integers 1 and 1000, so a
    // reader of floats must accept integers too. 3000000000 is beyond INT32_MAX and comes as a
    // float.
    if (value == std::trunc(value) && value >= INT32_MIN && value <= INT32_MAX) {
        m_intValue = static_cast<int32_t>(value);
        return SG_TOKEN_INT;
    }
    m_floatValue = rounded;
    m_doubleValue = value;
    return SG_TOKEN_FLOAT;
}

SG_Token SG_Tokenizer::readHexNumber(int marker)
{
    m_text += static_cast<char>(marker);
    const size_t prefixLength = m_text.size();
    putBack(collectWhile(readChar(), isHexDigit));
    // Collected unsigned, four bits a digit, so 0xFFFFFFFF is accepted and becomes -1. Beyond
    // eight digits the upper ones are shifted out.
    uint32_t bits = 0;
    for (const char digit : std::string_view(m_text).substr(prefixLength))
        bits = bits << 4 | static_cast<uint32_t>(UT_hexDigitValue(digit));
    m_intValue = static_cast<int32_t>(bits);
    return SG_TOKEN_INT;
}

SG_Token SG_Tokenizer::readString()
{
    const int firstLine = m_line;
    m_stringLine = firstLine;
    for (int character = readChar(); character != '"'; character = readChar()) {
        // The character after a backslash is taken as it is, so \" does not close the string, and
        // \n gives the letter n and no line end.
        if (character == '\\')
            character = readChar();
        if (character == kEnd) {
            // Where the string begins is where the quote is missing.
            SG_PARSE_ERROR(
                "syntax error line %s : Unexpected EOF: the string that begins on this line is not "
                "closed",
                getLineText(firstLine).c_str());
            // What was read is still returned as a string token.
            break;
        }
        if (character == '\n')
            ++m_line;
        m_text += static_cast<char>(character);
        // A text that no field could hold ends the reading before it is copied into one.
        if (m_text.size() % kTextBetweenLooks == 0
            && (!mayGoOn() || !SG_NodeMemory::hasRoomFor(m_text.size()))) {
            // Called here as well because hasRoomFor, unlike mayGoOn, does not end the input
            // itself.
            endInput();
            m_text.clear();
            return SG_TOKEN_EOF;
        }
    }
    return SG_TOKEN_STRING;
}

void SG_Tokenizer::readComment()
{
    const auto include = parseAnnotations();
    // Must come before the push, which saves this number for the outer source and starts the new
    // one at 1.
    ++m_line;
    if (include)
        pushFileInputSource(*include, true);
}

/// Reads a comment up to and with its line end, and returns the file that it includes.
std::optional<std::string> SG_Tokenizer::parseAnnotations()
{
    if (skip('?')) {
        echoLine();
        return std::nullopt;
    }
    // The rest of the line is scanned even after an include, so the outer source later resumes at
    // the next line and not within the comment.
    auto include = skip('!') ? readIncludeName() : std::nullopt;
    scanAnnotations();
    return include;
}

// Reads the name in a comment such as #! "part.txt". Without a quote nothing is included.
std::optional<std::string> SG_Tokenizer::readIncludeName()
{
    while (skip(' ') || skip('\t')) {
    }
    if (!skip('"'))
        return std::nullopt;
    std::string name;
    for (int character = readChar(); character != '"'; character = readChar()) {
        if (character == '\\')
            character = readChar();
        // A name that is not closed ends with its line. The line end is put back because
        // scanAnnotations needs it to stop.
        if (endsLine(character) || character == '\r') {
            putBack(character);
            break;
        }
        name += static_cast<char>(character);
    }
    return name;
}

void SG_Tokenizer::echoLine()
{
    m_text = "#?";
    if (collectWhile(readChar(), [](int c) { return !endsLine(c); }) == '\n')
        m_text += '\n';
    // The scene's own words, which its author asked to see.
    OS_LOG_INFO("TextParser", "%s", m_text.c_str());
}

void SG_Tokenizer::scanAnnotations()
{
    // Each scanned comment starts afresh, so annotations that were not taken are dropped by the
    // next one.
    m_annotations = {};
    for (int character = readChar(); !endsLine(character); character = readChar()) {
        if (character != '%')
            continue;
        // A letter that is none of these stays unread and is passed over as ordinary text. After a
        // warning the scan goes on, with the values read so far kept.
        if (skip('a')) {
            if (!skip('=') || !readAnnotationInt(m_annotations.animCategory))
                SG_PARSE_WARNING("Badly formed animation spec?");
        } else if (skip('q')) {
            if (!readQuantization())
                SG_PARSE_WARNING("Badly formed quantization ?");
        } else if (skip('b') && !readBounds()) {
            SG_PARSE_WARNING("Badly formed bounds ?");
        }
    }
}

bool SG_Tokenizer::readAnnotationInt(int32_t& value)
{
    // A number with a fraction, such as 1.5, is consumed but refused, and the value stays as it
    // was.
    if (readNumber(readChar()) != SG_TOKEN_INT)
        return false;
    value = m_intValue;
    return true;
}

float SG_Tokenizer::readAnnotationFloat()
{
    // A whole number such as "0.000000" arrives as an integer and leaves m_floatValue at its old
    // value, hence the choice.
    return readNumber(readChar()) == SG_TOKEN_INT ? static_cast<float>(m_intValue) : m_floatValue;
}

bool SG_Tokenizer::readQuantization()
{
    if (!skip('=') || !readAnnotationInt(m_annotations.quantCategory))
        return false;
    // One category is followed by a blank and the number of bits; the others stand alone.
    return m_annotations.quantCategory != SG_ProtoAnnotation::kLinearScalar
           || (skip(' ') && readAnnotationInt(m_annotations.quantBits));
}

bool SG_Tokenizer::readBounds()
{
    if (!skip('=') || !(skip('(') || skip('[')))
        return false;
    // Kept aside until the comma is found, so a spec that breaks off before it changes neither
    // bound. The closing bracket is left to scanAnnotations, which passes over it.
    const float minValue = readAnnotationFloat();
    if (!skip(','))
        return false;
    m_annotations.minValue = minValue;
    m_annotations.maxValue = readAnnotationFloat();
    return true;
}
